<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh">
<context>
    <name>LyricsView</name>
    <message>
        <source>Click a character to place the chord</source>
        <translation>点击一个字符来放置和弦</translation>
    </message>
    <message>
        <source>Drag it to another character, or remove it</source>
        <translation>把它拖到另一个字符上，或者移除它</translation>
    </message>
    <message>
        <source>Play the track and click each line as it starts</source>
        <translation>播放伴奏，每一行开始时点击它</translation>
    </message>
    <message>
        <source>%1 lined up</source>
        <translation>已对齐 %1 行</translation>
    </message>
    <message>
        <source>Load a backing track to tap along with</source>
        <translation>先载入一首伴奏，才能跟着点击</translation>
    </message>
    <message>
        <source>Listening to the track for the sheet's chords…</source>
        <translation>正在从伴奏中听取谱上的和弦…</translation>
    </message>
    <message>
        <source>%1 lines lined up by the track's chords (%2% of the sheet's were heard). Play to check them.</source>
        <translation>已按伴奏的和弦对齐 %1 行（听到了谱上 %2% 的和弦）。播放一遍检查一下。</translation>
    </message>
    <message>
        <source>Keep placing</source>
        <translation>继续放置</translation>
    </message>
    <message>
        <source>Leave the chord ready after each click, to put it on several characters in a row. Pick another chord below to place that one instead.</source>
        <translation>每次点击后和弦仍然待放，可以连续放到多个字符上。在下方选另一个和弦，就改放那个。</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>Stop placing (Esc)</source>
        <translation>停止放置 (Esc)</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>移除</translation>
    </message>
    <message>
        <source>Take this chord off the sheet (Delete)</source>
        <translation>把这个和弦从谱上拿掉 (Delete)</translation>
    </message>
    <message>
        <source>Stop tapping along (Esc)</source>
        <translation>停止跟着点击 (Esc)</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Accept</source>
        <translation>接受</translation>
    </message>
    <message>
        <source>Keep these. Any line can still be put right by clicking its time, or by tapping along.</source>
        <translation>保留这些。任何一行之后仍可点击它的时间或跟着点击来修正。</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>放弃</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>好</translation>
    </message>
    <message>
        <source>Add Tab Below</source>
        <translation>在下方添加六线谱</translation>
    </message>
    <message>
        <source>Put a chord in square brackets in front of its word: There [Am]is a [C]house. A line like [Chorus] makes a heading. Chord lines above lyric lines are merged when you press Done. Lines of tab (e|--0--2h3--|) are drawn as a tab.</source>
        <translation>把和弦用方括号写在它的字前面：There [Am]is a [C]house。像 [Chorus] 这样的一行会成为标题。歌词上方的和弦行在按“完成”时会合并进来。六线谱的行（e|--0--2h3--|）会画成六线谱。</translation>
    </message>
    <message>
        <source>Paste Lyrics</source>
        <translation>粘贴歌词</translation>
    </message>
    <message>
        <source>Type Them In</source>
        <translation>直接输入</translation>
    </message>
    <message>
        <source>Add a Tab</source>
        <translation>添加六线谱</translation>
    </message>
    <message>
        <source>Open a Sheet…</source>
        <translation>打开曲谱…</translation>
    </message>
    <message>
        <source>Nothing on the sheet yet</source>
        <translation>谱上还什么都没有</translation>
    </message>
    <message>
        <source>Paste the song's lyrics, then click any word to put a chord above it. Lyrics copied from a chord site, with the chords on their own lines above the words, are lined up for you. Tabs go on the same sheet: paste one, or add an empty one and write it in. A sheet you already have as a file (ChordPro, or a chord sheet or tab saved as text) opens from the sheet library, or drag it in here.</source>
        <translation>粘贴这首歌的歌词，然后点击任何一个字，把和弦放在它上方。从和弦网站复制来的歌词，和弦单独写在歌词上方一行的，会自动对齐。六线谱也放在同一张谱上：粘贴一段，或添加一个空的再写进去。已有的曲谱文件（ChordPro，或存成文本的和弦谱、六线谱）可以从曲谱库打开，也可以直接拖到这里。</translation>
    </message>
    <message>
        <source>Bar %1 of %2</source>
        <translation>第 %1 小节，共 %2 小节</translation>
    </message>
    <message>
        <source>Where rhythm scroll is in the song. Drag to move it.</source>
        <translation>节奏滚动在歌曲中的位置。拖动可移动。</translation>
    </message>
    <message>
        <source>Follows your tempo, not the audio. Click a line to re-sync.</source>
        <translation>跟随你的速度，而非音频。点击一行可重新同步。</translation>
    </message>
    <message>
        <source>Rhythm scroll position</source>
        <translation>节奏滚动位置</translation>
    </message>
</context>
<context>
    <name>SongStartView</name>
    <message>
        <source>Pick up where you left off</source>
        <translation>从上次停下的地方继续</translation>
    </message>
    <message>
        <source>Start with a song</source>
        <translation>从一首歌开始</translation>
    </message>
    <message>
        <source>OR START A NEW ONE</source>
        <translation>或者新建一首</translation>
    </message>
    <message>
        <source>BEGIN</source>
        <translation>开始</translation>
    </message>
    <message>
        <source>A song keeps together what you set up to practise it: its sheet of lyrics, chords and tabs, the backing track with its speed and key, and the tone. Open it and everything is back as you left it.</source>
        <translation>一首歌把你为练习它而准备的一切放在一起：歌词、和弦和六线谱的曲谱，伴奏及其速度和调，还有音色。打开它，一切都恢复成你离开时的样子。</translation>
    </message>
    <message>
        <source>New Song…</source>
        <translation>新建歌曲…</translation>
    </message>
    <message>
        <source>Name a song. It keeps the tone and the backing track that are here now, and whatever you add to it.</source>
        <translation>给歌曲起个名字。它会保留现在的音色和伴奏，以及你之后添加的一切。</translation>
    </message>
    <message>
        <source>Or just play: choose a backing track in the bar below, and a tone on the Tone page.</source>
        <translation>或者直接弹：在下方的栏里选一首伴奏，在“音色”页选一个音色。</translation>
    </message>
    <message>
        <source>No backing track</source>
        <translation>没有伴奏</translation>
    </message>
    <message>
        <source>Its own tone</source>
        <translation>自己的音色</translation>
    </message>
</context>
</TS>
