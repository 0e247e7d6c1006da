<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>TabEditor</name>
    <message>
        <source>Tab, %1 strings</source>
        <translation>Tab, %1 strings</translation>
    </message>
</context>
</TS>
