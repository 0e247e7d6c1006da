<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>LyricsView</name>
    <message>
        <source>Click a character to place the chord</source>
        <translation>和音を置く文字をクリック</translation>
    </message>
    <message>
        <source>Drag it to another character, or remove it</source>
        <translation>別の文字へドラッグするか、取り除きます</translation>
    </message>
    <message>
        <source>Play the track and click each line as it starts</source>
        <translation>トラックを再生し、各行が始まるときにクリック</translation>
    </message>
    <message>
        <source>%1 lined up</source>
        <translation>%1 行を合わせました</translation>
    </message>
    <message>
        <source>Load a backing track to tap along with</source>
        <translation>合わせてタップするには伴奏トラックを読み込んでください</translation>
    </message>
    <message>
        <source>Listening to the track for the sheet's chords…</source>
        <translation>トラックから譜面の和音を聞き取っています…</translation>
    </message>
    <message>
        <source>%1 lines lined up by the track's chords (%2% of the sheet's were heard). Play to check them.</source>
        <translation>トラックの和音で %1 行を合わせました（譜面の和音の %2% が聞き取れました）。再生して確かめてください。</translation>
    </message>
    <message>
        <source>Keep placing</source>
        <translation>続けて置く</translation>
    </message>
    <message>
        <source>Leave the chord ready after each click, to put it on several characters in a row. Pick another chord below to place that one instead.</source>
        <translation>クリックのたびに和音を置いたままにし、続けていくつもの文字に置けます。下で別の和音を選ぶと、そちらを置きます。</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完了</translation>
    </message>
    <message>
        <source>Stop placing (Esc)</source>
        <translation>置くのをやめる (Esc)</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>取り除く</translation>
    </message>
    <message>
        <source>Take this chord off the sheet (Delete)</source>
        <translation>この和音を譜面から外す (Delete)</translation>
    </message>
    <message>
        <source>Stop tapping along (Esc)</source>
        <translation>タップをやめる (Esc)</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Accept</source>
        <translation>受け入れる</translation>
    </message>
    <message>
        <source>Keep these. Any line can still be put right by clicking its time, or by tapping along.</source>
        <translation>これを残します。どの行も、時刻をクリックするかタップして、あとから直せます。</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>破棄</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Add Tab Below</source>
        <translation>下にタブ譜を追加</translation>
    </message>
    <message>
        <source>Put a chord in square brackets in front of its word: There [Am]is a [C]house. A line like [Chorus] makes a heading. Chord lines above lyric lines are merged when you press Done. Lines of tab (e|--0--2h3--|) are drawn as a tab.</source>
        <translation>和音は角かっこで語の前に書きます：There [Am]is a [C]house。[Chorus] のような行は見出しになります。歌詞の上の和音の行は「完了」で歌詞にまとめられます。タブ譜の行（e|--0--2h3--|）はタブ譜として描かれます。</translation>
    </message>
    <message>
        <source>Paste Lyrics</source>
        <translation>歌詞を貼り付け</translation>
    </message>
    <message>
        <source>Type Them In</source>
        <translation>入力する</translation>
    </message>
    <message>
        <source>Add a Tab</source>
        <translation>タブ譜を追加</translation>
    </message>
    <message>
        <source>Open a Sheet…</source>
        <translation>譜面を開く…</translation>
    </message>
    <message>
        <source>Nothing on the sheet yet</source>
        <translation>譜面はまだ空です</translation>
    </message>
    <message>
        <source>Paste the song's lyrics, then click any word to put a chord above it. Lyrics copied from a chord site, with the chords on their own lines above the words, are lined up for you. Tabs go on the same sheet: paste one, or add an empty one and write it in. A sheet you already have as a file (ChordPro, or a chord sheet or tab saved as text) opens from the sheet library, or drag it in here.</source>
        <translation>曲の歌詞を貼り付けて、どの語でもクリックするとその上に和音を置けます。コードサイトからコピーした、和音が歌詞の上の行にある歌詞は自動で合わせます。タブ譜も同じ譜面に入ります：貼り付けるか、空のものを追加して書き込みます。手元の譜面ファイル（ChordPro、またはテキストで保存したコード譜やタブ譜）は譜面ライブラリから開くか、ここへドラッグします。</translation>
    </message>
    <message>
        <source>Bar %1 of %2</source>
        <translation>%2 小節中 %1 小節目</translation>
    </message>
    <message>
        <source>Where rhythm scroll is in the song. Drag to move it.</source>
        <translation>リズムスクロールの曲中の位置です。ドラッグで移動します。</translation>
    </message>
    <message>
        <source>Follows your tempo, not the audio. Click a line to re-sync.</source>
        <translation>音声ではなくテンポに従います。行をクリックして合わせ直します。</translation>
    </message>
    <message>
        <source>Rhythm scroll position</source>
        <translation>リズムスクロールの位置</translation>
    </message>
</context>
<context>
    <name>SongStartView</name>
    <message>
        <source>Pick up where you left off</source>
        <translation>前回の続きから</translation>
    </message>
    <message>
        <source>Start with a song</source>
        <translation>曲から始めよう</translation>
    </message>
    <message>
        <source>OR START A NEW ONE</source>
        <translation>または新しく始める</translation>
    </message>
    <message>
        <source>BEGIN</source>
        <translation>はじめる</translation>
    </message>
    <message>
        <source>A song keeps together what you set up to practise it: its sheet of lyrics, chords and tabs, the backing track with its speed and key, and the tone. Open it and everything is back as you left it.</source>
        <translation>曲には、練習のために用意したものがまとまっています：歌詞・和音・タブ譜の譜面、速さとキーを合わせた伴奏トラック、そして音色。開けば、すべてが前回のままに戻ります。</translation>
    </message>
    <message>
        <source>New Song…</source>
        <translation>新しい曲…</translation>
    </message>
    <message>
        <source>Name a song. It keeps the tone and the backing track that are here now, and whatever you add to it.</source>
        <translation>曲に名前を付けます。いまの音色と伴奏トラック、そしてこれから加えるものを残します。</translation>
    </message>
    <message>
        <source>Or just play: choose a backing track in the bar below, and a tone on the Tone page.</source>
        <translation>または、そのまま弾く：下のバーで伴奏トラックを、「音色」ページで音色を選びます。</translation>
    </message>
    <message>
        <source>No backing track</source>
        <translation>伴奏トラックなし</translation>
    </message>
    <message>
        <source>Its own tone</source>
        <translation>独自の音色</translation>
    </message>
</context>
</TS>
