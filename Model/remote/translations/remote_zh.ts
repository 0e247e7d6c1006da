<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh">
<context>
    <name>AudioSettingsView</name>
    <message>
        <source>New Code</source>
        <translation>新配对码</translation>
    </message>
    <message>
        <source>Disconnects paired phones; they&apos;ll need the new code</source>
        <translation>已配对的手机会断开，需要用新配对码重新配对</translation>
    </message>
</context>
</TS>
