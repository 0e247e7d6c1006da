<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh">
<context>
    <name>LK</name>
    <message>
        <source>Input</source>
        <translation>输入</translation>
    </message>
    <message>
        <source>Master</source>
        <translation>总音量</translation>
    </message>
    <message>
        <source>Gate</source>
        <translation>噪声门</translation>
    </message>
    <message>
        <source>Threshold</source>
        <translation>阈值</translation>
    </message>
    <message>
        <source>Release</source>
        <translation>释放</translation>
    </message>
    <message>
        <source>Wah</source>
        <translation>哇音</translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>模式</translation>
    </message>
    <message>
        <source>Pedal</source>
        <translation>踏板</translation>
    </message>
    <message>
        <source>Sens</source>
        <translation>灵敏度</translation>
    </message>
    <message>
        <source>Reso</source>
        <translation>共振</translation>
    </message>
    <message>
        <source>Compressor</source>
        <translation>压缩</translation>
    </message>
    <message>
        <source>Sustain</source>
        <translation>延音</translation>
    </message>
    <message>
        <source>Attack</source>
        <translation>起音</translation>
    </message>
    <message>
        <source>Level</source>
        <translation>电平</translation>
    </message>
    <message>
        <source>Blend</source>
        <translation>混合</translation>
    </message>
    <message>
        <source>Overdrive</source>
        <translation>过载</translation>
    </message>
    <message>
        <source>Drive</source>
        <translation>驱动</translation>
    </message>
    <message>
        <source>Tone</source>
        <translation>音色</translation>
    </message>
    <message>
        <source>Distortion</source>
        <translation>失真</translation>
    </message>
    <message>
        <source>Gain</source>
        <translation>增益</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>滤波</translation>
    </message>
    <message>
        <source>Fuzz</source>
        <translation>法兹</translation>
    </message>
    <message>
        <source>Amp</source>
        <translation>放大器</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>通道</translation>
    </message>
    <message>
        <source>Bass</source>
        <translation>低音</translation>
    </message>
    <message>
        <source>Middle</source>
        <translation>中音</translation>
    </message>
    <message>
        <source>Treble</source>
        <translation>高音</translation>
    </message>
    <message>
        <source>Presence</source>
        <translation>临场感</translation>
    </message>
    <message>
        <source>Cabinet</source>
        <translation>箱体</translation>
    </message>
    <message>
        <source>Speaker</source>
        <translation>扬声器</translation>
    </message>
    <message>
        <source>Mic</source>
        <translation>话筒</translation>
    </message>
    <message>
        <source>Low Cut</source>
        <translation>低切</translation>
    </message>
    <message>
        <source>High Cut</source>
        <translation>高切</translation>
    </message>
    <message>
        <source>EQ</source>
        <translation>均衡器</translation>
    </message>
    <message>
        <source>Modulation</source>
        <translation>调制</translation>
    </message>
    <message>
        <source>Rate</source>
        <translation>速率</translation>
    </message>
    <message>
        <source>Depth</source>
        <translation>深度</translation>
    </message>
    <message>
        <source>Mix</source>
        <translation>混合比</translation>
    </message>
    <message>
        <source>Regen</source>
        <translation>回授</translation>
    </message>
    <message>
        <source>Delay</source>
        <translation>延迟</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>Repeats</source>
        <translation>重复</translation>
    </message>
    <message>
        <source>Reverb</source>
        <translation>混响</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>类型</translation>
    </message>
    <message>
        <source>Decay</source>
        <translation>衰减</translation>
    </message>
    <message>
        <source>Pre-Delay</source>
        <translation>预延迟</translation>
    </message>
    <message>
        <source>Stomp Order</source>
        <translation>单块顺序</translation>
    </message>
    <message>
        <source>Effects Order</source>
        <translation>效果顺序</translation>
    </message>
    <message>
        <source>Loop</source>
        <translation>循环</translation>
    </message>
    <message>
        <source>Track</source>
        <translation>伴奏</translation>
    </message>
    <message>
        <source>Tuner Mute</source>
        <translation>调音时静音</translation>
    </message>
    <message>
        <source>Boost</source>
        <translation>提升</translation>
    </message>
    <message>
        <source>Octave</source>
        <translation>八度</translation>
    </message>
    <message>
        <source>Sub</source>
        <translation>低八度</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>高八度</translation>
    </message>
    <message>
        <source>Dry</source>
        <translation>干声</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>自动</translation>
    </message>
    <message>
        <source>Clean</source>
        <translation>清音</translation>
    </message>
    <message>
        <source>Crunch</source>
        <translation>轻失真</translation>
    </message>
    <message>
        <source>Factory</source>
        <translation>出厂</translation>
    </message>
    <message>
        <source>Heavy</source>
        <translation>重失真</translation>
    </message>
    <message>
        <source>My Presets</source>
        <translation>我的预设</translation>
    </message>
    <message>
        <source>No amp</source>
        <translation>无放大器</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>关</translation>
    </message>
    <message>
        <source>Untitled</source>
        <translation>未命名</translation>
    </message>
    <message>
        <source>Lead</source>
        <translation>独奏</translation>
    </message>
    <message>
        <source>Tweed</source>
        <translation>斜纹</translation>
    </message>
    <message>
        <source>Chime</source>
        <translation>清脆</translation>
    </message>
    <message>
        <source>Metal</source>
        <translation>金属</translation>
    </message>
    <message>
        <source>Jazz</source>
        <translation>爵士</translation>
    </message>
    <message>
        <source>Stack</source>
        <translation>堆叠</translation>
    </message>
    <message>
        <source>Smooth</source>
        <translation>顺滑</translation>
    </message>
    <message>
        <source>1×12 Open</source>
        <translation>1×12 开放式</translation>
    </message>
    <message>
        <source>2×12 Open</source>
        <translation>2×12 开放式</translation>
    </message>
    <message>
        <source>4×12 Closed</source>
        <translation>4×12 封闭式</translation>
    </message>
    <message>
        <source>User IR</source>
        <translation>用户 IR</translation>
    </message>
    <message>
        <source>1×10 Small</source>
        <translation>1×10 小型</translation>
    </message>
    <message>
        <source>4×10 Open</source>
        <translation>4×10 开放式</translation>
    </message>
    <message>
        <source>2×12 Closed</source>
        <translation>2×12 封闭式</translation>
    </message>
    <message>
        <source>1×15 Bass</source>
        <translation>1×15 低音</translation>
    </message>
    <message>
        <source>Chorus</source>
        <translation>合唱</translation>
    </message>
    <message>
        <source>Flanger</source>
        <translation>镶边</translation>
    </message>
    <message>
        <source>Phaser</source>
        <translation>相位</translation>
    </message>
    <message>
        <source>Tremolo</source>
        <translation>颤音</translation>
    </message>
    <message>
        <source>Vibrato</source>
        <translation>揉音</translation>
    </message>
    <message>
        <source>Rotary</source>
        <translation>旋转音箱</translation>
    </message>
    <message>
        <source>Vibe</source>
        <translation>律动</translation>
    </message>
    <message>
        <source>Digital</source>
        <translation>数字</translation>
    </message>
    <message>
        <source>Analog</source>
        <translation>模拟</translation>
    </message>
    <message>
        <source>Ping-Pong</source>
        <translation>乒乓</translation>
    </message>
    <message>
        <source>Tape</source>
        <translation>磁带</translation>
    </message>
    <message>
        <source>Dual</source>
        <translation>双重</translation>
    </message>
    <message>
        <source>Room</source>
        <translation>房间</translation>
    </message>
    <message>
        <source>Hall</source>
        <translation>大厅</translation>
    </message>
    <message>
        <source>Plate</source>
        <translation>板式</translation>
    </message>
    <message>
        <source>Spring</source>
        <translation>弹簧</translation>
    </message>
    <message>
        <source>Cathedral</source>
        <translation>教堂</translation>
    </message>
    <message>
        <source>major</source>
        <translation>大三和弦</translation>
    </message>
    <message>
        <source>minor</source>
        <translation>小三和弦</translation>
    </message>
    <message>
        <source>power chord</source>
        <translation>强力和弦</translation>
    </message>
    <message>
        <source>diminished</source>
        <translation>减三和弦</translation>
    </message>
    <message>
        <source>augmented</source>
        <translation>增三和弦</translation>
    </message>
    <message>
        <source>suspended 2nd</source>
        <translation>挂二和弦</translation>
    </message>
    <message>
        <source>suspended 4th</source>
        <translation>挂四和弦</translation>
    </message>
    <message>
        <source>major 6th</source>
        <translation>大六和弦</translation>
    </message>
    <message>
        <source>minor 6th</source>
        <translation>小六和弦</translation>
    </message>
    <message>
        <source>6th add 9</source>
        <translation>六加九和弦</translation>
    </message>
    <message>
        <source>minor 6th add 9</source>
        <translation>小六加九和弦</translation>
    </message>
    <message>
        <source>add 9</source>
        <translation>加九和弦</translation>
    </message>
    <message>
        <source>minor add 9</source>
        <translation>小加九和弦</translation>
    </message>
    <message>
        <source>add 11</source>
        <translation>加十一和弦</translation>
    </message>
    <message>
        <source>dominant 7th</source>
        <translation>属七和弦</translation>
    </message>
    <message>
        <source>major 7th</source>
        <translation>大七和弦</translation>
    </message>
    <message>
        <source>minor 7th</source>
        <translation>小七和弦</translation>
    </message>
    <message>
        <source>minor major 7th</source>
        <translation>小大七和弦</translation>
    </message>
    <message>
        <source>diminished 7th</source>
        <translation>减七和弦</translation>
    </message>
    <message>
        <source>half-diminished</source>
        <translation>半减七和弦</translation>
    </message>
    <message>
        <source>7th suspended 4th</source>
        <translation>七挂四和弦</translation>
    </message>
    <message>
        <source>7th suspended 2nd</source>
        <translation>七挂二和弦</translation>
    </message>
    <message>
        <source>dominant 9th</source>
        <translation>属九和弦</translation>
    </message>
    <message>
        <source>major 9th</source>
        <translation>大九和弦</translation>
    </message>
    <message>
        <source>minor 9th</source>
        <translation>小九和弦</translation>
    </message>
    <message>
        <source>9th suspended 4th</source>
        <translation>九挂四和弦</translation>
    </message>
    <message>
        <source>dominant 11th</source>
        <translation>属十一和弦</translation>
    </message>
    <message>
        <source>minor 11th</source>
        <translation>小十一和弦</translation>
    </message>
    <message>
        <source>dominant 13th</source>
        <translation>属十三和弦</translation>
    </message>
    <message>
        <source>major 13th</source>
        <translation>大十三和弦</translation>
    </message>
    <message>
        <source>minor 13th</source>
        <translation>小十三和弦</translation>
    </message>
    <message>
        <source>7th flat 5</source>
        <translation>七降五和弦</translation>
    </message>
    <message>
        <source>7th sharp 5</source>
        <translation>七升五和弦</translation>
    </message>
    <message>
        <source>7th flat 9</source>
        <translation>七降九和弦</translation>
    </message>
    <message>
        <source>7th sharp 9</source>
        <translation>七升九和弦</translation>
    </message>
    <message>
        <source>7th sharp 11</source>
        <translation>七升十一和弦</translation>
    </message>
    <message>
        <source>7th flat 13</source>
        <translation>七降十三和弦</translation>
    </message>
    <message>
        <source>major 7th sharp 5</source>
        <translation>大七升五和弦</translation>
    </message>
    <message>
        <source>major 7th sharp 11</source>
        <translation>大七升十一和弦</translation>
    </message>
    <message>
        <source>minor 7th flat 9</source>
        <translation>小七降九和弦</translation>
    </message>
    <message>
        <source>altered dominant</source>
        <translation>变化属和弦</translation>
    </message>
    <message>
        <source>Triads</source>
        <translation>三和弦</translation>
    </message>
    <message>
        <source>Sixths &amp; adds</source>
        <translation>六和弦与加音</translation>
    </message>
    <message>
        <source>Sevenths</source>
        <translation>七和弦</translation>
    </message>
    <message>
        <source>Extended</source>
        <translation>扩展和弦</translation>
    </message>
    <message>
        <source>Altered</source>
        <translation>变化和弦</translation>
    </message>
    <message>
        <source>Verse (section)</source>
        <translation>主歌</translation>
    </message>
    <message>
        <source>Chorus (section)</source>
        <translation>副歌</translation>
    </message>
    <message>
        <source>Pre-Chorus (section)</source>
        <translation>导歌</translation>
    </message>
    <message>
        <source>Bridge (section)</source>
        <translation>桥段</translation>
    </message>
    <message>
        <source>Intro (section)</source>
        <translation>前奏</translation>
    </message>
    <message>
        <source>Outro (section)</source>
        <translation>尾奏</translation>
    </message>
    <message>
        <source>Interlude (section)</source>
        <translation>间奏</translation>
    </message>
    <message>
        <source>Solo (section)</source>
        <translation>独奏段</translation>
    </message>
    <message>
        <source>Standard</source>
        <translation>标准</translation>
    </message>
    <message>
        <source>Drop D</source>
        <translation>降 D</translation>
    </message>
    <message>
        <source>Half Step Down</source>
        <translation>降半音</translation>
    </message>
    <message>
        <source>Whole Step Down</source>
        <translation>降全音</translation>
    </message>
    <message>
        <source>Drop C</source>
        <translation>降 C</translation>
    </message>
    <message>
        <source>Double Drop D</source>
        <translation>双降 D</translation>
    </message>
    <message>
        <source>DADGAD</source>
        <translation>DADGAD</translation>
    </message>
    <message>
        <source>Open D</source>
        <translation>开放 D</translation>
    </message>
    <message>
        <source>Open E</source>
        <translation>开放 E</translation>
    </message>
    <message>
        <source>Open G</source>
        <translation>开放 G</translation>
    </message>
    <message>
        <source>Open A</source>
        <translation>开放 A</translation>
    </message>
    <message>
        <source>Open C</source>
        <translation>开放 C</translation>
    </message>
    <message>
        <source>Baritone (B Standard)</source>
        <translation>上低音（B 标准）</translation>
    </message>
    <message>
        <source>7-String</source>
        <translation>七弦</translation>
    </message>
    <message>
        <source>5-String</source>
        <translation>五弦</translation>
    </message>
    <message>
        <source>5-String, High C</source>
        <translation>五弦（高音 C）</translation>
    </message>
    <message>
        <source>6-String</source>
        <translation>六弦</translation>
    </message>
    <message>
        <source>Low G</source>
        <translation>低音 G</translation>
    </message>
    <message>
        <source>D Tuning</source>
        <translation>D 调弦</translation>
    </message>
    <message>
        <source>Baritone</source>
        <translation>上低音</translation>
    </message>
    <message>
        <source>Chromatic</source>
        <translation>半音阶</translation>
    </message>
    <message>
        <source>Any note</source>
        <translation>任意音</translation>
    </message>
    <message>
        <source>Guitar</source>
        <translation>吉他</translation>
    </message>
    <message>
        <source>Ukulele</source>
        <translation>尤克里里</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>%1 %2 over %3</source>
        <translation>%1 %2，低音 %3</translation>
    </message>
    <message>
        <source>Couldn't create the audio engine</source>
        <translation>无法创建音频引擎</translation>
    </message>
    <message>
        <source>Start audio before recording.</source>
        <translation>请先启动音频再录音。</translation>
    </message>
    <message>
        <source>Turn on computer audio before capturing.</source>
        <translation>请先打开电脑音频再捕获。</translation>
    </message>
    <message>
        <source>Fretvane changes language the next time it opens.</source>
        <translation>Fretvane 将在下次打开时切换语言。</translation>
    </message>
    <message>
        <source>The output device is not connected.</source>
        <translation>输出设备未连接。</translation>
    </message>
    <message>
        <source>The input device is not connected.</source>
        <translation>输入设备未连接。</translation>
    </message>
    <message>
        <source>The virtual audio device for Meeting Mode is not connected.</source>
        <translation>会议模式所用的虚拟音频设备未连接。</translation>
    </message>
    <message>
        <source>This device doesn't provide 32-bit float audio.</source>
        <translation>此设备不提供 32 位浮点音频。</translation>
    </message>
    <message>
        <source>Meeting Mode needs a virtual device of its own: the rig's output is already going to that one.</source>
        <translation>会议模式需要一个专用的虚拟设备：效果器的输出已经发往该设备。</translation>
    </message>
    <message>
        <source>That input channel doesn't exist on %1.</source>
        <translation>%1 上没有该输入通道。</translation>
    </message>
    <message>
        <source>That output channel doesn't exist on %1.</source>
        <translation>%1 上没有该输出通道。</translation>
    </message>
    <message>
        <source>Couldn't combine %1 and %2.</source>
        <translation>无法组合 %1 和 %2。</translation>
    </message>
    <message>
        <source>Couldn't reach %1 for Meeting Mode.</source>
        <translation>无法连接到用于会议模式的 %1。</translation>
    </message>
    <message>
        <source>Couldn't combine %1 (%2).</source>
        <translation>无法组合 %1（%2）。</translation>
    </message>
    <message>
        <source>Couldn't start the audio device (%1).</source>
        <translation>无法启动音频设备（%1）。</translation>
    </message>
    <message>
        <source>Couldn't attach to the audio device (%1).</source>
        <translation>无法连接到音频设备（%1）。</translation>
    </message>
    <message>
        <source>Couldn't listen to %1 (%2).</source>
        <translation>无法收听 %1（%2）。</translation>
    </message>
    <message>
        <source>Song</source>
        <translation>歌曲</translation>
    </message>
    <message>
        <source>Rig</source>
        <translation>效果链</translation>
    </message>
    <message>
        <source>Chords</source>
        <translation>和弦</translation>
    </message>
    <message>
        <source>Transport</source>
        <translation>播放控制</translation>
    </message>
    <message>
        <source>Fretvane</source>
        <translation>Fretvane</translation>
    </message>
    <message>
        <source>Check for Updates…</source>
        <translation>检查更新…</translation>
    </message>
    <message>
        <source>Settings…</source>
        <translation>设置…</translation>
    </message>
    <message>
        <source>Quit Fretvane</source>
        <translation>退出 Fretvane</translation>
    </message>
    <message>
        <source>New Empty Song…</source>
        <translation>新建空白歌曲…</translation>
    </message>
    <message>
        <source>Save as New Song…</source>
        <translation>另存为新歌曲…</translation>
    </message>
    <message>
        <source>Rename…</source>
        <translation>重命名…</translation>
    </message>
    <message>
        <source>Close Song</source>
        <translation>关闭歌曲</translation>
    </message>
    <message>
        <source>Setup Guide…</source>
        <translation>设置向导…</translation>
    </message>
    <message>
        <source>Meeting Mode…</source>
        <translation>会议模式…</translation>
    </message>
    <message>
        <source>Previous Preset</source>
        <translation>上一个预设</translation>
    </message>
    <message>
        <source>Next Preset</source>
        <translation>下一个预设</translation>
    </message>
    <message>
        <source>Save Preset</source>
        <translation>保存预设</translation>
    </message>
    <message>
        <source>Install a Preset or IR Pack…</source>
        <translation>安装预设包或 IR 包…</translation>
    </message>
    <message>
        <source>Save My Presets as a Pack…</source>
        <translation>将我的预设保存为包…</translation>
    </message>
    <message>
        <source>Show Packs in the File Manager</source>
        <translation>在文件管理器中显示包</translation>
    </message>
    <message>
        <source>Add Chord…</source>
        <translation>添加和弦…</translation>
    </message>
    <message>
        <source>Sheet Library…</source>
        <translation>乐谱库…</translation>
    </message>
    <message>
        <source>Open Sheet File…</source>
        <translation>打开乐谱文件…</translation>
    </message>
    <message>
        <source>Export Sheet…</source>
        <translation>导出乐谱…</translation>
    </message>
    <message>
        <source>Previous Chord</source>
        <translation>上一个和弦</translation>
    </message>
    <message>
        <source>Next Chord</source>
        <translation>下一个和弦</translation>
    </message>
    <message>
        <source>Looper Rec / Play / Dub</source>
        <translation>循环器 录制 / 播放 / 叠录</translation>
    </message>
    <message>
        <source>Looper Stop</source>
        <translation>循环器停止</translation>
    </message>
    <message>
        <source>Looper Undo / Redo</source>
        <translation>循环器 撤销 / 重做</translation>
    </message>
    <message>
        <source>Looper Clear</source>
        <translation>清除循环器</translation>
    </message>
    <message>
        <source>Backing Tracks…</source>
        <translation>伴奏音轨…</translation>
    </message>
    <message>
        <source>Browse for a Backing Track…</source>
        <translation>浏览伴奏音轨…</translation>
    </message>
    <message>
        <source>Play / Pause Backing Track</source>
        <translation>播放 / 暂停伴奏音轨</translation>
    </message>
    <message>
        <source>Slower</source>
        <translation>放慢</translation>
    </message>
    <message>
        <source>Faster</source>
        <translation>加快</translation>
    </message>
    <message>
        <source>Play Whole Track</source>
        <translation>播放整首音轨</translation>
    </message>
    <message>
        <source>Trim the Backing Track…</source>
        <translation>修剪伴奏音轨…</translation>
    </message>
    <message>
        <source>Track Tools…</source>
        <translation>音轨工具…</translation>
    </message>
    <message>
        <source>Key Up a Semitone</source>
        <translation>升高半音</translation>
    </message>
    <message>
        <source>Key Down a Semitone</source>
        <translation>降低半音</translation>
    </message>
    <message>
        <source>Original Key</source>
        <translation>原调</translation>
    </message>
    <message>
        <source>Find the Chords in the Backing Track…</source>
        <translation>识别伴奏音轨中的和弦…</translation>
    </message>
    <message>
        <source>Show Recordings in the File Manager</source>
        <translation>在文件管理器中显示录音</translation>
    </message>
    <message>
        <source>Stop Audio</source>
        <translation>停止音频</translation>
    </message>
    <message>
        <source>Start Audio</source>
        <translation>启动音频</translation>
    </message>
    <message>
        <source>Hide Tuner</source>
        <translation>隐藏调音器</translation>
    </message>
    <message>
        <source>Show Tuner</source>
        <translation>显示调音器</translation>
    </message>
    <message>
        <source>Hide Chords</source>
        <translation>隐藏和弦</translation>
    </message>
    <message>
        <source>Show Chords</source>
        <translation>显示和弦</translation>
    </message>
    <message>
        <source>Show the Tone</source>
        <translation>显示音色</translation>
    </message>
    <message>
        <source>Show the Song</source>
        <translation>显示歌曲</translation>
    </message>
    <message>
        <source>Stop Lyrics Auto-Scroll</source>
        <translation>停止歌词自动滚动</translation>
    </message>
    <message>
        <source>Start Lyrics Auto-Scroll</source>
        <translation>开始歌词自动滚动</translation>
    </message>
    <message>
        <source>Exit Performance Mode</source>
        <translation>退出演出模式</translation>
    </message>
    <message>
        <source>Performance Mode</source>
        <translation>演出模式</translation>
    </message>
    <message>
        <source>Stop Chord Progression</source>
        <translation>停止和弦进行</translation>
    </message>
    <message>
        <source>Play Chord Progression</source>
        <translation>播放和弦进行</translation>
    </message>
    <message>
        <source>Mark Section End</source>
        <translation>标记段落结尾</translation>
    </message>
    <message>
        <source>Mark Section Start</source>
        <translation>标记段落开头</translation>
    </message>
    <message>
        <source>Bring Back Vocals and Lead</source>
        <translation>恢复人声和主奏</translation>
    </message>
    <message>
        <source>Take Out Vocals and Lead</source>
        <translation>去除人声和主奏</translation>
    </message>
    <message>
        <source>Turn Off Computer Audio</source>
        <translation>关闭电脑音频</translation>
    </message>
    <message>
        <source>Play Along with Computer Audio</source>
        <translation>跟随电脑音频演奏</translation>
    </message>
    <message>
        <source>Stop Capturing</source>
        <translation>停止捕获</translation>
    </message>
    <message>
        <source>Capture Computer Audio as Backing Track</source>
        <translation>将电脑音频捕获为伴奏音轨</translation>
    </message>
    <message>
        <source>Stop Recording</source>
        <translation>停止录音</translation>
    </message>
    <message>
        <source>Start Recording</source>
        <translation>开始录音</translation>
    </message>
    <message>
        <source>About Fretvane</source>
        <translation>关于 Fretvane</translation>
    </message>
    <message numerus="yes">
        <source>%1 cents</source>
        <translation>
            <numerusform>%1 音分</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n semitones low</source>
        <translation>
            <numerusform>低 %n 个半音</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n semitones high</source>
        <translation>
            <numerusform>高 %n 个半音</numerusform>
        </translation>
    </message>
    <message>
        <source>In tune</source>
        <translation>已调准</translation>
    </message>
    <message>
        <source>Tune up to %1</source>
        <translation>调高到 %1</translation>
    </message>
    <message>
        <source>Tune down to %1</source>
        <translation>调低到 %1</translation>
    </message>
    <message>
        <source>Tune up</source>
        <translation>调高</translation>
    </message>
    <message>
        <source>Tune down</source>
        <translation>调低</translation>
    </message>
    <message>
        <source>Play a single note</source>
        <translation>弹奏一个单音</translation>
    </message>
    <message>
        <source>Play a single string</source>
        <translation>弹奏一根弦</translation>
    </message>
    <message>
        <source>Listening with %1. Hold the instrument close and keep the room quiet.</source>
        <translation>正在用 %1 收听。请把乐器靠近，并保持房间安静。</translation>
    </message>
    <message>
        <source>Use the Guitar Input</source>
        <translation>使用吉他输入</translation>
    </message>
    <message>
        <source>Listening to your guitar input</source>
        <translation>正在收听你的吉他输入</translation>
    </message>
    <message>
        <source>Use the Microphone</source>
        <translation>使用麦克风</translation>
    </message>
    <message>
        <source>Tune an instrument that isn&apos;t plugged in, such as an acoustic guitar or a ukulele</source>
        <translation>为没有接线的乐器调音，例如原声吉他或尤克里里</translation>
    </message>
    <message>
        <source>Audio is off, so the tuner can&apos;t hear your guitar.</source>
        <translation>音频已关闭，调音器听不到你的吉他。</translation>
    </message>
    <message>
        <source>This computer has no microphone or guitar input to listen with.</source>
        <translation>这台电脑没有可用来收听的麦克风或吉他输入。</translation>
    </message>
    <message>
        <source>Fretvane needs microphone access to hear your instrument.</source>
        <translation>Fretvane 需要麦克风权限才能听到你的乐器。</translation>
    </message>
    <message>
        <source>Open Settings</source>
        <translation>打开设置</translation>
    </message>
    <message>
        <source>Use the arrows to set each string&apos;s note. It&apos;s kept as this instrument&apos;s custom tuning.</source>
        <translation>用箭头设置每根弦的音。它会保存为此乐器的自定义调弦。</translation>
    </message>
    <message>
        <source>Follows whichever string you play. Click a string to tune to that one only.</source>
        <translation>跟随你弹奏的任意一根弦。点击一根弦，只为它调音。</translation>
    </message>
    <message>
        <source>Tuning to %1 only. Click it again to follow whichever string you play.</source>
        <translation>只为 %1 调音。再次点击，跟随你弹奏的任意一根弦。</translation>
    </message>
    <message>
        <source>the microphone</source>
        <translation>麦克风</translation>
    </message>
    <message>
        <source>TUNER</source>
        <translation>调音器</translation>
    </message>
    <message>
        <source>Mute output</source>
        <translation>静音输出</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Microphone level</source>
        <translation>麦克风电平</translation>
    </message>
    <message>
        <source>Browse this instrument&apos;s tunings. To make your own, use the pencil beside the strings.</source>
        <translation>浏览此乐器的调弦。要自己设定，请使用琴弦旁边的铅笔。</translation>
    </message>
    <message>
        <source>Tuning: %1</source>
        <translation>调弦：%1</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation>%1，%2</translation>
    </message>
    <message>
        <source>Raise</source>
        <translation>升高</translation>
    </message>
    <message>
        <source>Lower</source>
        <translation>降低</translation>
    </message>
    <message>
        <source>%1 string %2 a semitone</source>
        <translation>将第 %2 弦%1一个半音</translation>
    </message>
    <message>
        <source>String %1, %2</source>
        <translation>第 %1 弦，%2</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>Set each string&apos;s note yourself</source>
        <translation>自己设置每根弦的音</translation>
    </message>
    <message>
        <source>Done setting strings</source>
        <translation>完成弦的设置</translation>
    </message>
    <message>
        <source>Set each string&apos;s note</source>
        <translation>设置每根弦的音</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>自定义</translation>
    </message>
    <message>
        <source>INPUT</source>
        <translation>输入</translation>
    </message>
    <message>
        <source>OUTPUT</source>
        <translation>输出</translation>
    </message>
    <message>
        <source>CLIP</source>
        <translation>削波</translation>
    </message>
    <message>
        <source>L   R</source>
        <translation>左   右</translation>
    </message>
    <message>
        <source>Lights when the input is close to full scale. Lower the gain on your interface.</source>
        <translation>输入接近满幅时亮起。请调低音频接口上的增益。</translation>
    </message>
    <message>
        <source>STOMPS</source>
        <translation>单块效果</translation>
    </message>
    <message>
        <source>AMP &amp; CAB</source>
        <translation>音箱头与箱体</translation>
    </message>
    <message>
        <source>EFFECTS</source>
        <translation>效果器</translation>
    </message>
    <message>
        <source>drag a pedal to reorder</source>
        <translation>拖动踏板可调整顺序</translation>
    </message>
    <message>
        <source>Add Pedal</source>
        <translation>添加踏板</translation>
    </message>
    <message>
        <source>Put another pedal on the board. A pedal&apos;s footswitch takes it off again.</source>
        <translation>在踏板板上再添加一个踏板。踏板的脚踏开关可以再次将它移除。</translation>
    </message>
    <message>
        <source>Noise Gate</source>
        <translation>噪声门</translation>
    </message>
    <message>
        <source>Equalizer</source>
        <translation>均衡器</translation>
    </message>
    <message>
        <source>Thresh</source>
        <translation>阈值</translation>
    </message>
    <message>
        <source>Heel–Toe</source>
        <translation>脚跟–脚尖</translation>
    </message>
    <message>
        <source>Bright</source>
        <translation>明亮</translation>
    </message>
    <message>
        <source>Oct Down</source>
        <translation>降八度</translation>
    </message>
    <message>
        <source>Oct Up</source>
        <translation>升八度</translation>
    </message>
    <message>
        <source>Pre-Dly</source>
        <translation>预延迟</translation>
    </message>
    <message>
        <source>LVL</source>
        <translation>电平</translation>
    </message>
    <message>
        <source>Shape</source>
        <translation>形状</translation>
    </message>
    <message>
        <source>No IR loaded</source>
        <translation>未载入 IR</translation>
    </message>
    <message>
        <source>No impulse response loaded</source>
        <translation>未载入脉冲响应</translation>
    </message>
    <message>
        <source>Choose a File…</source>
        <translation>选择文件…</translation>
    </message>
    <message>
        <source>Install an IR Pack…</source>
        <translation>安装 IR 包…</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Fretvane</source>
        <translation>Fretvane</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>About Fretvane</source>
        <translation>关于 Fretvane</translation>
    </message>
    <message>
        <source>Quit Fretvane</source>
        <translation>退出 Fretvane</translation>
    </message>
</context>
<context>
    <name>ContentView</name>
    <message>
        <source>My Preset</source>
        <translation>我的预设</translation>
    </message>
    <message>
        <source>My %1</source>
        <translation>我的 %1</translation>
    </message>
    <message>
        <source>Rename Song</source>
        <translation>重命名歌曲</translation>
    </message>
    <message>
        <source>New Song</source>
        <translation>新建歌曲</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>重命名</translation>
    </message>
    <message>
        <source>Create</source>
        <translation>创建</translation>
    </message>
    <message>
        <source>Starts with the current sound and no chords, lyrics or track.</source>
        <translation>以当前音色开始，不含和弦、歌词或音轨。</translation>
    </message>
    <message>
        <source>Keeps the rig, chords, progression, lyrics and backing track that are here now.</source>
        <translation>保留当前的效果链、和弦、和弦进行、歌词和伴奏音轨。</translation>
    </message>
    <message>
        <source>The song keeps everything else as it is.</source>
        <translation>歌曲的其他内容保持不变。</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Save Preset</source>
        <translation>保存预设</translation>
    </message>
    <message>
        <source>Preset name</source>
        <translation>预设名称</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Saves the current pedals, amp, cab and effects. Input gain and master volume aren't included.</source>
        <translation>保存当前的踏板、音箱头、箱体和效果。不包括输入增益和主音量。</translation>
    </message>
    <message>
        <source>Song name</source>
        <translation>歌曲名称</translation>
    </message>
</context>
<context>
    <name>TonePage</name>
    <message>
        <source>TONE</source>
        <translation>音色</translation>
    </message>
    <message>
        <source>Edit the Rig</source>
        <translation>编辑效果链</translation>
    </message>
    <message>
        <source>Every pedal, the amp and the cabinet, to build a sound of your own</source>
        <translation>用所有踏板、放大器和箱体打造你自己的声音</translation>
    </message>
    <message>
        <source>Presets</source>
        <translation>预设</translation>
    </message>
    <message>
        <source>Back to the presets and the main knobs</source>
        <translation>返回预设和主要旋钮</translation>
    </message>
    <message>
        <source>All Pedals</source>
        <translation>全部踏板</translation>
    </message>
    <message>
        <source>Show every pedal, switched on or not</source>
        <translation>显示所有踏板，无论是否开启</translation>
    </message>
    <message>
        <source>Only Pedals in Use</source>
        <translation>仅使用中的踏板</translation>
    </message>
    <message>
        <source>Show only the pedals that are switched on. The others are under Add Pedal.</source>
        <translation>只显示已开启的踏板。其他踏板在“添加踏板”中。</translation>
    </message>
    <message>
        <source>edited</source>
        <translation>已修改</translation>
    </message>
    <message>
        <source>Kept with “%1”</source>
        <translation>随“%1”保存</translation>
    </message>
    <message>
        <source>Changes to the tone, chords, progression, lyrics and track are saved into this song as you make them</source>
        <translation>对音色、和弦、和弦进行、歌词和音轨的更改会随时保存到这首歌中</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Save the changes into the preset “%1” (Ctrl+S)</source>
        <translation>将更改保存到预设“%1”（Ctrl+S）</translation>
    </message>
    <message>
        <source>Save as a Preset…</source>
        <translation>存为预设…</translation>
    </message>
    <message>
        <source>Keep this tone as a preset of your own, to use in other songs</source>
        <translation>将此音色存为你自己的预设，以便在其他歌曲中使用</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>还原</translation>
    </message>
    <message>
        <source>Discard the changes and go back to the factory settings of “%1”.</source>
        <translation>放弃更改，恢复“%1”的出厂设置。</translation>
    </message>
    <message>
        <source>Discard the changes and go back to “%1” as it came in its pack.</source>
        <translation>放弃更改，恢复到“%1”在包中的原样。</translation>
    </message>
    <message>
        <source>Discard the changes and go back to “%1” as it was last saved.</source>
        <translation>放弃更改，恢复到上次保存的“%1”。</translation>
    </message>
    <message>
        <source>The amp is switched off in this sound. Turn it on in Edit the Rig.</source>
        <translation>此音色中放大器已关闭。可在“编辑效果链”中打开。</translation>
    </message>
    <message>
        <source>Reverb</source>
        <translation>混响</translation>
    </message>
    <message>
        <source>How much reverb. All the way down switches it off.</source>
        <translation>混响的量。调到最低即关闭。</translation>
    </message>
</context>
<context>
    <name>AppModel</name>
    <message>
        <source>There are too few chords on the sheet to find them in the track. Play the track and tap along instead.</source>
        <translation>乐谱上的和弦太少，无法在音轨中找到它们。请播放音轨并跟着点按。</translation>
    </message>
    <message>
        <source>Listening found nothing to add to the lines you have lined up.</source>
        <translation>聆听后没有找到可以添加到已对齐各行的内容。</translation>
    </message>
    <message>
        <source>The chords heard in the track don't follow the sheet's closely enough to line them up. Play the track and tap along instead.</source>
        <translation>音轨中听到的和弦与乐谱的和弦不够吻合，无法对齐。请播放音轨并跟着点按。</translation>
    </message>
    <message>
        <source>IR file not found: %1</source>
        <translation>找不到脉冲响应文件：%1</translation>
    </message>
    <message>
        <source>Couldn't read %1</source>
        <translation>无法读取 %1</translation>
    </message>
    <message>
        <source>Choose a speaker cabinet impulse response (WAV or AIFF)</source>
        <translation>选择音箱柜脉冲响应（WAV 或 AIFF）</translation>
    </message>
    <message>
        <source>Audio files</source>
        <translation>音频文件</translation>
    </message>
    <message>
        <source>All files</source>
        <translation>所有文件</translation>
    </message>
    <message>
        <source>Input</source>
        <translation>输入</translation>
    </message>
    <message>
        <source>Output</source>
        <translation>输出</translation>
    </message>
    <message>
        <source>No audio output device found.</source>
        <translation>未找到音频输出设备。</translation>
    </message>
    <message>
        <source>Audio device disconnected. Reconnect it, or pick another in Settings.</source>
        <translation>音频设备已断开。请重新连接，或在设置中选择其他设备。</translation>
    </message>
    <message>
        <source>Couldn't reach computer audio</source>
        <translation>无法获取电脑音频</translation>
    </message>
    <message>
        <source>The virtual audio device was disconnected, so Meeting Mode is off.</source>
        <translation>虚拟音频设备已断开，会议模式已关闭。</translation>
    </message>
    <message>
        <source>Choose a preset or IR pack: a .vanepack or .zip file, or a folder of impulse responses</source>
        <translation>选择预设或 IR 包：.vanepack 或 .zip 文件，或一个脉冲响应文件夹</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>安装</translation>
    </message>
    <message>
        <source>Packs</source>
        <translation>包</translation>
    </message>
    <message>
        <source>Installed “%1”: %2 and %3</source>
        <translation>已安装“%1”：%2和 %3</translation>
    </message>
    <message numerus="yes">
        <source>Installed “%1”: %n impulse responses, in the cabinet's IR menu</source>
        <translation>
            <numerusform>已安装“%1”：%n 个脉冲响应，位于音箱柜的 IR 菜单中</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 is too big to be a pack</source>
        <translation>%1 太大，不能作为包</translation>
    </message>
    <message>
        <source>%1 has no presets or impulse responses in it</source>
        <translation>%1 中没有预设或脉冲响应</translation>
    </message>
    <message>
        <source>Couldn't read %1 as a pack</source>
        <translation>无法将 %1 作为包读取</translation>
    </message>
    <message>
        <source>Saves your presets and their impulse responses as one file that Fretvane on another computer can install.</source>
        <translation>将你的预设及其脉冲响应保存为一个文件，可在另一台电脑上的 Fretvane 中安装。</translation>
    </message>
    <message>
        <source>My Presets</source>
        <translation>我的预设</translation>
    </message>
    <message>
        <source>Couldn't save %1</source>
        <translation>无法保存 %1</translation>
    </message>
    <message>
        <source>%1 is too big to be a song sheet</source>
        <translation>%1 太大，不能作为歌曲谱</translation>
    </message>
    <message>
        <source>%1 isn't a text file</source>
        <translation>%1 不是文本文件</translation>
    </message>
    <message>
        <source>%1 is from a version of Guitar Pro that Fretvane can't read</source>
        <translation>%1 来自 Fretvane 无法读取的 Guitar Pro 版本</translation>
    </message>
    <message>
        <source>%1 isn't a Guitar Pro file Fretvane can read</source>
        <translation>%1 不是 Fretvane 能读取的 Guitar Pro 文件</translation>
    </message>
    <message>
        <source>Couldn't open %1</source>
        <translation>无法打开 %1</translation>
    </message>
    <message>
        <source>Choose a song sheet: a ChordPro file, a chord sheet or tab saved as text, or a Guitar Pro file</source>
        <translation>选择歌曲谱：ChordPro 文件、保存为文本的和弦谱或六线谱，或 Guitar Pro 文件</translation>
    </message>
    <message>
        <source>Song sheets</source>
        <translation>歌曲谱</translation>
    </message>
    <message>
        <source>%1 has nothing in it</source>
        <translation>%1 中没有内容</translation>
    </message>
    <message>
        <source>“%1” has no guitar, bass or other fretted part to show</source>
        <translation>“%1”中没有可显示的吉他、贝斯或其他有品乐器声部</translation>
    </message>
    <message>
        <source>Which part of “%1”?</source>
        <translation>显示“%1”的哪个声部？</translation>
    </message>
    <message>
        <source>A Guitar Pro file holds a part for each instrument. The sheet shows one; open the file again for another.</source>
        <translation>Guitar Pro 文件为每件乐器保存一个声部。谱面只显示其中一个；要看其他声部，请再次打开该文件。</translation>
    </message>
    <message>
        <source>Track %1</source>
        <translation>音轨 %1</translation>
    </message>
    <message numerus="yes">
        <source>%1. %2 (%n strings)</source>
        <translation>
            <numerusform>%1. %2（%n 弦）</numerusform>
        </translation>
    </message>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>Replace the sheet with “%1”?</source>
        <translation>用“%1”替换谱面？</translation>
    </message>
    <message>
        <source>The sheet on screen isn't kept in a song or a file.</source>
        <translation>屏幕上的谱面未保存在歌曲或文件中。</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>替换</translation>
    </message>
    <message>
        <source>“%1” already has a sheet</source>
        <translation>“%1”已有谱面</translation>
    </message>
    <message>
        <source>Replace it with “%1”, or close the song and open “%1” on its own? Closing the song keeps it as it is.</source>
        <translation>用“%1”替换它，还是关闭歌曲并单独打开“%1”？关闭歌曲会保留其原样。</translation>
    </message>
    <message>
        <source>Close Song and Open</source>
        <translation>关闭歌曲并打开</translation>
    </message>
    <message>
        <source>Replace Sheet</source>
        <translation>替换谱面</translation>
    </message>
    <message>
        <source>Song Sheet</source>
        <translation>歌曲谱</translation>
    </message>
    <message>
        <source>Saves the sheet as a ChordPro file. In your sheets folder it shows up in the sheet library.</source>
        <translation>将谱面保存为 ChordPro 文件。保存在谱面文件夹中时，它会出现在谱面库里。</translation>
    </message>
    <message>
        <source>ChordPro files</source>
        <translation>ChordPro 文件</translation>
    </message>
    <message>
        <source>Choose the folder where you keep song sheets: ChordPro files, chord sheets and tabs</source>
        <translation>选择存放歌曲谱的文件夹：ChordPro 文件、和弦谱和六线谱</translation>
    </message>
    <message>
        <source>Use This Folder</source>
        <translation>使用此文件夹</translation>
    </message>
    <message numerus="yes">
        <source>Saved %n presets as “%1”</source>
        <translation>
            <numerusform>已将 %n 个预设保存为“%1”</numerusform>
        </translation>
    </message>
    <message>
        <source>Remove the pack “%1”?</source>
        <translation>移除包“%1”？</translation>
    </message>
    <message>
        <source>Its presets and impulse responses go with it. Songs and presets of your own that use one of its impulse responses will say the file is missing.</source>
        <translation>其中的预设和脉冲响应将一并移除。使用其脉冲响应的你自己的歌曲和预设会提示文件缺失。</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>移除</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message numerus="yes">
        <source>%n presets</source>
        <translation>
            <numerusform>%n 个预设</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n impulse responses</source>
        <translation>
            <numerusform>%n 个脉冲响应</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>PresetStore</name>
    <message>
        <source>Your presets couldn't be read. The file was kept as “%1”.</source>
        <translation>无法读取你的预设。该文件已保留为“%1”。</translation>
    </message>
    <message>
        <source>Your presets in “%1” couldn't be read.</source>
        <translation>无法读取“%1”中的预设。</translation>
    </message>
    <message>
        <source>Couldn't save your presets: %1</source>
        <translation>无法保存你的预设：%1</translation>
    </message>
</context>
<context>
    <name>SongStore</name>
    <message>
        <source>Your songs couldn't be read. The file was kept as “%1”.</source>
        <translation>无法读取你的歌曲。该文件已保留为“%1”。</translation>
    </message>
    <message>
        <source>Your songs in “%1” couldn't be read.</source>
        <translation>无法读取“%1”中的歌曲。</translation>
    </message>
    <message>
        <source>Couldn't save your songs: %1</source>
        <translation>无法保存你的歌曲：%1</translation>
    </message>
</context>
<context>
    <name>fv::Footswitch</name>
    <message>
        <source>Turn on</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>Turn off</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>On</source>
        <translation>开</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>关</translation>
    </message>
</context>
<context>
    <name>HeaderBar</name>
    <message>
        <source>Turn Audio On</source>
        <translation>打开音频</translation>
    </message>
    <message>
        <source>Audio is off: nothing plays and Fretvane isn't listening. Click to start it (Ctrl+R).</source>
        <translation>音频已关闭：没有声音，Fretvane 也没有在听。点按以启动（Ctrl+R）。</translation>
    </message>
    <message>
        <source>Fretvane can't hear your guitar</source>
        <translation>Fretvane 听不到你的吉他</translation>
    </message>
    <message>
        <source>Fretvane can't hear your guitar. Playing along with tracks still works.</source>
        <translation>Fretvane 听不到你的吉他。跟着音轨弹奏仍然可以。</translation>
    </message>
    <message>
        <source>The sound is breaking up</source>
        <translation>声音断断续续</translation>
    </message>
    <message>
        <source>The audio dropped out because the buffer is too small. Click to raise it in Settings.</source>
        <translation>缓冲区太小，音频中断了。点按以在设置中调大。</translation>
    </message>
    <message>
        <source>Fretvane needs microphone access to hear your guitar</source>
        <translation>Fretvane 需要麦克风权限才能听到你的吉他</translation>
    </message>
    <message>
        <source>Open Settings</source>
        <translation>打开设置</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>重试</translation>
    </message>
    <message>
        <source>Delete “%1”</source>
        <translation>删除“%1”</translation>
    </message>
    <message>
        <source>Remove “%1”…</source>
        <translation>移除“%1”…</translation>
    </message>
    <message>
        <source>Reset to Factory Settings</source>
        <translation>恢复出厂设置</translation>
    </message>
    <message>
        <source>Reset to Saved Settings</source>
        <translation>恢复已保存的设置</translation>
    </message>
    <message>
        <source>Song</source>
        <translation>歌曲</translation>
    </message>
    <message>
        <source>Tone</source>
        <translation>音色</translation>
    </message>
    <message>
        <source>The song: its lyrics, chords and tabs (Ctrl+J)</source>
        <translation>歌曲：歌词、和弦与六线谱（Ctrl+J）</translation>
    </message>
    <message>
        <source>The tone: your guitar's sound (Ctrl+J)</source>
        <translation>音色：你的吉他声音（Ctrl+J）</translation>
    </message>
    <message>
        <source>No Song</source>
        <translation>无歌曲</translation>
    </message>
    <message>
        <source>Changes to the tone, chords, progression, lyrics and track are saved into this song as you make them</source>
        <translation>对音色、和弦、和弦进行、歌词和音轨的更改会随时保存到这首歌曲中</translation>
    </message>
    <message>
        <source>Songs keep a tone, chords, progression, lyrics and backing track together. Save what's here as a song, or open one.</source>
        <translation>歌曲把音色、和弦、和弦进行、歌词和伴奏音轨保存在一起。把当前内容存为歌曲，或打开一首。</translation>
    </message>
    <message>
        <source>No songs yet</source>
        <translation>还没有歌曲</translation>
    </message>
    <message>
        <source>New Empty Song…</source>
        <translation>新建空白歌曲…</translation>
    </message>
    <message>
        <source>Save as New Song…</source>
        <translation>另存为新歌曲…</translation>
    </message>
    <message>
        <source>Rename…</source>
        <translation>重命名…</translation>
    </message>
    <message>
        <source>Close Song</source>
        <translation>关闭歌曲</translation>
    </message>
    <message>
        <source>Meeting Mode</source>
        <translation>会议模式</translation>
    </message>
    <message>
        <source>Meeting Mode is on: your voice and guitar are going to the call (Meta+Ctrl+M)</source>
        <translation>会议模式已开启：你的声音和吉他正在传入通话（Meta+Ctrl+M）</translation>
    </message>
    <message>
        <source>Controlled from </source>
        <translation>控制来自 </translation>
    </message>
    <message>
        <source>Chords</source>
        <translation>和弦</translation>
    </message>
    <message>
        <source>Tuner</source>
        <translation>调音器</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Chords (Ctrl+K)</source>
        <translation>和弦（Ctrl+K）</translation>
    </message>
    <message>
        <source>Tuner (Ctrl+T)</source>
        <translation>调音器（Ctrl+T）</translation>
    </message>
    <message>
        <source>Settings (Ctrl+,)</source>
        <translation>设置（Ctrl+,）</translation>
    </message>
    <message>
        <source>Click to dismiss</source>
        <translation>点按以关闭</translation>
    </message>
    <message>
        <source>Previous preset (Ctrl+←)</source>
        <translation>上一个预设（Ctrl+←）</translation>
    </message>
    <message>
        <source>Next preset (Ctrl+→)</source>
        <translation>下一个预设（Ctrl+→）</translation>
    </message>
    <message>
        <source>Untitled</source>
        <translation>未命名</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Save As…</source>
        <translation>另存为…</translation>
    </message>
    <message>
        <source>Packs</source>
        <translation>扩展包</translation>
    </message>
    <message>
        <source>Install a Pack…</source>
        <translation>安装扩展包…</translation>
    </message>
    <message>
        <source>Save My Presets as a Pack…</source>
        <translation>将我的预设存为扩展包…</translation>
    </message>
    <message>
        <source>Show Packs in File Manager</source>
        <translation>在文件管理器中显示扩展包</translation>
    </message>
</context>
<context>
    <name>fv::MIDILearnable</name>
    <message>
        <source>MIDI: CC %1</source>
        <translation>MIDI：CC %1</translation>
    </message>
    <message>
        <source>Learn MIDI Control</source>
        <translation>学习 MIDI 控制</translation>
    </message>
    <message>
        <source>Re-learn MIDI Control</source>
        <translation>重新学习 MIDI 控制</translation>
    </message>
    <message>
        <source>Forget MIDI Control</source>
        <translation>忘记 MIDI 控制</translation>
    </message>
</context>
<context>
    <name>fv::MIDILearnBanner</name>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Move a knob, fader or pedal on your MIDI controller to control “%1”</source>
        <translation>在 MIDI 控制器上转动旋钮、推子或踏板，以控制“%1”</translation>
    </message>
</context>
<context>
    <name>AmpHead</name>
    <message>
        <source>Amp channel</source>
        <translation>音箱通道</translation>
    </message>
    <message>
        <source>Amp on / bypass</source>
        <translation>音箱开启 / 旁通</translation>
    </message>
    <message>
        <source>BYPASS</source>
        <translation>旁通</translation>
    </message>
    <message>
        <source>ON</source>
        <translation>开</translation>
    </message>
</context>
<context>
    <name>Cabinet</name>
    <message>
        <source>CAB OFF</source>
        <translation>箱体关</translation>
    </message>
    <message>
        <source>CAB ON</source>
        <translation>箱体开</translation>
    </message>
    <message>
        <source>Choose a File…</source>
        <translation>选择文件…</translation>
    </message>
    <message>
        <source>Install an IR Pack…</source>
        <translation>安装 IR 包…</translation>
    </message>
    <message>
        <source>Load IR</source>
        <translation>载入 IR</translation>
    </message>
    <message>
        <source>Mic Pos</source>
        <translation>话筒位置</translation>
    </message>
    <message>
        <source>Load a cabinet impulse response: a WAV or AIFF file, or one from an installed pack</source>
        <translation>加载箱体脉冲响应：WAV 或 AIFF 文件，或已安装音色包中的一个</translation>
    </message>
    <message>
        <source>No IR loaded</source>
        <translation>未加载 IR</translation>
    </message>
    <message>
        <source>No impulse response loaded</source>
        <translation>未加载脉冲响应</translation>
    </message>
</context>
<context>
    <name>PedalView</name>
    <message>
        <source>CLOSED</source>
        <translation>闭合</translation>
    </message>
    <message>
        <source>OPEN</source>
        <translation>开启</translation>
    </message>
    <message>
        <source>Drag the pedal anywhere to change the order</source>
        <translation>将踏板拖到任意位置即可调整顺序</translation>
    </message>
</context>
<context>
    <name>Updater</name>
    <message>
        <source>The update that arrived isn&apos;t a Fretvane this copy can trust, so it was thrown away.</source>
        <translation>收到的更新不是此副本可以信任的 Fretvane，已将其丢弃。</translation>
    </message>
    <message>
        <source>Couldn&apos;t reach the update server.</source>
        <translation>无法连接到更新服务器。</translation>
    </message>
    <message>
        <source>The update didn&apos;t download. It will be tried again later.</source>
        <translation>更新未能下载，稍后会再试。</translation>
    </message>
    <message>
        <source>The update that arrived isn&apos;t the one Fretvane&apos;s makers signed, so it was thrown away.</source>
        <translation>收到的更新不是 Fretvane 开发者签名的那一个，已将其丢弃。</translation>
    </message>
    <message>
        <source>The update couldn&apos;t be unpacked.</source>
        <translation>无法解压更新。</translation>
    </message>
    <message>
        <source>Fretvane can&apos;t update itself from where it is. Install it with “./dev install” in its source folder, or download the new version.</source>
        <translation>Fretvane 无法在当前位置自行更新。请在它的源代码文件夹中运行 “./dev install” 来安装，或下载新版本。</translation>
    </message>
</context>
<context>
    <name>AudioSettings</name>
    <message>
        <source>No guitar input</source>
        <translation>未使用吉他输入</translation>
    </message>
    <message>
        <source>No guitar input found</source>
        <translation>未找到吉他输入</translation>
    </message>
    <message>
        <source>No microphone access</source>
        <translation>无法使用麦克风</translation>
    </message>
    <message>
        <source>Output 1 (mono)</source>
        <translation>输出 1（单声道）</translation>
    </message>
    <message>
        <source>Outputs %1–%2</source>
        <translation>输出 %1–%2</translation>
    </message>
    <message numerus="yes">
        <source>%n samples (%1 ms)</source>
        <translation>
            <numerusform>%n 个采样（%1 ms）</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 kHz</source>
        <translation>%1 kHz</translation>
    </message>
    <message>
        <source>DSP %1%</source>
        <translation>DSP %1%</translation>
    </message>
    <message numerus="yes">
        <source>DSP %1% · %n dropouts</source>
        <translation>
            <numerusform>DSP %1% · %n 次断音</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 · play-along only → %2</source>
        <translation>%1 · 仅伴奏 → %2</translation>
    </message>
    <message>
        <source>In %1</source>
        <translation>输入 %1</translation>
    </message>
    <message>
        <source>Bluetooth adds 150 ms or more of delay, which is too much to play along with. Use wired headphones on your interface.</source>
        <translation>蓝牙会带来 150 毫秒或更长的延迟，跟着演奏太慢了。请在声卡上使用有线耳机。</translation>
    </message>
    <message>
        <source>The built-in mic and speakers will feed back. Use headphones.</source>
        <translation>内置麦克风和扬声器会产生啸叫。请使用耳机。</translation>
    </message>
    <message>
        <source>Input and output are different devices, so they're joined with drift correction. Using one interface for both gives the lowest latency.</source>
        <translation>输入和输出是不同的设备，因此通过漂移校正连接在一起。输入和输出使用同一个声卡，延迟最低。</translation>
    </message>
    <message>
        <source>CC %1</source>
        <translation>CC %1</translation>
    </message>
    <message>
        <source>None connected</source>
        <translation>未连接</translation>
    </message>
    <message>
        <source>No phones</source>
        <translation>没有已连接的手机</translation>
    </message>
    <message>
        <source>Wrong codes tried: %1. If they weren&apos;t yours, make a new code.</source>
        <translation>已有 %1 次错误的配对码尝试。如果不是你，请生成新的配对码。</translation>
    </message>
    <message>
        <source>On: your voice and guitar are going to the call</source>
        <translation>已开启：你的声音和吉他正在送入通话</translation>
    </message>
    <message>
        <source>Play guitar in a call</source>
        <translation>在通话中弹吉他</translation>
    </message>
</context>
<context>
    <name>AudioSettingsView</name>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>音频</translation>
    </message>
    <message>
        <source>Start or stop audio (Ctrl+R)</source>
        <translation>启动或停止音频（Ctrl+R）</translation>
    </message>
    <message>
        <source>Route</source>
        <translation>路由</translation>
    </message>
    <message>
        <source>Share of each audio buffer spent processing. Dropouts mean the buffer was too small; raise it below.</source>
        <translation>处理每个音频缓冲区所用时间的比例。出现断音说明缓冲区太小，请在下方调大。</translation>
    </message>
    <message>
        <source>Processing</source>
        <translation>处理</translation>
    </message>
    <message>
        <source>Input — where your guitar comes in</source>
        <translation>输入 — 吉他从这里接入</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>设备</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>通道</translation>
    </message>
    <message>
        <source>Output — headphones or monitors</source>
        <translation>输出 — 耳机或监听音箱</translation>
    </message>
    <message>
        <source>Channels</source>
        <translation>通道</translation>
    </message>
    <message>
        <source>Latency</source>
        <translation>延迟</translation>
    </message>
    <message>
        <source>Buffer size</source>
        <translation>缓冲区大小</translation>
    </message>
    <message>
        <source>Sample rate</source>
        <translation>采样率</translation>
    </message>
    <message>
        <source>Round-trip latency</source>
        <translation>往返延迟</translation>
    </message>
    <message>
        <source>Running</source>
        <translation>运行中</translation>
    </message>
    <message>
        <source>Audio is off</source>
        <translation>音频已关闭</translation>
    </message>
    <message>
        <source>Stop Audio</source>
        <translation>停止音频</translation>
    </message>
    <message>
        <source>Start Audio</source>
        <translation>启动音频</translation>
    </message>
    <message>
        <source>No guitar input (play along only)</source>
        <translation>不使用吉他输入（仅伴奏）</translation>
    </message>
    <message>
        <source>Device setting</source>
        <translation>设备设置</translation>
    </message>
    <message>
        <source>iPhone Remote</source>
        <translation>iPhone 遥控</translation>
    </message>
    <message>
        <source>Allow VaneRemote on this network</source>
        <translation>允许此网络上的 VaneRemote</translation>
    </message>
    <message>
        <source>Pairing code</source>
        <translation>配对码</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>已连接</translation>
    </message>
    <message>
        <source>Meeting Mode</source>
        <translation>会议模式</translation>
    </message>
    <message>
        <source>Open…</source>
        <translation>打开…</translation>
    </message>
    <message>
        <source>Your voice and your guitar, as one microphone for Zoom, Teams, Discord or a call in the browser.</source>
        <translation>把你的声音和吉他合成一个麦克风，用于 Zoom、Teams、Discord 或浏览器中的通话。</translation>
    </message>
    <message>
        <source>MIDI</source>
        <translation>MIDI</translation>
    </message>
    <message>
        <source>Controllers</source>
        <translation>控制器</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>移除</translation>
    </message>
    <message>
        <source>Right-click any knob, switch or looper button and choose Learn MIDI Control. Program Change messages pick presets in menu order.</source>
        <translation>右键点击任意旋钮、开关或循环器按钮，选择“学习 MIDI 控制”。程序变更消息按菜单顺序选择预设。</translation>
    </message>
    <message>
        <source>Reset MIDI Mappings</source>
        <translation>重置 MIDI 映射</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>语言</translation>
    </message>
    <message>
        <source>Same as this computer</source>
        <translation>与本机相同</translation>
    </message>
    <message>
        <source>Fretvane changes language the next time it opens.</source>
        <translation>Fretvane 将在下次打开时切换语言。</translation>
    </message>
    <message>
        <source>Advanced</source>
        <translation>高级</translation>
    </message>
    <message>
        <source>Show the advanced features</source>
        <translation>显示高级功能</translation>
    </message>
    <message>
        <source>Preset and IR packs, cabinet impulse responses of your own and the cabinet's microphone, MIDI control, reordering pedals, recording a DI track, and the tab editor's technique buttons.</source>
        <translation>预设和 IR 包、自己的箱体脉冲响应和箱体麦克风、MIDI 控制、调整踏板顺序、录制 DI 音轨，以及六线谱编辑器的技巧按钮。</translation>
    </message>
    <message>
        <source>Refresh Devices</source>
        <translation>刷新设备</translation>
    </message>
    <message>
        <source>Setup Guide…</source>
        <translation>设置向导…</translation>
    </message>
    <message>
        <source>Walk through choosing your guitar's input, where to listen, and the level</source>
        <translation>一步步选择吉他的输入、监听的位置和电平</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完成</translation>
    </message>
</context>
<context>
    <name>SettingsStore</name>
    <message>
        <source>Your settings couldn&apos;t be read. The file was kept as “%1”.</source>
        <translation>无法读取你的设置。该文件已保留为“%1”。</translation>
    </message>
    <message>
        <source>Your settings in “%1” couldn&apos;t be read.</source>
        <translation>无法读取“%1”中的设置。</translation>
    </message>
    <message>
        <source>Couldn&apos;t save your settings in “%1”.</source>
        <translation>无法将设置保存到“%1”。</translation>
    </message>
</context>
</TS>
