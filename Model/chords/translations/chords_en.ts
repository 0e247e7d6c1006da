<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>ChordPanel</name>
    <message>
        <source>Click a chord to see its notes and fingering.</source>
        <translation>Click a chord to see its notes and fingering.</translation>
    </message>
    <message>
        <source>Add the chords of the song you're practising.</source>
        <translation>Add the chords of the song you're practising.</translation>
    </message>
    <message>
        <source>Kept as written. Fretvane doesn't know this chord type, so there are no notes or fingering for it.</source>
        <translation>Kept as written. Fretvane doesn't know this chord type, so there are no notes or fingering for it.</translation>
    </message>
    <message>
        <source>Fewer</source>
        <translation>Fewer</translation>
    </message>
    <message>
        <source>All %1</source>
        <translation>All %1</translation>
    </message>
    <message>
        <source>Show only the most comfortable fingerings</source>
        <translation>Show only the most comfortable fingerings</translation>
    </message>
    <message>
        <source>Show every way to finger this chord</source>
        <translation>Show every way to finger this chord</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 of %2</translation>
    </message>
    <message>
        <source>CHORD</source>
        <translation>CHORD</translation>
    </message>
    <message>
        <source>FINGERINGS</source>
        <translation>FINGERINGS</translation>
    </message>
    <message>
        <source>Fingering %1</source>
        <translation>Fingering %1</translation>
    </message>
    <message>
        <source>Put the diagram away</source>
        <translation>Put the diagram away</translation>
    </message>
    <message>
        <source>%1 — click to use this fingering</source>
        <translation>%1 — click to use this fingering</translation>
    </message>
    <message>
        <source>The fingering in use, low E string first. x = don't play, 0 = open.</source>
        <translation>The fingering in use, low E string first. x = don't play, 0 = open.</translation>
    </message>
    <message>
        <source>The fingering before</source>
        <translation>The fingering before</translation>
    </message>
    <message>
        <source>The next fingering</source>
        <translation>The next fingering</translation>
    </message>
    <message>
        <source>Which fingering this is, and its frets, low E string first. x = don't play, 0 = open. Swipe sideways for another.</source>
        <translation>Which fingering this is, and its frets, low E string first. x = don't play, 0 = open. Swipe sideways for another.</translation>
    </message>
</context>
<context>
    <name>ChordPicker</name>
    <message>
        <source>A chord starts with a note from A to G.</source>
        <translation>A chord starts with a note from A to G.</translation>
    </message>
    <message>
        <source>Kept as written</source>
        <translation>Kept as written</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>Spell the black keys as sharps or flats</source>
        <translation>Spell the black keys as sharps or flats</translation>
    </message>
    <message>
        <source>Spelling</source>
        <translation>Spelling</translation>
    </message>
    <message>
        <source>Type any chord: G#m7, A/B, Bbmaj7#11…</source>
        <translation>Type any chord: G#m7, A/B, Bbmaj7#11…</translation>
    </message>
    <message>
        <source>ROOT</source>
        <translation>ROOT</translation>
    </message>
    <message>
        <source>BASS NOTE</source>
        <translation>BASS NOTE</translation>
    </message>
    <message>
        <source>Root</source>
        <translation>Root</translation>
    </message>
</context>
</TS>
