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
    <message numerus="yes">
        <source>%1 bpm · %2/4 · %n bars</source>
        <translation>
            <numerusform>%1 bpm · %2/4 · %n bar</numerusform>
            <numerusform>%1 bpm · %2/4 · %n bars</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>This recording is about %n cents sharp of concert pitch. Tune to the track, or the chords will sound sour.</source>
        <translation>
            <numerusform>This recording is about %n cent sharp of concert pitch. Tune to the track, or the chords will sound sour.</numerusform>
            <numerusform>This recording is about %n cents sharp of concert pitch. Tune to the track, or the chords will sound sour.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>This recording is about %n cents flat of concert pitch. Tune to the track, or the chords will sound sour.</source>
        <translation>
            <numerusform>This recording is about %n cent flat of concert pitch. Tune to the track, or the chords will sound sour.</numerusform>
            <numerusform>This recording is about %n cents flat of concert pitch. Tune to the track, or the chords will sound sour.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>There are %n bars typed and %1 found in the track. Past the first bar added or removed, the bars won't line up with the track.</source>
        <translation>
            <numerusform>There is %n bar typed and %1 found in the track. Past the first bar added or removed, the bars won't line up with the track.</numerusform>
            <numerusform>There are %n bars typed and %1 found in the track. Past the first bar added or removed, the bars won't line up with the track.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Up %n semitones</source>
        <translation>
            <numerusform>Up %n semitone</numerusform>
            <numerusform>Up %n semitones</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Down %n semitones</source>
        <translation>
            <numerusform>Down %n semitone</numerusform>
            <numerusform>Down %n semitones</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 cents</source>
        <translation>
            <numerusform>%1 cent</numerusform>
            <numerusform>%1 cents</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n semitones low</source>
        <translation>
            <numerusform>%n semitone low</numerusform>
            <numerusform>%n semitones low</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n semitones high</source>
        <translation>
            <numerusform>%n semitone high</numerusform>
            <numerusform>%n semitones high</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>AppModel</name>
    <message>
        <source>Installed “%1”: %2 and %3</source>
        <translation>Installed “%1”: %2 and %3</translation>
    </message>
    <message numerus="yes">
        <source>%n presets</source>
        <translation>
            <numerusform>%n preset</numerusform>
            <numerusform>%n presets</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n impulse responses</source>
        <translation>
            <numerusform>%n impulse response</numerusform>
            <numerusform>%n impulse responses</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Installed “%1”: %n impulse responses, in the cabinet's IR menu</source>
        <translation>
            <numerusform>Installed “%1”: %n impulse response, in the cabinet's IR menu</numerusform>
            <numerusform>Installed “%1”: %n impulse responses, in the cabinet's IR menu</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1. %2 (%n strings)</source>
        <translation>
            <numerusform>%1. %2 (%n string)</numerusform>
            <numerusform>%1. %2 (%n strings)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Saved %n presets as “%1”</source>
        <translation>
            <numerusform>Saved %n preset as “%1”</numerusform>
            <numerusform>Saved %n presets as “%1”</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>AudioSettings</name>
    <message numerus="yes">
        <source>%n samples (%1 ms)</source>
        <translation>
            <numerusform>%n sample (%1 ms)</numerusform>
            <numerusform>%n samples (%1 ms)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>DSP %1% · %n dropouts</source>
        <translation>
            <numerusform>DSP %1% · %n dropout</numerusform>
            <numerusform>DSP %1% · %n dropouts</numerusform>
        </translation>
    </message>
</context>
</TS>
