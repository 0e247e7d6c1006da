<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh">
<context>
    <name>ChordPanel</name>
    <message>
        <source>Click a chord to see its notes and fingering.</source>
        <translation>点击一个和弦，查看它的音和指法。</translation>
    </message>
    <message>
        <source>Add the chords of the song you're practising.</source>
        <translation>添加你正在练习的歌曲的和弦。</translation>
    </message>
    <message>
        <source>Kept as written. Fretvane doesn't know this chord type, so there are no notes or fingering for it.</source>
        <translation>按原样保留。Fretvane 不认识这种和弦类型，因此没有它的音和指法。</translation>
    </message>
    <message>
        <source>Fewer</source>
        <translation>收起</translation>
    </message>
    <message>
        <source>All %1</source>
        <translation>全部 %1</translation>
    </message>
    <message>
        <source>Show only the most comfortable fingerings</source>
        <translation>只显示最顺手的指法</translation>
    </message>
    <message>
        <source>Show every way to finger this chord</source>
        <translation>显示这个和弦的所有指法</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>第 %1 个，共 %2 个</translation>
    </message>
    <message>
        <source>CHORD</source>
        <translation>和弦</translation>
    </message>
    <message>
        <source>FINGERINGS</source>
        <translation>指法</translation>
    </message>
    <message>
        <source>Fingering %1</source>
        <translation>指法 %1</translation>
    </message>
    <message>
        <source>Put the diagram away</source>
        <translation>收起指法图</translation>
    </message>
    <message>
        <source>%1 — click to use this fingering</source>
        <translation>%1 — 点击使用这个指法</translation>
    </message>
    <message>
        <source>The fingering in use, low E string first. x = don't play, 0 = open.</source>
        <translation>正在使用的指法，从低音 E 弦开始。x = 不弹，0 = 空弦。</translation>
    </message>
    <message>
        <source>The fingering before</source>
        <translation>上一个指法</translation>
    </message>
    <message>
        <source>The next fingering</source>
        <translation>下一个指法</translation>
    </message>
    <message>
        <source>Which fingering this is, and its frets, low E string first. x = don't play, 0 = open. Swipe sideways for another.</source>
        <translation>这是第几个指法及其品位，从低音 E 弦开始。x = 不弹，0 = 空弦。左右滑动换一个。</translation>
    </message>
</context>
<context>
    <name>ChordPicker</name>
    <message>
        <source>A chord starts with a note from A to G.</source>
        <translation>和弦以 A 到 G 的音名开头。</translation>
    </message>
    <message>
        <source>Kept as written</source>
        <translation>按原样保留</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>移除</translation>
    </message>
    <message>
        <source>Spell the black keys as sharps or flats</source>
        <translation>黑键用升号还是降号表示</translation>
    </message>
    <message>
        <source>Spelling</source>
        <translation>拼写</translation>
    </message>
    <message>
        <source>Type any chord: G#m7, A/B, Bbmaj7#11…</source>
        <translation>输入任意和弦：G#m7、A/B、Bbmaj7#11…</translation>
    </message>
    <message>
        <source>ROOT</source>
        <translation>根音</translation>
    </message>
    <message>
        <source>BASS NOTE</source>
        <translation>低音</translation>
    </message>
    <message>
        <source>Root</source>
        <translation>根音</translation>
    </message>
</context>
<context>
    <name>ChordList</name>
    <message>
        <source>Update</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>Nothing here yet. Add chords in the order the song plays them, then click one to see how to play it.</source>
        <translation>这里还没有和弦。按歌曲演奏的顺序添加和弦，然后点击一个查看怎么弹。</translation>
    </message>
    <message>
        <source>%1. Drag onto a word in the lyrics to place it.</source>
        <translation>%1。拖到歌词中的某个词上即可放置。</translation>
    </message>
    <message>
        <source>Add Chord</source>
        <translation>添加和弦</translation>
    </message>
    <message>
        <source>Choose a chord to keep (Shift+Ctrl+K)</source>
        <translation>选择一个要保留的和弦（Shift+Ctrl+K）</translation>
    </message>
    <message>
        <source>Edit…</source>
        <translation>编辑…</translation>
    </message>
    <message>
        <source>Duplicate</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Move Left</source>
        <translation>左移</translation>
    </message>
    <message>
        <source>Move Right</source>
        <translation>右移</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>移除</translation>
    </message>
    <message>
        <source>CHORDS</source>
        <translation>和弦</translation>
    </message>
    <message>
        <source>PROGRESSION</source>
        <translation>和弦进行</translation>
    </message>
    <message>
        <source>Previous chord (Ctrl+[)</source>
        <translation>上一个和弦（Ctrl+[）</translation>
    </message>
    <message>
        <source>Next chord (Ctrl+])</source>
        <translation>下一个和弦（Ctrl+]）</translation>
    </message>
    <message>
        <source>More</source>
        <translation>更多</translation>
    </message>
    <message>
        <source>Remove All Chords</source>
        <translation>移除所有和弦</translation>
    </message>
</context>
<context>
    <name>ProgressionPanel</name>
    <message>
        <source>– bpm</source>
        <translation>– bpm</translation>
    </message>
    <message>
        <source>%1 bpm</source>
        <translation>%1 bpm</translation>
    </message>
    <message>
        <source>%1/%2</source>
        <translation>%1/%2</translation>
    </message>
    <message numerus="yes">
        <source>%n beats in a bar</source>
        <translation>
            <numerusform>每小节 %n 拍</numerusform>
        </translation>
    </message>
    <message>
        <source>Click is on: you'll hear every beat</source>
        <translation>节拍器已开：每一拍都能听到</translation>
    </message>
    <message>
        <source>Click is off: the bars still move in time</source>
        <translation>节拍器已关：小节仍按节奏前进</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>播放</translation>
    </message>
    <message>
        <source>Stop (Ctrl+Alt+P)</source>
        <translation>停止（Ctrl+Alt+P）</translation>
    </message>
    <message>
        <source>Count in one bar, then step through the bars in time, round and round (Ctrl+Alt+P)</source>
        <translation>先预备一小节，然后按节奏循环走过各小节（Ctrl+Alt+P）</translation>
    </message>
    <message>
        <source>No bars yet</source>
        <translation>还没有小节</translation>
    </message>
    <message numerus="yes">
        <source>%n bars</source>
        <translation>
            <numerusform>%n 小节</numerusform>
        </translation>
    </message>
    <message>
        <source>Count-in: %1</source>
        <translation>预备拍：%1</translation>
    </message>
    <message>
        <source>Bar %1. Click a chord to see how to play it.</source>
        <translation>第 %1 小节。点击和弦查看怎么弹。</translation>
    </message>
    <message>
        <source>No progression yet. Click the pencil and type the song's bars, like  G | D | Em C | C . Then press Play to step through them in time with a click.</source>
        <translation>还没有和弦进行。点击铅笔，输入歌曲的小节，例如  G | D | Em C | C 。然后按播放，随节拍器逐小节前进。</translation>
    </message>
    <message>
        <source>Beats in a bar</source>
        <translation>每小节拍数</translation>
    </message>
    <message>
        <source>CHORD PROGRESSION</source>
        <translation>和弦进行</translation>
    </message>
    <message>
        <source>One bar between each | . Two chords in a bar share it: Em C. Type % to repeat the bar before.
Example:  G | D | Em C | %</source>
        <translation>每个 | 之间是一小节。一小节里两个和弦平分它：Em C。输入 % 重复上一小节。
例如：  G | D | Em C | %</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>Ctrl+Return</source>
        <translation>Ctrl+Return</translation>
    </message>
    <message>
        <source>Slower</source>
        <translation>更慢</translation>
    </message>
    <message>
        <source>Faster</source>
        <translation>更快</translation>
    </message>
    <message>
        <source>Tap along with the song a few times to set the tempo</source>
        <translation>跟着歌曲点几下来设定速度</translation>
    </message>
    <message>
        <source>Metronome click</source>
        <translation>节拍器</translation>
    </message>
    <message>
        <source>Type or change the song's bars</source>
        <translation>输入或修改歌曲的小节</translation>
    </message>
</context>
</TS>
