<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh">
<context>
    <name>MIDI</name>
    <message>
        <source>Looper · Rec/Play/Dub</source>
        <translation>循环器 · 录制/播放/叠录</translation>
    </message>
    <message>
        <source>Looper · Stop</source>
        <translation>循环器 · 停止</translation>
    </message>
    <message>
        <source>Looper · Undo</source>
        <translation>循环器 · 撤销</translation>
    </message>
    <message>
        <source>Looper · Clear</source>
        <translation>循环器 · 清除</translation>
    </message>
    <message>
        <source>Backing Track · Play/Pause</source>
        <translation>伴奏音轨 · 播放/暂停</translation>
    </message>
    <message>
        <source>Backing Track · Mark Section (A–B)</source>
        <translation>伴奏音轨 · 标记段落（A–B）</translation>
    </message>
    <message>
        <source>Chord Progression · Play/Stop</source>
        <translation>和弦进行 · 播放/停止</translation>
    </message>
    <message>
        <source>Lyrics · Auto-Scroll</source>
        <translation>歌词 · 自动滚动</translation>
    </message>
    <message>
        <source>Next Preset</source>
        <translation>下一个预设</translation>
    </message>
    <message>
        <source>Previous Preset</source>
        <translation>上一个预设</translation>
    </message>
    <message>
        <source>Tuner</source>
        <translation>调音器</translation>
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
        <source>Noise Gate</source>
        <translation>噪声门</translation>
    </message>
    <message>
        <source>Wah</source>
        <translation>哇音</translation>
    </message>
    <message>
        <source>Compressor</source>
        <translation>压缩</translation>
    </message>
    <message>
        <source>Overdrive</source>
        <translation>过载</translation>
    </message>
    <message>
        <source>Distortion</source>
        <translation>失真</translation>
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
        <source>Cabinet</source>
        <translation>箱体</translation>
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
        <source>Delay</source>
        <translation>延迟</translation>
    </message>
    <message>
        <source>Reverb</source>
        <translation>混响</translation>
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
        <source>Looper</source>
        <translation>循环器</translation>
    </message>
    <message>
        <source>Backing Track</source>
        <translation>伴奏音轨</translation>
    </message>
    <message>
        <source>%1 on/off</source>
        <translation>%1 开/关</translation>
    </message>
    <message>
        <source>%1 · %2</source>
        <translation>%1 · %2</translation>
    </message>
</context>
</TS>
