<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>SetupGuideView</name>
    <message>
        <source>Let's get your guitar playing</source>
        <translation>Let's get your guitar playing</translation>
    </message>
    <message>
        <source>Where is your guitar plugged in?</source>
        <translation>Where is your guitar plugged in?</translation>
    </message>
    <message>
        <source>Where do you want to hear it?</source>
        <translation>Where do you want to hear it?</translation>
    </message>
    <message>
        <source>Sound check</source>
        <translation>Sound check</translation>
    </message>
    <message>
        <source>Step %1 of %2</source>
        <translation>Step %1 of %2</translation>
    </message>
    <message>
        <source>Input %1</source>
        <translation>Input %1</translation>
    </message>
    <message>
        <source>Audio isn't running yet.</source>
        <translation>Audio isn't running yet.</translation>
    </message>
    <message>
        <source>Heard you on %1. That's the one.</source>
        <translation>Heard you on %1. That's the one.</translation>
    </message>
    <message>
        <source>Listening on every input… Fretvane switches to the one your guitar is on.</source>
        <translation>Listening on every input… Fretvane switches to the one your guitar is on.</translation>
    </message>
    <message>
        <source>Built-in microphone: fine for a look around, not for a guitar</source>
        <translation>Built-in microphone: fine for a look around, not for a guitar</translation>
    </message>
    <message numerus="yes">
        <source>%n inputs</source>
        <translation>
            <numerusform>%n input</numerusform>
            <numerusform>%n inputs</numerusform>
        </translation>
    </message>
    <message>
        <source>No guitar input</source>
        <translation>No guitar input</translation>
    </message>
    <message>
        <source>Acoustic guitar, or no interface yet: play along with tracks, chords and lyrics</source>
        <translation>Acoustic guitar, or no interface yet: play along with tracks, chords and lyrics</translation>
    </message>
    <message>
        <source>Bluetooth adds too much delay to play along with. Use wired headphones.</source>
        <translation>Bluetooth adds too much delay to play along with. Use wired headphones.</translation>
    </message>
    <message>
        <source>The computer's microphone will pick up its speakers and howl. Use headphones.</source>
        <translation>The computer's microphone will pick up its speakers and howl. Use headphones.</translation>
    </message>
    <message>
        <source>Same device as your guitar: the least delay</source>
        <translation>Same device as your guitar: the least delay</translation>
    </message>
    <message>
        <source>The computer's own speakers or headphone socket</source>
        <translation>The computer's own speakers or headphone socket</translation>
    </message>
    <message numerus="yes">
        <source>%n outputs</source>
        <translation>
            <numerusform>%n output</numerusform>
            <numerusform>%n outputs</numerusform>
        </translation>
    </message>
    <message>
        <source>You're set for playing along. Load a backing track or turn on computer audio, and it will come out here.</source>
        <translation>You're set for playing along. Load a backing track or turn on computer audio, and it will come out here.</translation>
    </message>
    <message>
        <source>Strum as hard as you ever will for a few seconds. You should hear the amp now.</source>
        <translation>Strum as hard as you ever will for a few seconds. You should hear the amp now.</translation>
    </message>
    <message>
        <source>Your interface is clipping before the sound reaches Fretvane. Turn its gain knob down a little, then strum again.</source>
        <translation>Your interface is clipping before the sound reaches Fretvane. Turn its gain knob down a little, then strum again.</translation>
    </message>
    <message>
        <source>Set as high as it goes, but the guitar is still quiet. Turn up the gain knob on your interface and switch on Inst/Hi-Z, then strum again.</source>
        <translation>Set as high as it goes, but the guitar is still quiet. Turn up the gain knob on your interface and switch on Inst/Hi-Z, then strum again.</translation>
    </message>
    <message>
        <source>Level set (%1 dB). The meter should reach the marked zone when you strum hard.</source>
        <translation>Level set (%1 dB). The meter should reach the marked zone when you strum hard.</translation>
    </message>
    <message>
        <source>Waiting to hear you play…</source>
        <translation>Waiting to hear you play…</translation>
    </message>
    <message>
        <source>Heard you. Press Set Level for Me when you've played your loudest.</source>
        <translation>Heard you. Press Set Level for Me when you've played your loudest.</translation>
    </message>
    <message numerus="yes">
        <source>Heard a crackle, so the buffer was raised to %n samples. That adds a touch of delay and keeps the sound clean.</source>
        <translation>
            <numerusform>Heard a crackle, so the buffer was raised to %n sample. That adds a touch of delay and keeps the sound clean.</numerusform>
            <numerusform>Heard a crackle, so the buffer was raised to %n samples. That adds a touch of delay and keeps the sound clean.</numerusform>
        </translation>
    </message>
    <message>
        <source>Fretvane listens for crackles while you play and fixes them by itself.</source>
        <translation>Fretvane listens for crackles while you play and fixes them by itself.</translation>
    </message>
    <message>
        <source>Audio isn't running.</source>
        <translation>Audio isn't running.</translation>
    </message>
    <message>
        <source>from string to ear. Feels instant.</source>
        <translation>from string to ear. Feels instant.</translation>
    </message>
    <message>
        <source>from string to ear. Fine for most playing.</source>
        <translation>from string to ear. Fine for most playing.</translation>
    </message>
    <message>
        <source>from string to ear. You may notice it; one interface for both guitar and headphones is fastest.</source>
        <translation>from string to ear. You may notice it; one interface for both guitar and headphones is fastest.</translation>
    </message>
    <message>
        <source>Skip Setup</source>
        <translation>Skip Setup</translation>
    </message>
    <message>
        <source>Use the devices Fretvane picks. You can run this guide again from the Rig menu.</source>
        <translation>Use the devices Fretvane picks. You can run this guide again from the Rig menu.</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>Get Started</source>
        <translation>Get Started</translation>
    </message>
    <message>
        <source>Start Playing</source>
        <translation>Start Playing</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Continue</translation>
    </message>
    <message>
        <source>Three quick steps and you'll hear your guitar through the amp. Before you start:</source>
        <translation>Three quick steps and you'll hear your guitar through the amp. Before you start:</translation>
    </message>
    <message>
        <source>Plug your guitar into your audio interface</source>
        <translation>Plug your guitar into your audio interface</translation>
    </message>
    <message>
        <source>If the input has an Inst or Hi-Z switch, turn it on.</source>
        <translation>If the input has an Inst or Hi-Z switch, turn it on.</translation>
    </message>
    <message>
        <source>Plug wired headphones or speakers into the interface</source>
        <translation>Plug wired headphones or speakers into the interface</translation>
    </message>
    <message>
        <source>Bluetooth headphones add a delay that makes playing impossible.</source>
        <translation>Bluetooth headphones add a delay that makes playing impossible.</translation>
    </message>
    <message>
        <source>Turn off Direct Monitor on the interface</source>
        <translation>Turn off Direct Monitor on the interface</translation>
    </message>
    <message>
        <source>Otherwise you hear the plain guitar mixed in with the amp.</source>
        <translation>Otherwise you hear the plain guitar mixed in with the amp.</translation>
    </message>
    <message>
        <source>Fretvane listens to the input you choose</source>
        <translation>Fretvane listens to the input you choose</translation>
    </message>
    <message>
        <source>That's how Fretvane hears your guitar. Nothing is recorded or sent anywhere.</source>
        <translation>That's how Fretvane hears your guitar. Nothing is recorded or sent anywhere.</translation>
    </message>
    <message>
        <source>No interface yet? You can still look around using the computer's microphone.</source>
        <translation>No interface yet? You can still look around using the computer's microphone.</translation>
    </message>
    <message>
        <source>Fretvane won't listen to anything. Backing tracks, computer audio, the metronome, chords and lyrics all still work, and you can add a guitar input later in Settings.</source>
        <translation>Fretvane won't listen to anything. Backing tracks, computer audio, the metronome, chords and lyrics all still work, and you can add a guitar input later in Settings.</translation>
    </message>
    <message>
        <source>Now play a few notes. You won't hear anything yet.</source>
        <translation>Now play a few notes. You won't hear anything yet.</translation>
    </message>
    <message>
        <source>Use this input for the guitar</source>
        <translation>Use this input for the guitar</translation>
    </message>
    <message>
        <source>Outputs</source>
        <translation>Outputs</translation>
    </message>
    <message>
        <source>LEVEL</source>
        <translation>LEVEL</translation>
    </message>
    <message>
        <source>Set Level for Me</source>
        <translation>Set Level for Me</translation>
    </message>
    <message>
        <source>Adjusts Fretvane's input gain to suit how hard you just played</source>
        <translation>Adjusts Fretvane's input gain to suit how hard you just played</translation>
    </message>
    <message>
        <source>DELAY</source>
        <translation>DELAY</translation>
    </message>
    <message>
        <source>Hearing a plain guitar on top of the amp? Turn off Direct Monitor on your interface.</source>
        <translation>Hearing a plain guitar on top of the amp? Turn off Direct Monitor on your interface.</translation>
    </message>
    <message>
        <source>Setup Guide</source>
        <translation>Setup Guide</translation>
    </message>
</context>
</TS>
