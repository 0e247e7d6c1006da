<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>ChordPanel</name>
    <message>
        <source>Click a chord to see its notes and fingering.</source>
        <translation>コードをクリックすると、構成音と押さえ方が表示されます。</translation>
    </message>
    <message>
        <source>Add the chords of the song you're practising.</source>
        <translation>練習中の曲のコードを追加してください。</translation>
    </message>
    <message>
        <source>Kept as written. Fretvane doesn't know this chord type, so there are no notes or fingering for it.</source>
        <translation>書かれたとおりに残しています。Fretvane はこのコードタイプを知らないため、構成音と押さえ方はありません。</translation>
    </message>
    <message>
        <source>Fewer</source>
        <translation>少なく</translation>
    </message>
    <message>
        <source>All %1</source>
        <translation>すべて %1</translation>
    </message>
    <message>
        <source>Show only the most comfortable fingerings</source>
        <translation>いちばん押さえやすい押さえ方だけを表示</translation>
    </message>
    <message>
        <source>Show every way to finger this chord</source>
        <translation>このコードのすべての押さえ方を表示</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 / %2</translation>
    </message>
    <message>
        <source>CHORD</source>
        <translation>コード</translation>
    </message>
    <message>
        <source>FINGERINGS</source>
        <translation>押さえ方</translation>
    </message>
    <message>
        <source>Fingering %1</source>
        <translation>押さえ方 %1</translation>
    </message>
    <message>
        <source>Put the diagram away</source>
        <translation>ダイアグラムをしまう</translation>
    </message>
    <message>
        <source>%1 — click to use this fingering</source>
        <translation>%1 — クリックでこの押さえ方を使う</translation>
    </message>
    <message>
        <source>The fingering in use, low E string first. x = don't play, 0 = open.</source>
        <translation>使用中の押さえ方（低音 E 弦から）。x = 弾かない、0 = 開放弦。</translation>
    </message>
    <message>
        <source>The fingering before</source>
        <translation>前の押さえ方</translation>
    </message>
    <message>
        <source>The next fingering</source>
        <translation>次の押さえ方</translation>
    </message>
    <message>
        <source>Which fingering this is, and its frets, low E string first. x = don't play, 0 = open. Swipe sideways for another.</source>
        <translation>何番目の押さえ方かとそのフレット（低音 E 弦から）。x = 弾かない、0 = 開放弦。横にスワイプで別の押さえ方。</translation>
    </message>
</context>
<context>
    <name>ChordPicker</name>
    <message>
        <source>A chord starts with a note from A to G.</source>
        <translation>コードは A から G の音名で始まります。</translation>
    </message>
    <message>
        <source>Kept as written</source>
        <translation>書かれたとおり</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完了</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>追加</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>Spell the black keys as sharps or flats</source>
        <translation>黒鍵をシャープとフラットのどちらで表記するか</translation>
    </message>
    <message>
        <source>Spelling</source>
        <translation>表記</translation>
    </message>
    <message>
        <source>Type any chord: G#m7, A/B, Bbmaj7#11…</source>
        <translation>コードを入力：G#m7、A/B、Bbmaj7#11…</translation>
    </message>
    <message>
        <source>ROOT</source>
        <translation>ルート</translation>
    </message>
    <message>
        <source>BASS NOTE</source>
        <translation>ベース音</translation>
    </message>
    <message>
        <source>Root</source>
        <translation>ルート</translation>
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
        <translation>追加</translation>
    </message>
    <message>
        <source>Nothing here yet. Add chords in the order the song plays them, then click one to see how to play it.</source>
        <translation>まだ何もありません。曲で弾く順にコードを追加し、クリックすると弾き方が表示されます。</translation>
    </message>
    <message>
        <source>%1. Drag onto a word in the lyrics to place it.</source>
        <translation>%1。歌詞の単語にドラッグして配置します。</translation>
    </message>
    <message>
        <source>Add Chord</source>
        <translation>コードを追加</translation>
    </message>
    <message>
        <source>Choose a chord to keep (Shift+Ctrl+K)</source>
        <translation>残すコードを選ぶ（Shift+Ctrl+K）</translation>
    </message>
    <message>
        <source>Edit…</source>
        <translation>編集…</translation>
    </message>
    <message>
        <source>Duplicate</source>
        <translation>複製</translation>
    </message>
    <message>
        <source>Move Left</source>
        <translation>左へ移動</translation>
    </message>
    <message>
        <source>Move Right</source>
        <translation>右へ移動</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>CHORDS</source>
        <translation>コード</translation>
    </message>
    <message>
        <source>PROGRESSION</source>
        <translation>進行</translation>
    </message>
    <message>
        <source>Previous chord (Ctrl+[)</source>
        <translation>前のコード（Ctrl+[）</translation>
    </message>
    <message>
        <source>Next chord (Ctrl+])</source>
        <translation>次のコード（Ctrl+]）</translation>
    </message>
    <message>
        <source>More</source>
        <translation>その他</translation>
    </message>
    <message>
        <source>Remove All Chords</source>
        <translation>すべてのコードを削除</translation>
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
            <numerusform>1小節 %n 拍</numerusform>
        </translation>
    </message>
    <message>
        <source>Click is on: you'll hear every beat</source>
        <translation>クリック オン：すべての拍が聞こえます</translation>
    </message>
    <message>
        <source>Click is off: the bars still move in time</source>
        <translation>クリック オフ：小節はテンポどおりに進みます</translation>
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
        <source>Stop (Ctrl+Alt+P)</source>
        <translation>停止（Ctrl+Alt+P）</translation>
    </message>
    <message>
        <source>Count in one bar, then step through the bars in time, round and round (Ctrl+Alt+P)</source>
        <translation>1小節カウントしてから、テンポどおりに小節を繰り返し進みます（Ctrl+Alt+P）</translation>
    </message>
    <message>
        <source>No bars yet</source>
        <translation>まだ小節がありません</translation>
    </message>
    <message numerus="yes">
        <source>%n bars</source>
        <translation>
            <numerusform>%n 小節</numerusform>
        </translation>
    </message>
    <message>
        <source>Count-in: %1</source>
        <translation>カウントイン：%1</translation>
    </message>
    <message>
        <source>Bar %1. Click a chord to see how to play it.</source>
        <translation>%1 小節目。コードをクリックすると弾き方が表示されます。</translation>
    </message>
    <message>
        <source>No progression yet. Click the pencil and type the song's bars, like  G | D | Em C | C . Then press Play to step through them in time with a click.</source>
        <translation>まだ進行がありません。鉛筆をクリックして曲の小節を入力します（例：  G | D | Em C | C ）。再生を押すと、クリックに合わせて進みます。</translation>
    </message>
    <message>
        <source>Beats in a bar</source>
        <translation>1小節の拍数</translation>
    </message>
    <message>
        <source>CHORD PROGRESSION</source>
        <translation>コード進行</translation>
    </message>
    <message>
        <source>One bar between each | . Two chords in a bar share it: Em C. Type % to repeat the bar before.
Example:  G | D | Em C | %</source>
        <translation>| で小節を区切ります。1小節に2つのコードは半分ずつ：Em C。% で前の小節を繰り返します。
例：  G | D | Em C | %</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完了</translation>
    </message>
    <message>
        <source>Ctrl+Return</source>
        <translation>Ctrl+Return</translation>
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
        <translation>曲に合わせて数回タップしてテンポを設定</translation>
    </message>
    <message>
        <source>Metronome click</source>
        <translation>メトロノームのクリック</translation>
    </message>
    <message>
        <source>Type or change the song's bars</source>
        <translation>曲の小節を入力・変更</translation>
    </message>
</context>
</TS>
