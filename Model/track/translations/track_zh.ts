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
<context>
    <name>AppModel</name>
    <message>
        <source>Choose a song or backing track to play along with</source>
        <translation>选择要跟着演奏的歌曲或伴奏音轨</translation>
    </message>
    <message>
        <source>Choose the folder where you keep songs and backing tracks</source>
        <translation>选择存放歌曲和伴奏音轨的文件夹</translation>
    </message>
    <message>
        <source>The track is too short to read chords from</source>
        <translation>此音轨太短，无法识别和弦</translation>
    </message>
    <message>
        <source>Couldn't find a steady beat in this track</source>
        <translation>在此音轨中找不到稳定的节拍</translation>
    </message>
    <message>
        <source>Nothing was playing to capture</source>
        <translation>没有正在播放的内容可供捕获</translation>
    </message>
</context>
<context>
    <name>LK</name>
    <message>
        <source>Couldn't create %1</source>
        <translation>无法创建 %1</translation>
    </message>
    <message>
        <source>Couldn't write %1: %2</source>
        <translation>无法写入 %1：%2</translation>
    </message>
</context>
</TS>
