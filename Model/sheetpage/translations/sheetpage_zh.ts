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
    <message numerus="yes">
        <source>%n lines lined up by the track's chords (%1% of the sheet's were heard). Play to check them.</source>
        <translation>
            <numerusform>已按伴奏的和弦对齐 %n 行（听到了谱上 %1% 的和弦）。播放一遍检查一下。</numerusform>
        </translation>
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
    <message>
        <source>Auto-Scroll</source>
        <translation>自动滚动</translation>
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
        <source>Pause</source>
        <translation>暂停</translation>
    </message>
    <message>
        <source>Roll the lyrics up the screen as you play (%1)</source>
        <translation>边弹边让歌词向上滚动（%1）</translation>
    </message>
    <message>
        <source>Stop scrolling (%1)</source>
        <translation>停止滚动（%1）</translation>
    </message>
    <message>
        <source>Play the backing track, and roll the sheet in time with it (%1)</source>
        <translation>播放伴奏，歌词谱随之滚动（%1）</translation>
    </message>
    <message>
        <source>Pause the backing track and the sheet (%1)</source>
        <translation>暂停伴奏和歌词谱（%1）</translation>
    </message>
    <message>
        <source>Rhythm scroll is on: the sheet keeps pace with the tempo set here and the chords on each line. It follows your tempo, not the audio, so click a line to re-sync when it drifts. Click to go back to a steady speed.</source>
        <translation>节奏滚动已开启：歌词谱按这里设定的速度和每行的和弦前进。它跟随你的速度而不是音频，偏离时点一下该行即可重新对齐。点按可回到匀速滚动。</translation>
    </message>
    <message>
        <source>Rhythm scroll: set a tempo and the sheet keeps pace with it, a bar for each chord, lighting the line and the chord as it goes. An aid to keep your place, not an exact sync.</source>
        <translation>节奏滚动：设定速度后，歌词谱每个和弦一小节地随之前进，并点亮当前的行和和弦。它帮你找到位置，并非精确同步。</translation>
    </message>
    <message>
        <source>Rhythm scroll</source>
        <translation>节奏滚动</translation>
    </message>
    <message>
        <source>%1 bpm</source>
        <translation>%1 bpm</translation>
    </message>
    <message>
        <source>Slower</source>
        <translation>慢一点</translation>
    </message>
    <message>
        <source>Faster</source>
        <translation>快一点</translation>
    </message>
    <message>
        <source>Tap along with the song a few times to set the tempo</source>
        <translation>跟着歌曲点几下来设定速度</translation>
    </message>
    <message>
        <source>%1/%2</source>
        <translation>%1/%2</translation>
    </message>
    <message>
        <source>Beats in a bar, and how long each chord on the sheet lasts</source>
        <translation>每小节的拍数，以及谱上每个和弦持续多久</translation>
    </message>
    <message>
        <source>Beats in a bar</source>
        <translation>每小节拍数</translation>
    </message>
    <message>
        <source>Each chord lasts</source>
        <translation>每个和弦持续</translation>
    </message>
    <message>
        <source>Half a bar</source>
        <translation>半小节</translation>
    </message>
    <message>
        <source>A bar</source>
        <translation>一小节</translation>
    </message>
    <message>
        <source>Two bars</source>
        <translation>两小节</translation>
    </message>
    <message numerus="yes">
        <source>Scroll speed: about %n lines a minute</source>
        <translation>
            <numerusform>滚动速度：每分钟约 %n 行</numerusform>
        </translation>
    </message>
    <message>
        <source>Scroll speed</source>
        <translation>滚动速度</translation>
    </message>
    <message>
        <source>Clear the alignment?</source>
        <translation>清除对齐？</translation>
    </message>
    <message>
        <source>The sheet forgets which lines are lined up with this track, and goes back to following the tempo or the track's length.</source>
        <translation>歌词谱将忘记哪些行与这首伴奏对齐，并回到按速度或伴奏长度滚动。</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清除</translation>
    </message>
    <message>
        <source>Following audio</source>
        <translation>跟随音频</translation>
    </message>
    <message>
        <source>Following audio: the sheet goes where the track is, through the lines lined up with it. Click to tap along, listen again or clear it.</source>
        <translation>跟随音频：歌词谱通过与伴奏对齐的行，跟着伴奏的位置走。点按可跟拍、重新聆听或清除。</translation>
    </message>
    <message>
        <source>Following tempo</source>
        <translation>跟随速度</translation>
    </message>
    <message>
        <source>Following tempo: the sheet keeps the tempo set here, at the track's speed. Click to line it up with the track itself.</source>
        <translation>跟随速度：歌词谱以伴奏的播放速度保持这里设定的速度。点按可与伴奏本身对齐。</translation>
    </message>
    <message>
        <source>Estimated</source>
        <translation>估算</translation>
    </message>
    <message>
        <source>Estimated: the sheet is spread over the track's length, which is only roughly right. Click to line it up with the track.</source>
        <translation>估算：歌词谱按伴奏长度均匀铺开，只是大致准确。点按可与伴奏对齐。</translation>
    </message>
    <message>
        <source>The sheet keeps the tempo set here. With a backing track loaded it can follow the track itself.</source>
        <translation>歌词谱保持这里设定的速度。载入伴奏后，它可以跟随伴奏本身。</translation>
    </message>
    <message numerus="yes">
        <source>%n lines lined up with the track</source>
        <translation>
            <numerusform>%n 行已与伴奏对齐</numerusform>
        </translation>
    </message>
    <message>
        <source>Following the tempo: no lines are lined up with the track</source>
        <translation>跟随速度：没有行与伴奏对齐</translation>
    </message>
    <message>
        <source>No lines are lined up with the track</source>
        <translation>没有行与伴奏对齐</translation>
    </message>
    <message>
        <source>Tap Along</source>
        <translation>跟拍</translation>
    </message>
    <message>
        <source>Listen to the Track Again</source>
        <translation>重新聆听伴奏</translation>
    </message>
    <message>
        <source>Suggest from the Track's Chords</source>
        <translation>根据伴奏的和弦建议</translation>
    </message>
    <message numerus="yes">
        <source>Accept the %n Suggestions</source>
        <translation>
            <numerusform>接受 %n 条建议</numerusform>
        </translation>
    </message>
    <message>
        <source>Discard the Suggestions</source>
        <translation>放弃这些建议</translation>
    </message>
    <message>
        <source>Clear the Alignment…</source>
        <translation>清除对齐…</translation>
    </message>
    <message>
        <source>This line is lined up with the track here. Click to set it to now, or to stop lining it up.</source>
        <translation>这一行在这里与伴奏对齐。点按可设为现在，或不再对齐。</translation>
    </message>
    <message>
        <source>Suggested by listening to the track. Click to accept it, set it to now, or turn it down.</source>
        <translation>这是聆听伴奏后的建议。点按可接受、设为现在或拒绝。</translation>
    </message>
    <message>
        <source>Accept This Suggestion</source>
        <translation>接受此建议</translation>
    </message>
    <message>
        <source>This Line Starts Now</source>
        <translation>这一行从现在开始</translation>
    </message>
    <message>
        <source>Turn This Suggestion Down</source>
        <translation>拒绝此建议</translation>
    </message>
    <message>
        <source>Don't Line This Line Up</source>
        <translation>不再对齐这一行</translation>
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
