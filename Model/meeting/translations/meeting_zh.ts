<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh">
<context>
    <name>AppModel</name>
    <message>
        <source>Couldn't make the loopback device: %1</source>
        <translation>无法创建回环设备：%1</translation>
    </message>
</context>
<context>
    <name>SoundServer</name>
    <message>
        <source>the sound server's client could not start</source>
        <translation>声音服务器的客户端无法启动</translation>
    </message>
    <message>
        <source>the sound server did not answer in time</source>
        <translation>声音服务器未及时响应</translation>
    </message>
</context>
<context>
    <name>LK</name>
    <message>
        <source>Muted</source>
        <translation>已静音</translation>
    </message>
    <message>
        <source>Your voice and guitar are now mixed into “%1”. You still hear the guitar on %2.</source>
        <translation>你的声音和吉他现已混入“%1”。你仍在 %2 上听到吉他。</translation>
    </message>
    <message>
        <source>Turn it on to send to “%1”. Your own output stays as it is.</source>
        <translation>打开后即发送到“%1”。你自己的输出保持不变。</translation>
    </message>
    <message>
        <source>Starting…</source>
        <translation>正在启动…</translation>
    </message>
    <message>
        <source>Audio is off: start it to send to the call.</source>
        <translation>音频已关闭：启动音频才能发送到通话。</translation>
    </message>
    <message>
        <source>Use “%1”</source>
        <translation>使用“%1”</translation>
    </message>
    <message>
        <source>No virtual audio device found</source>
        <translation>未找到虚拟音频设备</translation>
    </message>
    <message>
        <source>Meeting Mode sends the sound through a virtual audio device, which the meeting app then uses as its microphone. This computer doesn&apos;t have one Fretvane knows. Fretvane can add one to the sound server.</source>
        <translation>会议模式通过虚拟音频设备发送声音，会议应用再把它当作麦克风。这台电脑上没有 Fretvane 认识的虚拟设备。Fretvane 可以在声音服务器上添加一个。</translation>
    </message>
    <message>
        <source>Creating…</source>
        <translation>正在创建…</translation>
    </message>
    <message>
        <source>Create Loopback Device</source>
        <translation>创建回环设备</translation>
    </message>
    <message>
        <source>Meeting Mode sends the sound through a virtual audio device, which the meeting app then uses as its microphone. This computer doesn&apos;t have one Fretvane knows, and the sound server isn&apos;t answering just now.</source>
        <translation>会议模式通过虚拟音频设备发送声音，会议应用再把它当作麦克风。这台电脑没有 Fretvane 认识的虚拟设备，而声音服务器此刻没有响应。</translation>
    </message>
    <message>
        <source>The sound server isn&apos;t answering; once it does, Fretvane can add them to it</source>
        <translation>声音服务器没有响应；等它响应后，Fretvane 就能把它们添加上去</translation>
    </message>
    <message>
        <source>Adds “%1” and “%2” to the sound server until it restarts</source>
        <translation>在声音服务器上添加“%1”和“%2”，直到服务器重启</translation>
    </message>
    <message>
        <source>Or in a terminal:</source>
        <translation>或在终端中：</translation>
    </message>
    <message>
        <source>It shows up here as soon as it is made; then turn Meeting Mode on.</source>
        <translation>创建后会立即显示在这里；然后打开会议模式。</translation>
    </message>
    <message>
        <source>Meeting Mode sends the sound through a virtual audio device, which the meeting app then uses as its microphone. This computer has no sound server (PipeWire or PulseAudio) for Fretvane to add one to; the ALSA loopback card serves as well.</source>
        <translation>会议模式通过虚拟音频设备发送声音，会议应用再把它当作麦克风。这台电脑没有可供 Fretvane 添加设备的声音服务器（PipeWire 或 PulseAudio）；ALSA 回环声卡同样可用。</translation>
    </message>
    <message>
        <source>In a terminal:</source>
        <translation>在终端中：</translation>
    </message>
    <message>
        <source>It shows up here as soon as it is loaded; then turn Meeting Mode on.</source>
        <translation>加载后会立即显示在这里；然后打开会议模式。</translation>
    </message>
    <message>
        <source>Or send to a virtual device you already have, if other apps can pick what it carries as a microphone:</source>
        <translation>或发送到你已有的虚拟设备，前提是其他应用能把它传送的声音选作麦克风：</translation>
    </message>
    <message>
        <source>In your meeting app, set the microphone to “%1”.</source>
        <translation>在会议应用中，将麦克风设为“%1”。</translation>
    </message>
    <message>
        <source>In your meeting app, set the microphone to the one that carries “%1”.</source>
        <translation>在会议应用中，将麦克风设为传送“%1”的那个设备。</translation>
    </message>
    <message>
        <source>Your voice is muted: only the guitar is sent. Click to unmute.</source>
        <translation>你的声音已静音：只发送吉他。点按以取消静音。</translation>
    </message>
    <message>
        <source>Mute your voice and keep sending the guitar</source>
        <translation>静音你的声音，继续发送吉他</translation>
    </message>
    <message>
        <source>Unmute your voice</source>
        <translation>取消静音你的声音</translation>
    </message>
    <message>
        <source>Mute your voice</source>
        <translation>静音你的声音</translation>
    </message>
    <message>
        <source>Copied</source>
        <translation>已拷贝</translation>
    </message>
    <message>
        <source>Copy Name</source>
        <translation>拷贝名称</translation>
    </message>
    <message>
        <source>Copies the device&apos;s name, to find it in the meeting app&apos;s microphone list</source>
        <translation>拷贝设备名称，以便在会议应用的麦克风列表中找到它</translation>
    </message>
    <message>
        <source>Wear headphones, so the call isn&apos;t picked up again by your microphone.</source>
        <translation>戴上耳机，以免麦克风再次收录通话声音。</translation>
    </message>
    <message>
        <source>Turn off the app&apos;s noise suppression, or it will take the guitar for noise: Original sound for musicians in Zoom, High fidelity music mode in Teams, Noise Suppression off in Discord.</source>
        <translation>关闭应用的降噪，否则它会把吉他当作噪音：Zoom 中的“音乐人原声”，Teams 中的“高保真音乐模式”，Discord 中关闭“噪音抑制”。</translation>
    </message>
    <message>
        <source>SEND TO</source>
        <translation>发送到</translation>
    </message>
    <message>
        <source>Send to</source>
        <translation>发送到</translation>
    </message>
    <message>
        <source>VOICE FROM</source>
        <translation>声音来源</translation>
    </message>
    <message>
        <source>Voice from</source>
        <translation>声音来源</translation>
    </message>
    <message>
        <source>No microphone found: only the guitar is sent.</source>
        <translation>未找到麦克风：只发送吉他。</translation>
    </message>
    <message>
        <source>VOICE</source>
        <translation>声音</translation>
    </message>
    <message>
        <source>GUITAR AND RIG</source>
        <translation>吉他与效果</translation>
    </message>
    <message>
        <source>TO THE CALL</source>
        <translation>发送到通话</translation>
    </message>
    <message>
        <source>Test Routing</source>
        <translation>测试路由</translation>
    </message>
    <message>
        <source>Plays two short notes into the call, and quietly to you. If the meeting app&apos;s microphone level moves, it is hearing Fretvane.</source>
        <translation>向通话中播放两个短音，你也会轻声听到。如果会议应用的麦克风电平有变化，说明它能听到 Fretvane。</translation>
    </message>
    <message>
        <source>The looper, backing track and metronome go to the call with the guitar. Computer audio doesn&apos;t, so nobody on the call hears themselves back.</source>
        <translation>循环器、伴奏和节拍器会随吉他一起发送到通话。电脑音频不会，因此通话中的人不会听到自己的回声。</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>拷贝</translation>
    </message>
    <message>
        <source>Meeting Mode</source>
        <translation>会议模式</translation>
    </message>
    <message>
        <source>Your voice and your guitar, as one microphone for Zoom, Teams, Discord or a call in the browser.</source>
        <translation>把你的声音和吉他合成一个麦克风，用于 Zoom、Teams、Discord 或浏览器中的通话。</translation>
    </message>
</context>
</TS>
