<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh">
<context>
    <name>ClipStore</name>
    <message>
        <source>Your clip names couldn't be read. The file was kept as “%1”.</source>
        <translation>无法读取你的片段名称。该文件已保留为“%1”。</translation>
    </message>
    <message>
        <source>Your clip names in “%1” couldn't be read.</source>
        <translation>无法读取“%1”中的片段名称。</translation>
    </message>
</context>
</TS>
