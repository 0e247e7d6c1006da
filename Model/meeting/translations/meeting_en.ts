<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>AppModel</name>
    <message>
        <source>Couldn't make the loopback device: %1</source>
        <translation>Couldn't make the loopback device: %1</translation>
    </message>
</context>
<context>
    <name>SoundServer</name>
    <message>
        <source>the sound server's client could not start</source>
        <translation>the sound server's client could not start</translation>
    </message>
    <message>
        <source>the sound server did not answer in time</source>
        <translation>the sound server did not answer in time</translation>
    </message>
</context>
<context>
    <name>LK</name>
    <message>
        <source>Muted</source>
        <translation>Muted</translation>
    </message>
    <message>
        <source>Your voice and guitar are now mixed into “%1”. You still hear the guitar on %2.</source>
        <translation>Your voice and guitar are now mixed into “%1”. You still hear the guitar on %2.</translation>
    </message>
    <message>
        <source>Turn it on to send to “%1”. Your own output stays as it is.</source>
        <translation>Turn it on to send to “%1”. Your own output stays as it is.</translation>
    </message>
    <message>
        <source>Starting…</source>
        <translation>Starting…</translation>
    </message>
    <message>
        <source>Audio is off: start it to send to the call.</source>
        <translation>Audio is off: start it to send to the call.</translation>
    </message>
    <message>
        <source>Use “%1”</source>
        <translation>Use “%1”</translation>
    </message>
    <message>
        <source>No virtual audio device found</source>
        <translation>No virtual audio device found</translation>
    </message>
    <message>
        <source>Meeting Mode sends the sound through a virtual audio device, which the meeting app then uses as its microphone. This computer doesn&apos;t have one Fretvane knows. Fretvane can add one to the sound server.</source>
        <translation>Meeting Mode sends the sound through a virtual audio device, which the meeting app then uses as its microphone. This computer doesn&apos;t have one Fretvane knows. Fretvane can add one to the sound server.</translation>
    </message>
    <message>
        <source>Creating…</source>
        <translation>Creating…</translation>
    </message>
    <message>
        <source>Create Loopback Device</source>
        <translation>Create Loopback Device</translation>
    </message>
    <message>
        <source>Meeting Mode sends the sound through a virtual audio device, which the meeting app then uses as its microphone. This computer doesn&apos;t have one Fretvane knows, and the sound server isn&apos;t answering just now.</source>
        <translation>Meeting Mode sends the sound through a virtual audio device, which the meeting app then uses as its microphone. This computer doesn&apos;t have one Fretvane knows, and the sound server isn&apos;t answering just now.</translation>
    </message>
    <message>
        <source>The sound server isn&apos;t answering; once it does, Fretvane can add them to it</source>
        <translation>The sound server isn&apos;t answering; once it does, Fretvane can add them to it</translation>
    </message>
    <message>
        <source>Adds “%1” and “%2” to the sound server until it restarts</source>
        <translation>Adds “%1” and “%2” to the sound server until it restarts</translation>
    </message>
    <message>
        <source>Or in a terminal:</source>
        <translation>Or in a terminal:</translation>
    </message>
    <message>
        <source>It shows up here as soon as it is made; then turn Meeting Mode on.</source>
        <translation>It shows up here as soon as it is made; then turn Meeting Mode on.</translation>
    </message>
    <message>
        <source>Meeting Mode sends the sound through a virtual audio device, which the meeting app then uses as its microphone. This computer has no sound server (PipeWire or PulseAudio) for Fretvane to add one to; the ALSA loopback card serves as well.</source>
        <translation>Meeting Mode sends the sound through a virtual audio device, which the meeting app then uses as its microphone. This computer has no sound server (PipeWire or PulseAudio) for Fretvane to add one to; the ALSA loopback card serves as well.</translation>
    </message>
    <message>
        <source>In a terminal:</source>
        <translation>In a terminal:</translation>
    </message>
    <message>
        <source>It shows up here as soon as it is loaded; then turn Meeting Mode on.</source>
        <translation>It shows up here as soon as it is loaded; then turn Meeting Mode on.</translation>
    </message>
    <message>
        <source>Or send to a virtual device you already have, if other apps can pick what it carries as a microphone:</source>
        <translation>Or send to a virtual device you already have, if other apps can pick what it carries as a microphone:</translation>
    </message>
    <message>
        <source>In your meeting app, set the microphone to “%1”.</source>
        <translation>In your meeting app, set the microphone to “%1”.</translation>
    </message>
    <message>
        <source>In your meeting app, set the microphone to the one that carries “%1”.</source>
        <translation>In your meeting app, set the microphone to the one that carries “%1”.</translation>
    </message>
    <message>
        <source>Your voice is muted: only the guitar is sent. Click to unmute.</source>
        <translation>Your voice is muted: only the guitar is sent. Click to unmute.</translation>
    </message>
    <message>
        <source>Mute your voice and keep sending the guitar</source>
        <translation>Mute your voice and keep sending the guitar</translation>
    </message>
    <message>
        <source>Unmute your voice</source>
        <translation>Unmute your voice</translation>
    </message>
    <message>
        <source>Mute your voice</source>
        <translation>Mute your voice</translation>
    </message>
    <message>
        <source>Copied</source>
        <translation>Copied</translation>
    </message>
    <message>
        <source>Copy Name</source>
        <translation>Copy Name</translation>
    </message>
    <message>
        <source>Copies the device&apos;s name, to find it in the meeting app&apos;s microphone list</source>
        <translation>Copies the device&apos;s name, to find it in the meeting app&apos;s microphone list</translation>
    </message>
    <message>
        <source>Wear headphones, so the call isn&apos;t picked up again by your microphone.</source>
        <translation>Wear headphones, so the call isn&apos;t picked up again by your microphone.</translation>
    </message>
    <message>
        <source>Turn off the app&apos;s noise suppression, or it will take the guitar for noise: Original sound for musicians in Zoom, High fidelity music mode in Teams, Noise Suppression off in Discord.</source>
        <translation>Turn off the app&apos;s noise suppression, or it will take the guitar for noise: Original sound for musicians in Zoom, High fidelity music mode in Teams, Noise Suppression off in Discord.</translation>
    </message>
    <message>
        <source>SEND TO</source>
        <translation>SEND TO</translation>
    </message>
    <message>
        <source>Send to</source>
        <translation>Send to</translation>
    </message>
    <message>
        <source>VOICE FROM</source>
        <translation>VOICE FROM</translation>
    </message>
    <message>
        <source>Voice from</source>
        <translation>Voice from</translation>
    </message>
    <message>
        <source>No microphone found: only the guitar is sent.</source>
        <translation>No microphone found: only the guitar is sent.</translation>
    </message>
    <message>
        <source>VOICE</source>
        <translation>VOICE</translation>
    </message>
    <message>
        <source>GUITAR AND RIG</source>
        <translation>GUITAR AND RIG</translation>
    </message>
    <message>
        <source>TO THE CALL</source>
        <translation>TO THE CALL</translation>
    </message>
    <message>
        <source>Test Routing</source>
        <translation>Test Routing</translation>
    </message>
    <message>
        <source>Plays two short notes into the call, and quietly to you. If the meeting app&apos;s microphone level moves, it is hearing Fretvane.</source>
        <translation>Plays two short notes into the call, and quietly to you. If the meeting app&apos;s microphone level moves, it is hearing Fretvane.</translation>
    </message>
    <message>
        <source>The looper, backing track and metronome go to the call with the guitar. Computer audio doesn&apos;t, so nobody on the call hears themselves back.</source>
        <translation>The looper, backing track and metronome go to the call with the guitar. Computer audio doesn&apos;t, so nobody on the call hears themselves back.</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copy</translation>
    </message>
</context>
</TS>
