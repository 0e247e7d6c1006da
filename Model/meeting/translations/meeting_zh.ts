<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh">
<context>
    <name>AppModel</name>
    <message>
        <source>Couldn't make the loopback device: %1</source>
        <translation>无法创建回环设备：%1</translation>
    </message>
</context>
<context>
    <name>SoundServer</name>
    <message>
        <source>the sound server's client could not start</source>
        <translation>声音服务器的客户端无法启动</translation>
    </message>
    <message>
        <source>the sound server did not answer in time</source>
        <translation>声音服务器未及时响应</translation>
    </message>
</context>
</TS>
