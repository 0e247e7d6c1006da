<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>AppModel</name>
    <message>
        <source>No audio device found</source>
        <translation>No audio device found</translation>
    </message>
</context>
<context>
    <name>HeaderBar</name>
    <message>
        <source>Connect an audio interface or start your desktop's sound server, then click Retry.</source>
        <translation>Connect an audio interface or start your desktop's sound server, then click Retry.</translation>
    </message>
</context>
</TS>
