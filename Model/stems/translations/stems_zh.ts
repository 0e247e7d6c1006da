<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh">
<context>
    <name>Stem</name>
    <message>
        <source>Built-in (centre of the mix)</source>
        <translation>内置（混音中央）</translation>
    </message>
    <message>
        <source>Lead guitar (centre of the mix)</source>
        <translation>主音吉他（混音中央）</translation>
    </message>
    <message>
        <source>Vocals &amp; lead guitar</source>
        <translation>人声和主音吉他</translation>
    </message>
    <message>
        <source>Vocals</source>
        <translation>人声</translation>
    </message>
    <message>
        <source>Guitar</source>
        <translation>吉他</translation>
    </message>
    <message>
        <source>Bass</source>
        <translation>贝斯</translation>
    </message>
    <message>
        <source>Drums</source>
        <translation>鼓</translation>
    </message>
    <message>
        <source>Piano</source>
        <translation>钢琴</translation>
    </message>
    <message>
        <source>Everything else</source>
        <translation>其他所有</translation>
    </message>
</context>
<context>
    <name>AppModel</name>
    <message>
        <source>This track is mono, so there is no centre to find. A stem model can still split it.</source>
        <translation>此音轨是单声道，因此没有可提取的中央声部。音轨分离模型仍可拆分它。</translation>
    </message>
    <message>
        <source>Couldn't separate this track</source>
        <translation>无法分离此音轨</translation>
    </message>
</context>
<context>
    <name>ModelSeparator</name>
    <message>
        <source>The model takes no audio input.</source>
        <translation>该模型不接受音频输入。</translation>
    </message>
    <message>
        <source>The model&apos;s input isn&apos;t stereo audio of a fixed length.</source>
        <translation>该模型的输入不是固定长度的立体声音频。</translation>
    </message>
    <message>
        <source>The model gives no audio back.</source>
        <translation>该模型不输出音频。</translation>
    </message>
    <message>
        <source>The model gave nothing back.</source>
        <translation>该模型没有返回任何结果。</translation>
    </message>
    <message>
        <source>The model&apos;s output isn&apos;t the size of its input.</source>
        <translation>该模型的输出与其输入大小不符。</translation>
    </message>
    <message>
        <source>The model names a stem twice.</source>
        <translation>该模型两次使用了同一个分轨名称。</translation>
    </message>
    <message>
        <source>The model has no metadata.json.</source>
        <translation>该模型没有 metadata.json。</translation>
    </message>
    <message>
        <source>The model&apos;s metadata.json can&apos;t be read.</source>
        <translation>无法读取该模型的 metadata.json。</translation>
    </message>
    <message>
        <source>The model&apos;s chunks are too big.</source>
        <translation>该模型每次处理的片段过大。</translation>
    </message>
    <message>
        <source>The model gives too many stems.</source>
        <translation>该模型的分轨过多。</translation>
    </message>
    <message>
        <source>The model&apos;s sample rate isn&apos;t between 8,000 and 192,000 Hz.</source>
        <translation>该模型的采样率不在 8,000 到 192,000 Hz 之间。</translation>
    </message>
</context>
<context>
    <name>StemModelDownload</name>
    <message>
        <source>Couldn&apos;t reach the server the stem model comes from.</source>
        <translation>无法连接到提供音轨分离模型的服务器。</translation>
    </message>
    <message>
        <source>The stem model didn&apos;t download. Check the connection and try again.</source>
        <translation>音轨分离模型没有下载成功。请检查网络连接后重试。</translation>
    </message>
    <message>
        <source>The stem model that arrived isn&apos;t the one Fretvane&apos;s makers signed, so it was thrown away.</source>
        <translation>收到的音轨分离模型不是 Fretvane 开发者签名的那一个，已将其丢弃。</translation>
    </message>
    <message>
        <source>The stem model that arrived couldn&apos;t be unpacked.</source>
        <translation>收到的音轨分离模型无法解压。</translation>
    </message>
    <message>
        <source>The stem model couldn&apos;t be put in the models folder.</source>
        <translation>无法将音轨分离模型放入模型文件夹。</translation>
    </message>
</context>
</TS>
