<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh">
<context>
    <name>TabEditor</name>
    <message>
        <source>Tab, %1 strings</source>
        <translation>六线谱，%1 根弦</translation>
    </message>
</context>
</TS>
