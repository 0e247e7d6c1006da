<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh">
<context>
    <name>AppModel</name>
    <message>
        <source>No audio device found</source>
        <translation>未找到音频设备</translation>
    </message>
</context>
<context>
    <name>HeaderBar</name>
    <message>
        <source>Connect an audio interface or start your desktop's sound server, then click Retry.</source>
        <translation>请连接音频接口或启动桌面的声音服务器，然后点击“重试”。</translation>
    </message>
</context>
</TS>
