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
<context>
    <name>ChordList</name>
    <message>
        <source>Update</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Nothing here yet. Add chords in the order the song plays them, then click one to see how to play it.</source>
        <translation>Nothing here yet. Add chords in the order the song plays them, then click one to see how to play it.</translation>
    </message>
    <message>
        <source>%1. Drag onto a word in the lyrics to place it.</source>
        <translation>%1. Drag onto a word in the lyrics to place it.</translation>
    </message>
    <message>
        <source>Add Chord</source>
        <translation>Add Chord</translation>
    </message>
    <message>
        <source>Choose a chord to keep (Shift+Ctrl+K)</source>
        <translation>Choose a chord to keep (Shift+Ctrl+K)</translation>
    </message>
    <message>
        <source>Edit…</source>
        <translation>Edit…</translation>
    </message>
    <message>
        <source>Duplicate</source>
        <translation>Duplicate</translation>
    </message>
    <message>
        <source>Move Left</source>
        <translation>Move Left</translation>
    </message>
    <message>
        <source>Move Right</source>
        <translation>Move Right</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>CHORDS</source>
        <translation>CHORDS</translation>
    </message>
    <message>
        <source>PROGRESSION</source>
        <translation>PROGRESSION</translation>
    </message>
    <message>
        <source>Previous chord (Ctrl+[)</source>
        <translation>Previous chord (Ctrl+[)</translation>
    </message>
    <message>
        <source>Next chord (Ctrl+])</source>
        <translation>Next chord (Ctrl+])</translation>
    </message>
    <message>
        <source>More</source>
        <translation>More</translation>
    </message>
    <message>
        <source>Remove All Chords</source>
        <translation>Remove All Chords</translation>
    </message>
</context>
<context>
    <name>ProgressionPanel</name>
    <message>
        <source>– bpm</source>
        <translation>– bpm</translation>
    </message>
    <message>
        <source>%1 bpm</source>
        <translation>%1 bpm</translation>
    </message>
    <message>
        <source>%1/%2</source>
        <translation>%1/%2</translation>
    </message>
    <message numerus="yes">
        <source>%n beats in a bar</source>
        <translation>
            <numerusform>%n beat in a bar</numerusform>
            <numerusform>%n beats in a bar</numerusform>
        </translation>
    </message>
    <message>
        <source>Click is on: you'll hear every beat</source>
        <translation>Click is on: you'll hear every beat</translation>
    </message>
    <message>
        <source>Click is off: the bars still move in time</source>
        <translation>Click is off: the bars still move in time</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>Stop (Ctrl+Alt+P)</source>
        <translation>Stop (Ctrl+Alt+P)</translation>
    </message>
    <message>
        <source>Count in one bar, then step through the bars in time, round and round (Ctrl+Alt+P)</source>
        <translation>Count in one bar, then step through the bars in time, round and round (Ctrl+Alt+P)</translation>
    </message>
    <message>
        <source>No bars yet</source>
        <translation>No bars yet</translation>
    </message>
    <message numerus="yes">
        <source>%n bars</source>
        <translation>
            <numerusform>%n bar</numerusform>
            <numerusform>%n bars</numerusform>
        </translation>
    </message>
    <message>
        <source>Count-in: %1</source>
        <translation>Count-in: %1</translation>
    </message>
    <message>
        <source>Bar %1. Click a chord to see how to play it.</source>
        <translation>Bar %1. Click a chord to see how to play it.</translation>
    </message>
    <message>
        <source>No progression yet. Click the pencil and type the song's bars, like  G | D | Em C | C . Then press Play to step through them in time with a click.</source>
        <translation>No progression yet. Click the pencil and type the song's bars, like  G | D | Em C | C . Then press Play to step through them in time with a click.</translation>
    </message>
    <message>
        <source>Beats in a bar</source>
        <translation>Beats in a bar</translation>
    </message>
    <message>
        <source>CHORD PROGRESSION</source>
        <translation>CHORD PROGRESSION</translation>
    </message>
    <message>
        <source>One bar between each | . Two chords in a bar share it: Em C. Type % to repeat the bar before.
Example:  G | D | Em C | %</source>
        <translation>One bar between each | . Two chords in a bar share it: Em C. Type % to repeat the bar before.
Example:  G | D | Em C | %</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>Ctrl+Return</source>
        <translation>Ctrl+Return</translation>
    </message>
    <message>
        <source>Slower</source>
        <translation>Slower</translation>
    </message>
    <message>
        <source>Faster</source>
        <translation>Faster</translation>
    </message>
    <message>
        <source>Tap along with the song a few times to set the tempo</source>
        <translation>Tap along with the song a few times to set the tempo</translation>
    </message>
    <message>
        <source>Metronome click</source>
        <translation>Metronome click</translation>
    </message>
    <message>
        <source>Type or change the song's bars</source>
        <translation>Type or change the song's bars</translation>
    </message>
</context>
</TS>
