<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>TabEditor</name>
    <message numerus="yes">
        <source>Tab, %n strings</source>
        <translation>
            <numerusform>Tab, %n string</numerusform>
            <numerusform>Tab, %n strings</numerusform>
        </translation>
    </message>
    <message>
        <source>T</source>
        <translation>T</translation>
    </message>
    <message>
        <source>Click to write in this tab</source>
        <translation>Click to write in this tab</translation>
    </message>
    <message>
        <source>Add Tab Below</source>
        <translation>Add Tab Below</translation>
    </message>
    <message>
        <source>Delete Tab</source>
        <translation>Delete Tab</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>Finish writing in this tab (Esc)</source>
        <translation>Finish writing in this tab (Esc)</translation>
    </message>
    <message>
        <source>Arrow keys move, numbers are frets, Space leaves a step empty, Tab jumps to the next bar. The top line takes words.</source>
        <translation>Arrow keys move, numbers are frets, Space leaves a step empty, Tab jumps to the next bar. The top line takes words.</translation>
    </message>
    <message>
        <source>Hammer-on</source>
        <translation>Hammer-on</translation>
    </message>
    <message>
        <source>Hammer-on to the next note (H)</source>
        <translation>Hammer-on to the next note (H)</translation>
    </message>
    <message>
        <source>Pull-off</source>
        <translation>Pull-off</translation>
    </message>
    <message>
        <source>Pull-off to the next note (P)</source>
        <translation>Pull-off to the next note (P)</translation>
    </message>
    <message>
        <source>Slide up</source>
        <translation>Slide up</translation>
    </message>
    <message>
        <source>Slide up to the next note (/)</source>
        <translation>Slide up to the next note (/)</translation>
    </message>
    <message>
        <source>Slide down</source>
        <translation>Slide down</translation>
    </message>
    <message>
        <source>Slide down to the next note (\)</source>
        <translation>Slide down to the next note (\)</translation>
    </message>
    <message>
        <source>Half bend</source>
        <translation>Half bend</translation>
    </message>
    <message>
        <source>Bend the note before the cursor up a half step</source>
        <translation>Bend the note before the cursor up a half step</translation>
    </message>
    <message>
        <source>Full bend</source>
        <translation>Full bend</translation>
    </message>
    <message>
        <source>Bend the note before the cursor up a whole step (B bends without saying how far)</source>
        <translation>Bend the note before the cursor up a whole step (B bends without saying how far)</translation>
    </message>
    <message>
        <source>Release</source>
        <translation>Release</translation>
    </message>
    <message>
        <source>Let the bend back down (R)</source>
        <translation>Let the bend back down (R)</translation>
    </message>
    <message>
        <source>Vibrato</source>
        <translation>Vibrato</translation>
    </message>
    <message>
        <source>Vibrato (~). Press again for a longer one.</source>
        <translation>Vibrato (~). Press again for a longer one.</translation>
    </message>
    <message>
        <source>Dead note</source>
        <translation>Dead note</translation>
    </message>
    <message>
        <source>A muted, dead note (X)</source>
        <translation>A muted, dead note (X)</translation>
    </message>
    <message>
        <source>Harmonic</source>
        <translation>Harmonic</translation>
    </message>
    <message>
        <source>Make the note before the cursor a harmonic</source>
        <translation>Make the note before the cursor a harmonic</translation>
    </message>
    <message>
        <source>Tap</source>
        <translation>Tap</translation>
    </message>
    <message>
        <source>Tap the next note (T)</source>
        <translation>Tap the next note (T)</translation>
    </message>
    <message>
        <source>Palm mute</source>
        <translation>Palm mute</translation>
    </message>
    <message>
        <source>Write PM above the strings. Dashes after it show how long it lasts.</source>
        <translation>Write PM above the strings. Dashes after it show how long it lasts.</translation>
    </message>
    <message>
        <source>Pinch harmonic</source>
        <translation>Pinch harmonic</translation>
    </message>
    <message>
        <source>Write PH above the strings</source>
        <translation>Write PH above the strings</translation>
    </message>
    <message>
        <source>Let ring</source>
        <translation>Let ring</translation>
    </message>
    <message>
        <source>Write let ring above the strings</source>
        <translation>Write let ring above the strings</translation>
    </message>
    <message>
        <source>Bar line</source>
        <translation>Bar line</translation>
    </message>
    <message>
        <source>A bar line across every string (|)</source>
        <translation>A bar line across every string (|)</translation>
    </message>
    <message>
        <source>Open a Step</source>
        <translation>Open a Step</translation>
    </message>
    <message>
        <source>Open an empty step here on every string (Shift+Space)</source>
        <translation>Open an empty step here on every string (Shift+Space)</translation>
    </message>
    <message>
        <source>Close a Step</source>
        <translation>Close a Step</translation>
    </message>
    <message>
        <source>Take this step out of every string (Shift+Backspace)</source>
        <translation>Take this step out of every string (Shift+Backspace)</translation>
    </message>
    <message>
        <source>Add a Bar</source>
        <translation>Add a Bar</translation>
    </message>
    <message>
        <source>Add an empty bar at the end</source>
        <translation>Add an empty bar at the end</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>Undo (Ctrl+Z)</source>
        <translation>Undo (Ctrl+Z)</translation>
    </message>
</context>
</TS>
