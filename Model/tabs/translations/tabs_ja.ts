<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>TabEditor</name>
    <message>
        <source>Tab, %1 strings</source>
        <translation>タブ譜、%1 弦</translation>
    </message>
</context>
</TS>
