<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>ClipStore</name>
    <message>
        <source>Your clip names couldn't be read. The file was kept as “%1”.</source>
        <translation>クリップ名を読み込めませんでした。ファイルは「%1」として保存してあります。</translation>
    </message>
    <message>
        <source>Your clip names in “%1” couldn't be read.</source>
        <translation>「%1」のクリップ名を読み込めませんでした。</translation>
    </message>
</context>
<context>
    <name>AppModel</name>
    <message>
        <source>Choose a song or backing track to play along with</source>
        <translation>一緒に演奏する曲またはバッキングトラックを選んでください</translation>
    </message>
    <message>
        <source>Choose the folder where you keep songs and backing tracks</source>
        <translation>曲やバッキングトラックを保存しているフォルダを選んでください</translation>
    </message>
    <message>
        <source>The track is too short to read chords from</source>
        <translation>このトラックは短すぎてコードを読み取れません</translation>
    </message>
    <message>
        <source>Couldn't find a steady beat in this track</source>
        <translation>このトラックには安定したビートが見つかりませんでした</translation>
    </message>
    <message>
        <source>Nothing was playing to capture</source>
        <translation>キャプチャする再生中のオーディオがありませんでした</translation>
    </message>
</context>
<context>
    <name>LK</name>
    <message>
        <source>Couldn't create %1</source>
        <translation>%1 を作成できませんでした</translation>
    </message>
    <message>
        <source>Couldn't write %1: %2</source>
        <translation>%1 に書き込めませんでした: %2</translation>
    </message>
</context>
</TS>
