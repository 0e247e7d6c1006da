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
    <message numerus="yes">
        <source>%n lines lined up by the track's chords (%1% of the sheet's were heard). Play to check them.</source>
        <translation>
            <numerusform>%n line lined up by the track's chords (%1% of the sheet's were heard). Play to check it.</numerusform>
            <numerusform>%n lines lined up by the track's chords (%1% of the sheet's were heard). Play to check them.</numerusform>
        </translation>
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
    <message>
        <source>Auto-Scroll</source>
        <translation>Auto-Scroll</translation>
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
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Roll the lyrics up the screen as you play (%1)</source>
        <translation>Roll the lyrics up the screen as you play (%1)</translation>
    </message>
    <message>
        <source>Stop scrolling (%1)</source>
        <translation>Stop scrolling (%1)</translation>
    </message>
    <message>
        <source>Play the backing track, and roll the sheet in time with it (%1)</source>
        <translation>Play the backing track, and roll the sheet in time with it (%1)</translation>
    </message>
    <message>
        <source>Pause the backing track and the sheet (%1)</source>
        <translation>Pause the backing track and the sheet (%1)</translation>
    </message>
    <message>
        <source>Rhythm scroll is on: the sheet keeps pace with the tempo set here and the chords on each line. It follows your tempo, not the audio, so click a line to re-sync when it drifts. Click to go back to a steady speed.</source>
        <translation>Rhythm scroll is on: the sheet keeps pace with the tempo set here and the chords on each line. It follows your tempo, not the audio, so click a line to re-sync when it drifts. Click to go back to a steady speed.</translation>
    </message>
    <message>
        <source>Rhythm scroll: set a tempo and the sheet keeps pace with it, a bar for each chord, lighting the line and the chord as it goes. An aid to keep your place, not an exact sync.</source>
        <translation>Rhythm scroll: set a tempo and the sheet keeps pace with it, a bar for each chord, lighting the line and the chord as it goes. An aid to keep your place, not an exact sync.</translation>
    </message>
    <message>
        <source>Rhythm scroll</source>
        <translation>Rhythm scroll</translation>
    </message>
    <message>
        <source>%1 bpm</source>
        <translation>%1 bpm</translation>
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
        <source>%1/%2</source>
        <translation>%1/%2</translation>
    </message>
    <message>
        <source>Beats in a bar, and how long each chord on the sheet lasts</source>
        <translation>Beats in a bar, and how long each chord on the sheet lasts</translation>
    </message>
    <message>
        <source>Beats in a bar</source>
        <translation>Beats in a bar</translation>
    </message>
    <message>
        <source>Each chord lasts</source>
        <translation>Each chord lasts</translation>
    </message>
    <message>
        <source>Half a bar</source>
        <translation>Half a bar</translation>
    </message>
    <message>
        <source>A bar</source>
        <translation>A bar</translation>
    </message>
    <message>
        <source>Two bars</source>
        <translation>Two bars</translation>
    </message>
    <message numerus="yes">
        <source>Scroll speed: about %n lines a minute</source>
        <translation>
            <numerusform>Scroll speed: about %n line a minute</numerusform>
            <numerusform>Scroll speed: about %n lines a minute</numerusform>
        </translation>
    </message>
    <message>
        <source>Scroll speed</source>
        <translation>Scroll speed</translation>
    </message>
    <message>
        <source>Clear the alignment?</source>
        <translation>Clear the alignment?</translation>
    </message>
    <message>
        <source>The sheet forgets which lines are lined up with this track, and goes back to following the tempo or the track's length.</source>
        <translation>The sheet forgets which lines are lined up with this track, and goes back to following the tempo or the track's length.</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>Following audio</source>
        <translation>Following audio</translation>
    </message>
    <message>
        <source>Following audio: the sheet goes where the track is, through the lines lined up with it. Click to tap along, listen again or clear it.</source>
        <translation>Following audio: the sheet goes where the track is, through the lines lined up with it. Click to tap along, listen again or clear it.</translation>
    </message>
    <message>
        <source>Following tempo</source>
        <translation>Following tempo</translation>
    </message>
    <message>
        <source>Following tempo: the sheet keeps the tempo set here, at the track's speed. Click to line it up with the track itself.</source>
        <translation>Following tempo: the sheet keeps the tempo set here, at the track's speed. Click to line it up with the track itself.</translation>
    </message>
    <message>
        <source>Estimated</source>
        <translation>Estimated</translation>
    </message>
    <message>
        <source>Estimated: the sheet is spread over the track's length, which is only roughly right. Click to line it up with the track.</source>
        <translation>Estimated: the sheet is spread over the track's length, which is only roughly right. Click to line it up with the track.</translation>
    </message>
    <message>
        <source>The sheet keeps the tempo set here. With a backing track loaded it can follow the track itself.</source>
        <translation>The sheet keeps the tempo set here. With a backing track loaded it can follow the track itself.</translation>
    </message>
    <message numerus="yes">
        <source>%n lines lined up with the track</source>
        <translation>
            <numerusform>%n line lined up with the track</numerusform>
            <numerusform>%n lines lined up with the track</numerusform>
        </translation>
    </message>
    <message>
        <source>Following the tempo: no lines are lined up with the track</source>
        <translation>Following the tempo: no lines are lined up with the track</translation>
    </message>
    <message>
        <source>No lines are lined up with the track</source>
        <translation>No lines are lined up with the track</translation>
    </message>
    <message>
        <source>Tap Along</source>
        <translation>Tap Along</translation>
    </message>
    <message>
        <source>Listen to the Track Again</source>
        <translation>Listen to the Track Again</translation>
    </message>
    <message>
        <source>Suggest from the Track's Chords</source>
        <translation>Suggest from the Track's Chords</translation>
    </message>
    <message numerus="yes">
        <source>Accept the %n Suggestions</source>
        <translation>
            <numerusform>Accept the Suggestion</numerusform>
            <numerusform>Accept the %n Suggestions</numerusform>
        </translation>
    </message>
    <message>
        <source>Discard the Suggestions</source>
        <translation>Discard the Suggestions</translation>
    </message>
    <message>
        <source>Clear the Alignment…</source>
        <translation>Clear the Alignment…</translation>
    </message>
    <message>
        <source>This line is lined up with the track here. Click to set it to now, or to stop lining it up.</source>
        <translation>This line is lined up with the track here. Click to set it to now, or to stop lining it up.</translation>
    </message>
    <message>
        <source>Suggested by listening to the track. Click to accept it, set it to now, or turn it down.</source>
        <translation>Suggested by listening to the track. Click to accept it, set it to now, or turn it down.</translation>
    </message>
    <message>
        <source>Accept This Suggestion</source>
        <translation>Accept This Suggestion</translation>
    </message>
    <message>
        <source>This Line Starts Now</source>
        <translation>This Line Starts Now</translation>
    </message>
    <message>
        <source>Turn This Suggestion Down</source>
        <translation>Turn This Suggestion Down</translation>
    </message>
    <message>
        <source>Don't Line This Line Up</source>
        <translation>Don't Line This Line Up</translation>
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
