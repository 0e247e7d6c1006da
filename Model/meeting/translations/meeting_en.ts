<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>AppModel</name>
    <message>
        <source>Couldn't make the loopback device: %1</source>
        <translation>Couldn't make the loopback device: %1</translation>
    </message>
</context>
<context>
    <name>SoundServer</name>
    <message>
        <source>the sound server's client could not start</source>
        <translation>the sound server's client could not start</translation>
    </message>
    <message>
        <source>the sound server did not answer in time</source>
        <translation>the sound server did not answer in time</translation>
    </message>
</context>
</TS>
