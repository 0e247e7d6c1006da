<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh">
<context>
    <name>AppModel</name>
    <message>
        <source>Can't find </source>
        <translation>找不到：</translation>
    </message>
</context>
</TS>
