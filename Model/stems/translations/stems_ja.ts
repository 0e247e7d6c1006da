<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>Stem</name>
    <message>
        <source>Built-in (centre of the mix)</source>
        <translation>内蔵（ミックスの中央）</translation>
    </message>
    <message>
        <source>Lead guitar (centre of the mix)</source>
        <translation>リードギター（ミックスの中央）</translation>
    </message>
    <message>
        <source>Vocals &amp; lead guitar</source>
        <translation>ボーカルとリードギター</translation>
    </message>
    <message>
        <source>Vocals</source>
        <translation>ボーカル</translation>
    </message>
    <message>
        <source>Guitar</source>
        <translation>ギター</translation>
    </message>
    <message>
        <source>Bass</source>
        <translation>ベース</translation>
    </message>
    <message>
        <source>Drums</source>
        <translation>ドラム</translation>
    </message>
    <message>
        <source>Piano</source>
        <translation>ピアノ</translation>
    </message>
    <message>
        <source>Everything else</source>
        <translation>その他すべて</translation>
    </message>
</context>
<context>
    <name>AppModel</name>
    <message>
        <source>This track is mono, so there is no centre to find. A stem model can still split it.</source>
        <translation>このトラックはモノラルのため、取り出す中央がありません。ステムモデルなら分離できます。</translation>
    </message>
    <message>
        <source>Couldn't separate this track</source>
        <translation>このトラックを分離できませんでした</translation>
    </message>
</context>
<context>
    <name>ModelSeparator</name>
    <message>
        <source>The model takes no audio input.</source>
        <translation>このモデルはオーディオを入力として受け取りません。</translation>
    </message>
    <message>
        <source>The model&apos;s input isn&apos;t stereo audio of a fixed length.</source>
        <translation>このモデルの入力は固定長のステレオオーディオではありません。</translation>
    </message>
    <message>
        <source>The model gives no audio back.</source>
        <translation>このモデルはオーディオを返しません。</translation>
    </message>
    <message>
        <source>The model gave nothing back.</source>
        <translation>モデルから何も返ってきませんでした。</translation>
    </message>
    <message>
        <source>The model&apos;s output isn&apos;t the size of its input.</source>
        <translation>このモデルの出力は入力と同じ大きさではありません。</translation>
    </message>
    <message>
        <source>The model names a stem twice.</source>
        <translation>このモデルは同じステム名を二度使っています。</translation>
    </message>
    <message>
        <source>The model has no metadata.json.</source>
        <translation>このモデルには metadata.json がありません。</translation>
    </message>
    <message>
        <source>The model&apos;s metadata.json can&apos;t be read.</source>
        <translation>このモデルの metadata.json を読み取れません。</translation>
    </message>
    <message>
        <source>The model&apos;s chunks are too big.</source>
        <translation>このモデルが一度に扱う区切りが大きすぎます。</translation>
    </message>
    <message>
        <source>The model gives too many stems.</source>
        <translation>このモデルはステムの数が多すぎます。</translation>
    </message>
    <message>
        <source>The model&apos;s sample rate isn&apos;t between 8,000 and 192,000 Hz.</source>
        <translation>このモデルのサンプルレートが 8,000〜192,000 Hz の範囲にありません。</translation>
    </message>
</context>
<context>
    <name>StemModelDownload</name>
    <message>
        <source>Couldn&apos;t reach the server the stem model comes from.</source>
        <translation>ステムモデルの配布元サーバーに接続できませんでした。</translation>
    </message>
    <message>
        <source>The stem model didn&apos;t download. Check the connection and try again.</source>
        <translation>ステムモデルをダウンロードできませんでした。接続を確認してもう一度お試しください。</translation>
    </message>
    <message>
        <source>The stem model that arrived isn&apos;t the one Fretvane&apos;s makers signed, so it was thrown away.</source>
        <translation>届いたステムモデルは Fretvane の開発者が署名したものではないため、破棄しました。</translation>
    </message>
    <message>
        <source>The stem model that arrived couldn&apos;t be unpacked.</source>
        <translation>届いたステムモデルを展開できませんでした。</translation>
    </message>
    <message>
        <source>The stem model couldn&apos;t be put in the models folder.</source>
        <translation>ステムモデルをモデルフォルダに入れられませんでした。</translation>
    </message>
</context>
</TS>
