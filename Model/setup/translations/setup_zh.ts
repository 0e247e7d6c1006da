<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh">
<context>
    <name>SetupGuideView</name>
    <message>
        <source>Let's get your guitar playing</source>
        <translation>让你的吉他响起来</translation>
    </message>
    <message>
        <source>Where is your guitar plugged in?</source>
        <translation>你的吉他插在哪里？</translation>
    </message>
    <message>
        <source>Where do you want to hear it?</source>
        <translation>你想从哪里听？</translation>
    </message>
    <message>
        <source>Sound check</source>
        <translation>试音</translation>
    </message>
    <message>
        <source>Step %1 of %2</source>
        <translation>第 %1 步，共 %2 步</translation>
    </message>
    <message>
        <source>Input %1</source>
        <translation>输入 %1</translation>
    </message>
    <message>
        <source>Audio isn't running yet.</source>
        <translation>音频尚未运行。</translation>
    </message>
    <message>
        <source>Heard you on %1. That's the one.</source>
        <translation>在 %1 上听到了你。就是它。</translation>
    </message>
    <message>
        <source>Listening on every input… Fretvane switches to the one your guitar is on.</source>
        <translation>正在监听所有输入… Fretvane 会自动切换到吉他所在的输入。</translation>
    </message>
    <message>
        <source>Built-in microphone: fine for a look around, not for a guitar</source>
        <translation>内置麦克风：适合随便看看，不适合吉他</translation>
    </message>
    <message numerus="yes">
        <source>%n inputs</source>
        <translation>
            <numerusform>%n 个输入</numerusform>
        </translation>
    </message>
    <message>
        <source>No guitar input</source>
        <translation>不使用吉他输入</translation>
    </message>
    <message>
        <source>Acoustic guitar, or no interface yet: play along with tracks, chords and lyrics</source>
        <translation>原声吉他，或还没有声卡：跟着伴奏、和弦和歌词弹奏</translation>
    </message>
    <message>
        <source>Bluetooth adds too much delay to play along with. Use wired headphones.</source>
        <translation>蓝牙延迟太大，无法跟着弹奏。请使用有线耳机。</translation>
    </message>
    <message>
        <source>The computer's microphone will pick up its speakers and howl. Use headphones.</source>
        <translation>电脑的麦克风会拾取扬声器的声音并产生啸叫。请使用耳机。</translation>
    </message>
    <message>
        <source>Same device as your guitar: the least delay</source>
        <translation>与吉他同一设备：延迟最小</translation>
    </message>
    <message>
        <source>The computer's own speakers or headphone socket</source>
        <translation>电脑自带的扬声器或耳机插孔</translation>
    </message>
    <message numerus="yes">
        <source>%n outputs</source>
        <translation>
            <numerusform>%n 个输出</numerusform>
        </translation>
    </message>
    <message>
        <source>You're set for playing along. Load a backing track or turn on computer audio, and it will come out here.</source>
        <translation>可以跟着弹奏了。载入伴奏或打开电脑音频，声音就会从这里出来。</translation>
    </message>
    <message>
        <source>Strum as hard as you ever will for a few seconds. You should hear the amp now.</source>
        <translation>用你最大的力度扫弦几秒钟。现在你应该能听到音箱的声音了。</translation>
    </message>
    <message>
        <source>Your interface is clipping before the sound reaches Fretvane. Turn its gain knob down a little, then strum again.</source>
        <translation>声卡在声音到达 Fretvane 之前就已削波。请把它的增益旋钮调低一点，然后再扫弦。</translation>
    </message>
    <message>
        <source>Set as high as it goes, but the guitar is still quiet. Turn up the gain knob on your interface and switch on Inst/Hi-Z, then strum again.</source>
        <translation>已调到最高，但吉他仍然太小声。请调高声卡的增益旋钮并打开 Inst/Hi-Z，然后再扫弦。</translation>
    </message>
    <message>
        <source>Level set (%1 dB). The meter should reach the marked zone when you strum hard.</source>
        <translation>电平已设置（%1 dB）。用力扫弦时，电平表应到达标记区域。</translation>
    </message>
    <message>
        <source>Waiting to hear you play…</source>
        <translation>等待你弹奏…</translation>
    </message>
    <message>
        <source>Heard you. Press Set Level for Me when you've played your loudest.</source>
        <translation>听到了。用最大力度弹过之后，请按“帮我设置电平”。</translation>
    </message>
    <message numerus="yes">
        <source>Heard a crackle, so the buffer was raised to %n samples. That adds a touch of delay and keeps the sound clean.</source>
        <translation>
            <numerusform>听到了爆音，缓冲已提高到 %n 个采样。这会稍微增加延迟，但能保持声音干净。</numerusform>
        </translation>
    </message>
    <message>
        <source>Fretvane listens for crackles while you play and fixes them by itself.</source>
        <translation>你弹奏时 Fretvane 会留意爆音，并自动修正。</translation>
    </message>
    <message>
        <source>Audio isn't running.</source>
        <translation>音频未运行。</translation>
    </message>
    <message>
        <source>from string to ear. Feels instant.</source>
        <translation>从琴弦到耳朵。感觉即时。</translation>
    </message>
    <message>
        <source>from string to ear. Fine for most playing.</source>
        <translation>从琴弦到耳朵。大多数演奏都没问题。</translation>
    </message>
    <message>
        <source>from string to ear. You may notice it; one interface for both guitar and headphones is fastest.</source>
        <translation>从琴弦到耳朵。你可能会察觉到；吉他和耳机用同一个声卡最快。</translation>
    </message>
    <message>
        <source>Skip Setup</source>
        <translation>跳过设置</translation>
    </message>
    <message>
        <source>Use the devices Fretvane picks. You can run this guide again from the Rig menu.</source>
        <translation>使用 Fretvane 选择的设备。你可以从“效果链”菜单再次运行本向导。</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>返回</translation>
    </message>
    <message>
        <source>Get Started</source>
        <translation>开始</translation>
    </message>
    <message>
        <source>Start Playing</source>
        <translation>开始弹奏</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>继续</translation>
    </message>
    <message>
        <source>Three quick steps and you'll hear your guitar through the amp. Before you start:</source>
        <translation>只需三步，你就能通过音箱听到吉他。开始之前：</translation>
    </message>
    <message>
        <source>Plug your guitar into your audio interface</source>
        <translation>把吉他插入声卡</translation>
    </message>
    <message>
        <source>If the input has an Inst or Hi-Z switch, turn it on.</source>
        <translation>如果输入有 Inst 或 Hi-Z 开关，请打开它。</translation>
    </message>
    <message>
        <source>Plug wired headphones or speakers into the interface</source>
        <translation>把有线耳机或音箱插入声卡</translation>
    </message>
    <message>
        <source>Bluetooth headphones add a delay that makes playing impossible.</source>
        <translation>蓝牙耳机会带来延迟，让人无法弹奏。</translation>
    </message>
    <message>
        <source>Turn off Direct Monitor on the interface</source>
        <translation>关闭声卡上的直接监听</translation>
    </message>
    <message>
        <source>Otherwise you hear the plain guitar mixed in with the amp.</source>
        <translation>否则你会听到原始吉他声混在音箱声里。</translation>
    </message>
    <message>
        <source>Fretvane listens to the input you choose</source>
        <translation>Fretvane 只监听你选择的输入</translation>
    </message>
    <message>
        <source>That's how Fretvane hears your guitar. Nothing is recorded or sent anywhere.</source>
        <translation>Fretvane 就是这样听到你的吉他的。不会录音，也不会发送到任何地方。</translation>
    </message>
    <message>
        <source>No interface yet? You can still look around using the computer's microphone.</source>
        <translation>还没有声卡？你仍然可以用电脑的麦克风随便看看。</translation>
    </message>
    <message>
        <source>Fretvane won't listen to anything. Backing tracks, computer audio, the metronome, chords and lyrics all still work, and you can add a guitar input later in Settings.</source>
        <translation>Fretvane 不会监听任何输入。伴奏、电脑音频、节拍器、和弦和歌词都照常可用，之后也可以在设置中添加吉他输入。</translation>
    </message>
    <message>
        <source>Now play a few notes. You won't hear anything yet.</source>
        <translation>现在弹几个音。你暂时还听不到声音。</translation>
    </message>
    <message>
        <source>Use this input for the guitar</source>
        <translation>用这个输入接吉他</translation>
    </message>
    <message>
        <source>Outputs</source>
        <translation>输出</translation>
    </message>
    <message>
        <source>LEVEL</source>
        <translation>电平</translation>
    </message>
    <message>
        <source>Set Level for Me</source>
        <translation>帮我设置电平</translation>
    </message>
    <message>
        <source>Adjusts Fretvane's input gain to suit how hard you just played</source>
        <translation>根据你刚才的弹奏力度调整 Fretvane 的输入增益</translation>
    </message>
    <message>
        <source>DELAY</source>
        <translation>延迟</translation>
    </message>
    <message>
        <source>Hearing a plain guitar on top of the amp? Turn off Direct Monitor on your interface.</source>
        <translation>在音箱声之上还听到原始吉他声？请关闭声卡上的直接监听。</translation>
    </message>
    <message>
        <source>Setup Guide</source>
        <translation>设置向导</translation>
    </message>
</context>
</TS>
