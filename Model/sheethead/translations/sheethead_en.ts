<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>SheetHeader</name>
    <message>
        <source>LYRICS</source>
        <translation>LYRICS</translation>
    </message>
    <message>
        <source>Sheet library (Shift+Ctrl+O)</source>
        <translation>Sheet library (Shift+Ctrl+O)</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>Replace the text with what's on the clipboard</source>
        <translation>Replace the text with what's on the clipboard</translation>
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
        <source>Save the lyrics (Ctrl+Return)</source>
        <translation>Save the lyrics (Ctrl+Return)</translation>
    </message>
    <message>
        <source>Capo %1</source>
        <translation>Capo %1</translation>
    </message>
    <message>
        <source>The sheet says to put a capo on this fret</source>
        <translation>The sheet says to put a capo on this fret</translation>
    </message>
    <message>
        <source>Smaller text</source>
        <translation>Smaller text</translation>
    </message>
    <message>
        <source>Larger text</source>
        <translation>Larger text</translation>
    </message>
    <message>
        <source>Edit the text: type or paste the lyrics and tabs</source>
        <translation>Edit the text: type or paste the lyrics and tabs</translation>
    </message>
    <message>
        <source>Add a tab, keep the sheet's chords, export</source>
        <translation>Add a tab, keep the sheet's chords, export</translation>
    </message>
    <message>
        <source>Add Tab</source>
        <translation>Add Tab</translation>
    </message>
    <message numerus="yes">
        <source>Keep the %n Chords Used Here</source>
        <translation>
            <numerusform>Keep the Chord Used Here</numerusform>
            <numerusform>Keep the %n Chords Used Here</numerusform>
        </translation>
    </message>
    <message>
        <source>Export as a ChordPro File…</source>
        <translation>Export as a ChordPro File…</translation>
    </message>
    <message>
        <source>KEY</source>
        <translation>KEY</translation>
    </message>
    <message>
        <source>Key</source>
        <translation>Key</translation>
    </message>
    <message>
        <source>Down a semitone</source>
        <translation>Down a semitone</translation>
    </message>
    <message>
        <source>Up a semitone</source>
        <translation>Up a semitone</translation>
    </message>
    <message>
        <source>Written in %1, now in %2. Click to go back.</source>
        <translation>Written in %1, now in %2. Click to go back.</translation>
    </message>
    <message>
        <source>The key the sheet is written in. − and + move its chords a semitone at a time; with a backing track loaded, the track moves with them.</source>
        <translation>The key the sheet is written in. − and + move its chords a semitone at a time; with a backing track loaded, the track moves with them.</translation>
    </message>
    <message>
        <source>Exit Performance</source>
        <translation>Exit Performance</translation>
    </message>
    <message>
        <source>Performance Mode</source>
        <translation>Performance Mode</translation>
    </message>
    <message>
        <source>Bring the rest of Fretvane back (Shift+Ctrl+P)</source>
        <translation>Bring the rest of Fretvane back (Shift+Ctrl+P)</translation>
    </message>
    <message>
        <source>Just the sheet: lyrics, chords, the line being sung, auto-scroll and the key. Everything else is put away until you come back (Shift+Ctrl+P).</source>
        <translation>Just the sheet: lyrics, chords, the line being sung, auto-scroll and the key. Everything else is put away until you come back (Shift+Ctrl+P).</translation>
    </message>
</context>
<context>
    <name>SheetLibraryView</name>
    <message>
        <source>OPENED LATELY</source>
        <translation>OPENED LATELY</translation>
    </message>
    <message>
        <source>Search sheets</source>
        <translation>Search sheets</translation>
    </message>
    <message>
        <source>IN %1</source>
        <translation>IN %1</translation>
    </message>
    <message>
        <source>Nothing else here yet. Export a sheet to this folder, or put ChordPro files (.cho, .crd, .pro), Guitar Pro files (.gp, .gpx, .gp5, .gp4) and chord sheets or tabs saved as text in it.</source>
        <translation>Nothing else here yet. Export a sheet to this folder, or put ChordPro files (.cho, .crd, .pro), Guitar Pro files (.gp, .gpx, .gp5, .gp4) and chord sheets or tabs saved as text in it.</translation>
    </message>
    <message>
        <source>No sheets match “%1”.</source>
        <translation>No sheets match “%1”.</translation>
    </message>
    <message>
        <source>Open File…</source>
        <translation>Open File…</translation>
    </message>
    <message>
        <source>Open a sheet from anywhere on this computer</source>
        <translation>Open a sheet from anywhere on this computer</translation>
    </message>
    <message>
        <source>Show Folder</source>
        <translation>Show Folder</translation>
    </message>
    <message>
        <source>Open %1 in the file manager</source>
        <translation>Open %1 in the file manager</translation>
    </message>
    <message>
        <source>Change Folder…</source>
        <translation>Change Folder…</translation>
    </message>
    <message>
        <source>Now listing %1</source>
        <translation>Now listing %1</translation>
    </message>
</context>
</TS>
