<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh">
<context>
    <name>LK</name>
    <message>
        <source>LOOPER</source>
        <translation>循环器</translation>
    </message>
    <message>
        <source>RECORDER</source>
        <translation>录音机</translation>
    </message>
    <message>
        <source>EMPTY</source>
        <translation>空</translation>
    </message>
    <message>
        <source>RECORDING</source>
        <translation>录音中</translation>
    </message>
    <message>
        <source>PLAYING</source>
        <translation>播放中</translation>
    </message>
    <message>
        <source>OVERDUB</source>
        <translation>叠录</translation>
    </message>
    <message>
        <source>STOPPED</source>
        <translation>已停止</translation>
    </message>
    <message>
        <source>Up to %1 s</source>
        <translation>最长 %1 秒</translation>
    </message>
    <message>
        <source>Record a loop (%1)</source>
        <translation>录制一个循环 (%1)</translation>
    </message>
    <message>
        <source>Close the loop and play it (%1)</source>
        <translation>结束循环并播放 (%1)</translation>
    </message>
    <message>
        <source>Overdub a new layer (%1)</source>
        <translation>叠录新的一层 (%1)</translation>
    </message>
    <message>
        <source>Play the loop (%1)</source>
        <translation>播放循环 (%1)</translation>
    </message>
    <message>
        <source>Stop the loop (%1)</source>
        <translation>停止循环 (%1)</translation>
    </message>
    <message>
        <source>Undo the last layer (%1)</source>
        <translation>撤销上一层 (%1)</translation>
    </message>
    <message>
        <source>Redo the last layer (%1)</source>
        <translation>恢复上一层 (%1)</translation>
    </message>
    <message>
        <source>Clear the loop</source>
        <translation>清除循环</translation>
    </message>
    <message>
        <source>Level</source>
        <translation>音量</translation>
    </message>
    <message>
        <source>Ready</source>
        <translation>就绪</translation>
    </message>
    <message>
        <source>Stop recording (%1)</source>
        <translation>停止录音 (%1)</translation>
    </message>
    <message>
        <source>Record what you hear to %2 (%1)</source>
        <translation>将你听到的声音录制到 %2 (%1)</translation>
    </message>
    <message>
        <source>DI</source>
        <translation>DI</translation>
    </message>
    <message>
        <source>Also save your dry guitar signal, so you can re-amp it later</source>
        <translation>同时保存吉他干声信号，以便之后重新处理音色</translation>
    </message>
    <message>
        <source>Show recordings in the file manager</source>
        <translation>在文件管理器中显示录音</translation>
    </message>
    <message>
        <source>Pause (%1)</source>
        <translation>暂停 (%1)</translation>
    </message>
    <message>
        <source>Play (%1)</source>
        <translation>播放 (%1)</translation>
    </message>
    <message>
        <source>Capturing: %1 (%2)</source>
        <translation>正在捕获：%1 (%2)</translation>
    </message>
    <message>
        <source>Capturing %1</source>
        <translation>正在捕获 %1</translation>
    </message>
    <message>
        <source>Waiting for sound…</source>
        <translation>等待声音…</translation>
    </message>
    <message>
        <source>Loading…</source>
        <translation>正在载入…</translation>
    </message>
    <message>
        <source>Choose a Track…</source>
        <translation>选择音轨…</translation>
    </message>
    <message>
        <source>Choose a backing track: played lately, your tracks folder, or any file</source>
        <translation>选择伴奏音轨：最近播放、你的音轨文件夹或任意文件</translation>
    </message>
    <message>
        <source>Trimmed: %1 of the file is played.</source>
        <translation>已裁剪：播放文件中的 %1。</translation>
    </message>
    <message>
        <source>Right-click to trim or rename it.</source>
        <translation>右键点击可裁剪或重命名。</translation>
    </message>
    <message>
        <source>Trim This Track…</source>
        <translation>裁剪此音轨…</translation>
    </message>
    <message>
        <source>Rename This Track…</source>
        <translation>重命名此音轨…</translation>
    </message>
    <message>
        <source>Track name</source>
        <translation>音轨名称</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>重命名</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>位置</translation>
    </message>
    <message>
        <source>Looping the track (click to play once)</source>
        <translation>正在循环播放音轨（点击改为只播放一次）</translation>
    </message>
    <message>
        <source>Playing once (click to loop)</source>
        <translation>只播放一次（点击改为循环）</translation>
    </message>
    <message>
        <source>Computer Audio</source>
        <translation>电脑音频</translation>
    </message>
    <message>
        <source>Computer audio is on: songs and videos playing on this computer come out with your guitar. Click to turn off.</source>
        <translation>电脑音频已开启：这台电脑上播放的歌曲和视频会和你的吉他一起输出。点击关闭。</translation>
    </message>
    <message>
        <source>Play along with anything on this computer (a browser, a music app) through your guitar's output</source>
        <translation>通过吉他的输出跟着这台电脑上播放的任何内容（浏览器、音乐应用）一起演奏</translation>
    </message>
    <message>
        <source>Capture</source>
        <translation>捕获</translation>
    </message>
    <message>
        <source>Stop Capturing</source>
        <translation>停止捕获</translation>
    </message>
    <message>
        <source>Stop and load what was captured as the backing track</source>
        <translation>停止并将捕获的内容载入为伴奏音轨</translation>
    </message>
    <message>
        <source>Capture what's playing on this computer as the backing track. It starts at the first sound.</source>
        <translation>将这台电脑正在播放的内容捕获为伴奏音轨。从第一个声音开始。</translation>
    </message>
    <message>
        <source>Tools</source>
        <translation>工具</translation>
    </message>
    <message>
        <source>Key %1</source>
        <translation>调 %1</translation>
    </message>
    <message>
        <source>separating…</source>
        <translation>正在分离…</translation>
    </message>
    <message>
        <source>parts turned down</source>
        <translation>部分声部已调低</translation>
    </message>
    <message>
        <source>Track tools: change the key, take out the vocals and lead to play in their place, find the chords (%1)</source>
        <translation>音轨工具：变调、去除人声和主音以便你来代替演奏、识别和弦 (%1)</translation>
    </message>
    <message>
        <source>Slower, without changing the pitch (%1)</source>
        <translation>放慢，不改变音高 (%1)</translation>
    </message>
    <message>
        <source>Faster (%1)</source>
        <translation>加快 (%1)</translation>
    </message>
    <message>
        <source>Speed: slow the track down without changing its pitch. Click to go back to full speed.</source>
        <translation>速度：放慢音轨而不改变音高。点击恢复原速。</translation>
    </message>
    <message>
        <source>Down a semitone (%1)</source>
        <translation>降低半音 (%1)</translation>
    </message>
    <message>
        <source>Up a semitone (%1)</source>
        <translation>升高半音 (%1)</translation>
    </message>
    <message>
        <source>Key: move the track up or down to suit your voice or your tuning, without changing its speed. Click to go back to the original key.</source>
        <translation>调：升高或降低音轨以适合你的嗓音或调弦，不改变速度。点击恢复原调。</translation>
    </message>
    <message>
        <source>Take Out Vocals</source>
        <translation>去除人声</translation>
    </message>
    <message>
        <source>Vocals Are Out</source>
        <translation>人声已去除</translation>
    </message>
    <message>
        <source>Take the vocals and the lead out of the track, to sing or play in their place (%1). The first time, the track is separated, which takes a moment.</source>
        <translation>从音轨中去除人声和主音，以便你来代替演唱或演奏 (%1)。第一次需要分离音轨，请稍候。</translation>
    </message>
    <message>
        <source>The vocals and the lead are out of the track. Click to bring them back (%1).</source>
        <translation>人声和主音已从音轨中去除。点击恢复 (%1)。</translation>
    </message>
    <message>
        <source>Separating…</source>
        <translation>正在分离…</translation>
    </message>
    <message>
        <source>Separating the track into its parts. This happens once for each track.</source>
        <translation>正在将音轨分离为各个声部。每个音轨只需进行一次。</translation>
    </message>
    <message>
        <source>Set Loop Start</source>
        <translation>设置循环起点</translation>
    </message>
    <message>
        <source>Set Loop End</source>
        <translation>设置循环终点</translation>
    </message>
    <message>
        <source>Loop a section: click at its start, then again at its end (%1)</source>
        <translation>循环一个段落：在起点点击一次，再在终点点击一次 (%1)</translation>
    </message>
    <message>
        <source>Section starts at %1. Click again where it should end.</source>
        <translation>段落从 %1 开始。在要结束的位置再点击一次。</translation>
    </message>
    <message>
        <source>Looping %1. Click to play the whole track.</source>
        <translation>正在循环 %1。点击播放整首音轨。</translation>
    </message>
    <message>
        <source>Track Library</source>
        <translation>音轨库</translation>
    </message>
    <message>
        <source>Track Tools</source>
        <translation>音轨工具</translation>
    </message>
</context>
</TS>
