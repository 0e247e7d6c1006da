<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>LyricsView</name>
    <message>
        <source>Click a character to place the chord</source>
        <translation>Click a character to place the chord</translation>
    </message>
    <message>
        <source>Drag it to another character, or remove it</source>
        <translation>Drag it to another character, or remove it</translation>
    </message>
    <message>
        <source>Play the track and click each line as it starts</source>
        <translation>Play the track and click each line as it starts</translation>
    </message>
    <message>
        <source>%1 lined up</source>
        <translation>%1 lined up</translation>
    </message>
    <message>
        <source>Load a backing track to tap along with</source>
        <translation>Load a backing track to tap along with</translation>
    </message>
    <message>
        <source>Listening to the track for the sheet's chords…</source>
        <translation>Listening to the track for the sheet's chords…</translation>
    </message>
    <message>
        <source>%1 lines lined up by the track's chords (%2% of the sheet's were heard). Play to check them.</source>
        <translation>%1 lines lined up by the track's chords (%2% of the sheet's were heard). Play to check them.</translation>
    </message>
    <message>
        <source>Keep placing</source>
        <translation>Keep placing</translation>
    </message>
    <message>
        <source>Leave the chord ready after each click, to put it on several characters in a row. Pick another chord below to place that one instead.</source>
        <translation>Leave the chord ready after each click, to put it on several characters in a row. Pick another chord below to place that one instead.</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>Stop placing (Esc)</source>
        <translation>Stop placing (Esc)</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>Take this chord off the sheet (Delete)</source>
        <translation>Take this chord off the sheet (Delete)</translation>
    </message>
    <message>
        <source>Stop tapping along (Esc)</source>
        <translation>Stop tapping along (Esc)</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Accept</source>
        <translation>Accept</translation>
    </message>
    <message>
        <source>Keep these. Any line can still be put right by clicking its time, or by tapping along.</source>
        <translation>Keep these. Any line can still be put right by clicking its time, or by tapping along.</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>Discard</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Add Tab Below</source>
        <translation>Add Tab Below</translation>
    </message>
    <message>
        <source>Put a chord in square brackets in front of its word: There [Am]is a [C]house. A line like [Chorus] makes a heading. Chord lines above lyric lines are merged when you press Done. Lines of tab (e|--0--2h3--|) are drawn as a tab.</source>
        <translation>Put a chord in square brackets in front of its word: There [Am]is a [C]house. A line like [Chorus] makes a heading. Chord lines above lyric lines are merged when you press Done. Lines of tab (e|--0--2h3--|) are drawn as a tab.</translation>
    </message>
    <message>
        <source>Paste Lyrics</source>
        <translation>Paste Lyrics</translation>
    </message>
    <message>
        <source>Type Them In</source>
        <translation>Type Them In</translation>
    </message>
    <message>
        <source>Add a Tab</source>
        <translation>Add a Tab</translation>
    </message>
    <message>
        <source>Open a Sheet…</source>
        <translation>Open a Sheet…</translation>
    </message>
    <message>
        <source>Nothing on the sheet yet</source>
        <translation>Nothing on the sheet yet</translation>
    </message>
    <message>
        <source>Paste the song's lyrics, then click any word to put a chord above it. Lyrics copied from a chord site, with the chords on their own lines above the words, are lined up for you. Tabs go on the same sheet: paste one, or add an empty one and write it in. A sheet you already have as a file (ChordPro, or a chord sheet or tab saved as text) opens from the sheet library, or drag it in here.</source>
        <translation>Paste the song's lyrics, then click any word to put a chord above it. Lyrics copied from a chord site, with the chords on their own lines above the words, are lined up for you. Tabs go on the same sheet: paste one, or add an empty one and write it in. A sheet you already have as a file (ChordPro, or a chord sheet or tab saved as text) opens from the sheet library, or drag it in here.</translation>
    </message>
    <message>
        <source>Bar %1 of %2</source>
        <translation>Bar %1 of %2</translation>
    </message>
    <message>
        <source>Where rhythm scroll is in the song. Drag to move it.</source>
        <translation>Where rhythm scroll is in the song. Drag to move it.</translation>
    </message>
    <message>
        <source>Follows your tempo, not the audio. Click a line to re-sync.</source>
        <translation>Follows your tempo, not the audio. Click a line to re-sync.</translation>
    </message>
    <message>
        <source>Rhythm scroll position</source>
        <translation>Rhythm scroll position</translation>
    </message>
</context>
<context>
    <name>SongStartView</name>
    <message>
        <source>Pick up where you left off</source>
        <translation>Pick up where you left off</translation>
    </message>
    <message>
        <source>Start with a song</source>
        <translation>Start with a song</translation>
    </message>
    <message>
        <source>OR START A NEW ONE</source>
        <translation>OR START A NEW ONE</translation>
    </message>
    <message>
        <source>BEGIN</source>
        <translation>BEGIN</translation>
    </message>
    <message>
        <source>A song keeps together what you set up to practise it: its sheet of lyrics, chords and tabs, the backing track with its speed and key, and the tone. Open it and everything is back as you left it.</source>
        <translation>A song keeps together what you set up to practise it: its sheet of lyrics, chords and tabs, the backing track with its speed and key, and the tone. Open it and everything is back as you left it.</translation>
    </message>
    <message>
        <source>New Song…</source>
        <translation>New Song…</translation>
    </message>
    <message>
        <source>Name a song. It keeps the tone and the backing track that are here now, and whatever you add to it.</source>
        <translation>Name a song. It keeps the tone and the backing track that are here now, and whatever you add to it.</translation>
    </message>
    <message>
        <source>Or just play: choose a backing track in the bar below, and a tone on the Tone page.</source>
        <translation>Or just play: choose a backing track in the bar below, and a tone on the Tone page.</translation>
    </message>
    <message>
        <source>No backing track</source>
        <translation>No backing track</translation>
    </message>
    <message>
        <source>Its own tone</source>
        <translation>Its own tone</translation>
    </message>
</context>
</TS>
