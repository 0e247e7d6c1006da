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
</TS>
