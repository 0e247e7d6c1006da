<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>LK</name>
    <message>
        <source>Verse (section)</source>
        <translation>Verse</translation>
    </message>
    <message>
        <source>Chorus (section)</source>
        <translation>Chorus</translation>
    </message>
    <message>
        <source>Pre-Chorus (section)</source>
        <translation>Pre-Chorus</translation>
    </message>
    <message>
        <source>Bridge (section)</source>
        <translation>Bridge</translation>
    </message>
    <message>
        <source>Intro (section)</source>
        <translation>Intro</translation>
    </message>
    <message>
        <source>Outro (section)</source>
        <translation>Outro</translation>
    </message>
    <message>
        <source>Interlude (section)</source>
        <translation>Interlude</translation>
    </message>
    <message>
        <source>Solo (section)</source>
        <translation>Solo</translation>
    </message>
</context>
</TS>
