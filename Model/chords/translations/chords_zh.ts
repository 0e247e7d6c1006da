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
</TS>
