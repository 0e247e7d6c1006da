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
</context>
</TS>
