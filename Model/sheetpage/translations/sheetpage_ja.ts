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
    <message numerus="yes">
        <source>%n lines lined up by the track's chords (%1% of the sheet's were heard). Play to check them.</source>
        <translation>
            <numerusform>トラックの和音で %n 行を合わせました（譜面の和音の %1% が聞き取れました）。再生して確かめてください。</numerusform>
        </translation>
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
    <message>
        <source>Auto-Scroll</source>
        <translation>自動スクロール</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>再生</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>一時停止</translation>
    </message>
    <message>
        <source>Roll the lyrics up the screen as you play (%1)</source>
        <translation>演奏に合わせて歌詞を上へ送ります（%1）</translation>
    </message>
    <message>
        <source>Stop scrolling (%1)</source>
        <translation>スクロールを止めます（%1）</translation>
    </message>
    <message>
        <source>Play the backing track, and roll the sheet in time with it (%1)</source>
        <translation>伴奏を再生し、それに合わせて譜面を送ります（%1）</translation>
    </message>
    <message>
        <source>Pause the backing track and the sheet (%1)</source>
        <translation>伴奏と譜面を一時停止します（%1）</translation>
    </message>
    <message>
        <source>Rhythm scroll is on: the sheet keeps pace with the tempo set here and the chords on each line. It follows your tempo, not the audio, so click a line to re-sync when it drifts. Click to go back to a steady speed.</source>
        <translation>リズムスクロールはオン：譜面はここで設定したテンポと各行のコードに合わせて進みます。音声ではなくテンポに従うので、ずれたら行をクリックして合わせ直してください。クリックで一定速度に戻ります。</translation>
    </message>
    <message>
        <source>Rhythm scroll: set a tempo and the sheet keeps pace with it, a bar for each chord, lighting the line and the chord as it goes. An aid to keep your place, not an exact sync.</source>
        <translation>リズムスクロール：テンポを設定すると、譜面はコードごとに1小節ずつ進み、今の行とコードを照らします。位置を見失わないための補助で、正確な同期ではありません。</translation>
    </message>
    <message>
        <source>Rhythm scroll</source>
        <translation>リズムスクロール</translation>
    </message>
    <message>
        <source>%1 bpm</source>
        <translation>%1 bpm</translation>
    </message>
    <message>
        <source>Slower</source>
        <translation>遅く</translation>
    </message>
    <message>
        <source>Faster</source>
        <translation>速く</translation>
    </message>
    <message>
        <source>Tap along with the song a few times to set the tempo</source>
        <translation>曲に合わせて数回タップしてテンポを設定します</translation>
    </message>
    <message>
        <source>%1/%2</source>
        <translation>%1/%2</translation>
    </message>
    <message>
        <source>Beats in a bar, and how long each chord on the sheet lasts</source>
        <translation>1小節の拍数と、譜面の各コードの長さ</translation>
    </message>
    <message>
        <source>Beats in a bar</source>
        <translation>1小節の拍数</translation>
    </message>
    <message>
        <source>Each chord lasts</source>
        <translation>各コードの長さ</translation>
    </message>
    <message>
        <source>Half a bar</source>
        <translation>半小節</translation>
    </message>
    <message>
        <source>A bar</source>
        <translation>1小節</translation>
    </message>
    <message>
        <source>Two bars</source>
        <translation>2小節</translation>
    </message>
    <message numerus="yes">
        <source>Scroll speed: about %n lines a minute</source>
        <translation>
            <numerusform>スクロール速度：1分あたり約 %n 行</numerusform>
        </translation>
    </message>
    <message>
        <source>Scroll speed</source>
        <translation>スクロール速度</translation>
    </message>
    <message>
        <source>Clear the alignment?</source>
        <translation>位置合わせを消去しますか？</translation>
    </message>
    <message>
        <source>The sheet forgets which lines are lined up with this track, and goes back to following the tempo or the track's length.</source>
        <translation>譜面はこの伴奏に合わせた行を忘れ、テンポまたは伴奏の長さに従う動きに戻ります。</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>消去</translation>
    </message>
    <message>
        <source>Following audio</source>
        <translation>音声に追従</translation>
    </message>
    <message>
        <source>Following audio: the sheet goes where the track is, through the lines lined up with it. Click to tap along, listen again or clear it.</source>
        <translation>音声に追従：譜面は伴奏に合わせた行を通して、伴奏の位置へ進みます。クリックでタップ入力、聞き直し、消去ができます。</translation>
    </message>
    <message>
        <source>Following tempo</source>
        <translation>テンポに追従</translation>
    </message>
    <message>
        <source>Following tempo: the sheet keeps the tempo set here, at the track's speed. Click to line it up with the track itself.</source>
        <translation>テンポに追従：譜面はここで設定したテンポを伴奏の速度で保ちます。クリックで伴奏そのものに合わせます。</translation>
    </message>
    <message>
        <source>Estimated</source>
        <translation>推定</translation>
    </message>
    <message>
        <source>Estimated: the sheet is spread over the track's length, which is only roughly right. Click to line it up with the track.</source>
        <translation>推定：譜面を伴奏の長さに割り振っているだけで、おおよその位置です。クリックで伴奏に合わせます。</translation>
    </message>
    <message>
        <source>The sheet keeps the tempo set here. With a backing track loaded it can follow the track itself.</source>
        <translation>譜面はここで設定したテンポを保ちます。伴奏を読み込むと伴奏そのものに追従できます。</translation>
    </message>
    <message numerus="yes">
        <source>%n lines lined up with the track</source>
        <translation>
            <numerusform>%n 行を伴奏に合わせ済み</numerusform>
        </translation>
    </message>
    <message>
        <source>Following the tempo: no lines are lined up with the track</source>
        <translation>テンポに追従中：伴奏に合わせた行はありません</translation>
    </message>
    <message>
        <source>No lines are lined up with the track</source>
        <translation>伴奏に合わせた行はありません</translation>
    </message>
    <message>
        <source>Tap Along</source>
        <translation>タップで合わせる</translation>
    </message>
    <message>
        <source>Listen to the Track Again</source>
        <translation>伴奏をもう一度聞く</translation>
    </message>
    <message>
        <source>Suggest from the Track's Chords</source>
        <translation>伴奏のコードから提案</translation>
    </message>
    <message numerus="yes">
        <source>Accept the %n Suggestions</source>
        <translation>
            <numerusform>%n 件の提案を採用</numerusform>
        </translation>
    </message>
    <message>
        <source>Discard the Suggestions</source>
        <translation>提案を破棄</translation>
    </message>
    <message>
        <source>Clear the Alignment…</source>
        <translation>位置合わせを消去…</translation>
    </message>
    <message>
        <source>This line is lined up with the track here. Click to set it to now, or to stop lining it up.</source>
        <translation>この行は伴奏のここに合わせてあります。クリックで今の位置にするか、合わせるのをやめます。</translation>
    </message>
    <message>
        <source>Suggested by listening to the track. Click to accept it, set it to now, or turn it down.</source>
        <translation>伴奏を聞いて提案された位置です。クリックで採用、今の位置に設定、または却下します。</translation>
    </message>
    <message>
        <source>Accept This Suggestion</source>
        <translation>この提案を採用</translation>
    </message>
    <message>
        <source>This Line Starts Now</source>
        <translation>この行は今から</translation>
    </message>
    <message>
        <source>Turn This Suggestion Down</source>
        <translation>この提案を却下</translation>
    </message>
    <message>
        <source>Don't Line This Line Up</source>
        <translation>この行を合わせない</translation>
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
