<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh">
<context>
    <name>LK</name>
    <message>
        <source>No tracks match “%1”.</source>
        <translation>没有与“%1”匹配的音轨。</translation>
    </message>
    <message>
        <source>Nothing else here yet. Put songs in this folder, capture one from computer audio, or drop an audio file onto the track bar.</source>
        <translation>这里还没有别的内容。把歌曲放进这个文件夹，从电脑音频捕获一首，或把音频文件拖到音轨栏上。</translation>
    </message>
    <message>
        <source>Play this clip</source>
        <translation>播放此片段</translation>
    </message>
    <message>
        <source>Original key</source>
        <translation>原调</translation>
    </message>
    <message numerus="yes">
        <source>Up %n semitones</source>
        <translation>
            <numerusform>升高 %n 个半音</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Down %n semitones</source>
        <translation>
            <numerusform>降低 %n 个半音</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 is played</source>
        <translation>播放 %1</translation>
    </message>
    <message>
        <source>Separated by the “%1” model, on this computer.</source>
        <translation>由“%1”模型在这台电脑上分离。</translation>
    </message>
    <message>
        <source>The built-in separator finds what sings in the middle of the mix, which is usually the vocal and the lead guitar together. It needs a stereo track.</source>
        <translation>内置分离器会找出混音中间的声音，通常是人声和主音吉他。它需要立体声音轨。</translation>
    </message>
    <message>
        <source>Can't use “%1”: %2</source>
        <translation>无法使用“%1”：%2</translation>
    </message>
    <message>
        <source>Get the Stem Model (%1)</source>
        <translation>获取分轨模型（%1）</translation>
    </message>
    <message>
        <source>A stem model does better: vocals, guitar, bass and drums can each be turned down on their own, and mono tracks can be separated too. It runs on this computer.</source>
        <translation>分轨模型效果更好：人声、吉他、贝斯和鼓都可以单独调低，单声道音轨也能分离。它在这台电脑上运行。</translation>
    </message>
    <message>
        <source>Downloading the stem model…</source>
        <translation>正在下载分轨模型…</translation>
    </message>
    <message>
        <source>Installing the stem model…</source>
        <translation>正在安装分轨模型…</translation>
    </message>
    <message>
        <source>The stem model: remove it and go back to the built-in separator, or open the folder a TorchScript stem model (.pt) goes in.</source>
        <translation>分轨模型：移除它并回到内置分离器，或打开存放 TorchScript 分轨模型（.pt）的文件夹。</translation>
    </message>
    <message>
        <source>Chords found in “%1”</source>
        <translation>在“%1”中找到的和弦</translation>
    </message>
    <message numerus="yes">
        <source>%1 bpm · %2/4 · %n bars</source>
        <translation>
            <numerusform>%1 bpm · %2/4 · %n 小节</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>This recording is about %n cents sharp of concert pitch. Tune to the track, or the chords will sound sour.</source>
        <translation>
            <numerusform>这段录音比标准音高高约 %n 音分。请按音轨调音，否则和弦会走调。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>This recording is about %n cents flat of concert pitch. Tune to the track, or the chords will sound sour.</source>
        <translation>
            <numerusform>这段录音比标准音高低约 %n 音分。请按音轨调音，否则和弦会走调。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>There are %n bars typed and %1 found in the track. Past the first bar added or removed, the bars won't line up with the track.</source>
        <translation>
            <numerusform>输入了 %n 小节，音轨中找到 %1 小节。从第一个增删的小节起，小节将无法与音轨对齐。</numerusform>
        </translation>
    </message>
    <message>
        <source>This replaces the progression the song has now.</source>
        <translation>这会替换歌曲现有的和弦进行。</translation>
    </message>
    <message>
        <source>Trimmed: only part of this file is played</source>
        <translation>已修剪：只播放此文件的一部分</translation>
    </message>
    <message>
        <source>Search tracks</source>
        <translation>搜索音轨</translation>
    </message>
    <message>
        <source>Browse Files…</source>
        <translation>浏览文件…</translation>
    </message>
    <message>
        <source>Pick any audio file on this computer</source>
        <translation>选择这台电脑上的任意音频文件</translation>
    </message>
    <message>
        <source>Rename this clip</source>
        <translation>重命名此片段</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>在文件管理器中显示</translation>
    </message>
    <message>
        <source>Clip name</source>
        <translation>片段名称</translation>
    </message>
    <message>
        <source>CAPTURED</source>
        <translation>已捕获</translation>
    </message>
    <message>
        <source>PLAYED LATELY</source>
        <translation>最近播放</translation>
    </message>
    <message>
        <source>TRIM</source>
        <translation>修剪</translation>
    </message>
    <message>
        <source>Cut a silence, an intro or an outro off the ends. Nothing is deleted from the file.</source>
        <translation>剪掉两端的静音、前奏或尾奏。文件中不会删除任何内容。</translation>
    </message>
    <message>
        <source>The tempo doesn't change, and the key works together with the speed setting.</source>
        <translation>速度不变，调与速度设置一起生效。</translation>
    </message>
    <message>
        <source>Move the song's chords with the key</source>
        <translation>和弦随调移动</translation>
    </message>
    <message>
        <source>Changing the key also moves the chord list, the progression and the chords on the sheet, so what you read is what you hear. Tabs stay as written.</source>
        <translation>改变调时，和弦列表、和弦进行和乐谱上的和弦也会移动，所见即所听。六线谱保持原样。</translation>
    </message>
    <message>
        <source>PLAY IN PLACE OF</source>
        <translation>代替演奏</translation>
    </message>
    <message>
        <source>Take out the vocals and the lead</source>
        <translation>去掉人声和主音</translation>
    </message>
    <message>
        <source>To sing or play in their place (%1)</source>
        <translation>由你来唱或弹（%1）</translation>
    </message>
    <message>
        <source>In: as recorded. Quieter: turned down 12 dB, so you can still follow it. Out: taken out, leaving the space for you.</source>
        <translation>保留：按原录音。调低：降低 12 dB，仍可跟随。去掉：完全去除，把空间留给你。</translation>
    </message>
    <message>
        <source>Remove Model</source>
        <translation>移除模型</translation>
    </message>
    <message>
        <source>Models Folder</source>
        <translation>模型文件夹</translation>
    </message>
    <message>
        <source>Try Again</source>
        <translation>重试</translation>
    </message>
    <message>
        <source>Find the Chords in This Track…</source>
        <translation>查找此音轨的和弦…</translation>
    </message>
    <message>
        <source>Listens for the beat and the chord in each bar, then shows you the progression to check and correct before it is kept with the song.</source>
        <translation>聆听每小节的节拍与和弦，然后显示和弦进行，供你检查和修改后再保存到歌曲中。</translation>
    </message>
    <message>
        <source>These are a suggestion: play along, correct what's wrong, then keep them.</source>
        <translation>这些只是建议：跟着弹，改正错误，然后保留。</translation>
    </message>
    <message>
        <source>Half Time</source>
        <translation>半速</translation>
    </message>
    <message>
        <source>Count the song half as fast: every two bars become one. For when the beat was heard at double speed.</source>
        <translation>按一半速度计数：每两小节变成一小节。适用于节拍被听成了两倍速的情况。</translation>
    </message>
    <message>
        <source>Double Time</source>
        <translation>倍速</translation>
    </message>
    <message>
        <source>Count the song twice as fast: every bar becomes two. For when the beat was heard at half speed.</source>
        <translation>按两倍速度计数：每小节变成两小节。适用于节拍被听成了一半速度的情况。</translation>
    </message>
    <message>
        <source>One bar between each | . Two chords in a bar share it: Em C. % repeats the bar before. Change a chord by typing over it.</source>
        <translation>每个 | 之间为一小节。同一小节的两个和弦平分它：Em C。% 重复上一小节。直接改写即可更换和弦。</translation>
    </message>
    <message>
        <source>Follow the track: light each bar as the track reaches it</source>
        <translation>跟随音轨：音轨播放到哪一小节就点亮哪一小节</translation>
    </message>
    <message>
        <source>Use These Chords</source>
        <translation>使用这些和弦</translation>
    </message>
    <message>
        <source>In</source>
        <translation>保留</translation>
    </message>
    <message>
        <source>Quieter</source>
        <translation>调低</translation>
    </message>
    <message>
        <source>Out</source>
        <translation>去掉</translation>
    </message>
    <message>
        <source>KEY</source>
        <translation>调</translation>
    </message>
    <message>
        <source>CHORDS</source>
        <translation>和弦</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Change Folder…</source>
        <translation>更改文件夹…</translation>
    </message>
    <message>
        <source>IN %1</source>
        <translation>在 %1 中</translation>
    </message>
    <message>
        <source>Now listing %1</source>
        <translation>当前列出 %1</translation>
    </message>
</context>
</TS>
