<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh">
<context>
    <name>LyricCell</name>
    <message>
        <source>Change</source>
        <translation>更改</translation>
    </message>
    <message>
        <source>Place</source>
        <translation>放置</translation>
    </message>
    <message>
        <source>Change Chord…</source>
        <translation>更改和弦…</translation>
    </message>
    <message>
        <source>Add Chord…</source>
        <translation>添加和弦…</translation>
    </message>
    <message>
        <source>Remove Chord</source>
        <translation>移除和弦</translation>
    </message>
    <message>
        <source>This Line Starts Now</source>
        <translation>这一行从现在开始</translation>
    </message>
    <message>
        <source>Add Tab Below This Line</source>
        <translation>在这一行下方添加六线谱</translation>
    </message>
    <message>
        <source>Click to change this chord</source>
        <translation>点击更改这个和弦</translation>
    </message>
    <message>
        <source>Click to put a chord above this word</source>
        <translation>点击在这个词上方放一个和弦</translation>
    </message>
    <message>
        <source>%1. Click to pick it, then press Delete to remove it or drag it to another character.</source>
        <translation>%1。点击选中它，然后按 Delete 键移除，或把它拖到另一个字上。</translation>
    </message>
</context>
</TS>
