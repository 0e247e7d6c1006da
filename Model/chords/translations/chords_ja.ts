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
</TS>
