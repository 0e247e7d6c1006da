<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>LyricCell</name>
    <message>
        <source>Change</source>
        <translation>変更</translation>
    </message>
    <message>
        <source>Place</source>
        <translation>置く</translation>
    </message>
    <message>
        <source>Change Chord…</source>
        <translation>コードを変更…</translation>
    </message>
    <message>
        <source>Add Chord…</source>
        <translation>コードを追加…</translation>
    </message>
    <message>
        <source>Remove Chord</source>
        <translation>コードを削除</translation>
    </message>
    <message>
        <source>This Line Starts Now</source>
        <translation>この行は今から</translation>
    </message>
    <message>
        <source>Add Tab Below This Line</source>
        <translation>この行の下にタブ譜を追加</translation>
    </message>
    <message>
        <source>Click to change this chord</source>
        <translation>クリックしてこのコードを変更</translation>
    </message>
    <message>
        <source>Click to put a chord above this word</source>
        <translation>クリックしてこの単語の上にコードを置く</translation>
    </message>
    <message>
        <source>%1. Click to pick it, then press Delete to remove it or drag it to another character.</source>
        <translation>%1。クリックして選び、Delete キーで削除するか、別の文字へドラッグします。</translation>
    </message>
</context>
</TS>
