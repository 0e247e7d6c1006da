<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh">
<context>
    <name>LK</name>
    <message>
        <source>There is no track to trim.</source>
        <translation>没有可修剪的音轨。</translation>
    </message>
    <message>
        <source>This is the trim “%1” has now.</source>
        <translation>这就是“%1”现在的修剪。</translation>
    </message>
    <message>
        <source>The whole file is played. Drag a handle to trim it.</source>
        <translation>播放整个文件。拖动把手来修剪。</translation>
    </message>
    <message>
        <source>This keeps %1% of what sounds in the track, so it is a different piece of it. It will be saved as a new track, and “%2” stays as it is.</source>
        <translation>这会保留音轨中发声部分的 %1%，因此是其中不同的一段。它将另存为新音轨，“%2”保持不变。</translation>
    </message>
    <message>
        <source>This keeps %1% of what sounds in the track, so it is a different piece of it. “%2” itself will be trimmed: give it a name that still fits.</source>
        <translation>这会保留音轨中发声部分的 %1%，因此是其中不同的一段。“%2”本身会被修剪：请给它一个仍然合适的名称。</translation>
    </message>
    <message>
        <source>A small trim, saved as a new track because you asked for one. “%1” stays as it is.</source>
        <translation>小幅修剪，按你的要求另存为新音轨。“%1”保持不变。</translation>
    </message>
    <message>
        <source>A small trim. “%1” stays the same track, under the same name, for every song that uses it.</source>
        <translation>小幅修剪。对所有使用它的歌曲，“%1”仍是同一音轨、同一名称。</translation>
    </message>
    <message>
        <source>Save as a New Track</source>
        <translation>另存为新音轨</translation>
    </message>
    <message>
        <source>Save Trim</source>
        <translation>保存修剪</translation>
    </message>
    <message>
        <source>Still from “%1” by %2</source>
        <translation>仍来自 %2 的“%1”</translation>
    </message>
    <message>
        <source>Still from “%1”</source>
        <translation>仍来自“%1”</translation>
    </message>
    <message>
        <source>“%1” will go on with the new track. Other songs that use “%2” keep it.</source>
        <translation>“%1”将改用新音轨。其他使用“%2”的歌曲保持不变。</translation>
    </message>
    <message>
        <source>“%1” will keep only the %2 between the handles. The other %3 is deleted from the file and can't be brought back.</source>
        <translation>“%1”将只保留把手之间的 %2。其余 %3 将从文件中删除，无法恢复。</translation>
    </message>
    <message>
        <source>Trim “%1”</source>
        <translation>修剪“%1”</translation>
    </message>
    <message>
        <source>Starts at %1</source>
        <translation>开始于 %1</translation>
    </message>
    <message>
        <source>Ends at %1</source>
        <translation>结束于 %1</translation>
    </message>
    <message>
        <source>Keeps %1 of %2</source>
        <translation>保留 %2 中的 %1</translation>
    </message>
    <message>
        <source>Couldn't save the trim: %1</source>
        <translation>无法保存修剪：%1</translation>
    </message>
    <message>
        <source>Trim</source>
        <translation>修剪</translation>
    </message>
    <message>
        <source>The whole file. The frame is what the waveform above shows: drag it to move along.</source>
        <translation>整个文件。框内是上方波形显示的部分：拖动它来移动。</translation>
    </message>
</context>
<context>
    <name>TrackTrimView</name>
    <message>
        <source>Reading the track…</source>
        <translation>正在读取音轨…</translation>
    </message>
    <message>
        <source>Zoom in on where it starts</source>
        <translation>放大开始处</translation>
    </message>
    <message>
        <source>Zoom in on where it ends</source>
        <translation>放大结束处</translation>
    </message>
    <message>
        <source>Pinch, or hold Alt and scroll, to zoom in. Scroll to move along.</source>
        <translation>捏合，或按住 Alt 滚动来放大。滚动来移动。</translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation>缩小</translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation>放大</translation>
    </message>
    <message>
        <source>Fit</source>
        <translation>适合</translation>
    </message>
    <message>
        <source>Zoom out to the whole file</source>
        <translation>缩小到整个文件</translation>
    </message>
    <message>
        <source>Play what is kept, from its start to its end</source>
        <translation>从头到尾播放保留的部分</translation>
    </message>
    <message>
        <source>Play the Result</source>
        <translation>播放结果</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Play the Start</source>
        <translation>播放开头</translation>
    </message>
    <message>
        <source>The first four seconds of what is kept, to check where it comes in</source>
        <translation>保留部分的前四秒，用来检查从哪里进入</translation>
    </message>
    <message>
        <source>Play the End</source>
        <translation>播放结尾</translation>
    </message>
    <message>
        <source>The last four seconds of what is kept, to check where it stops</source>
        <translation>保留部分的最后四秒，用来检查在哪里停止</translation>
    </message>
    <message>
        <source>Turn audio on to hear it</source>
        <translation>打开音频才能听到</translation>
    </message>
    <message>
        <source>Trim Silence</source>
        <translation>修剪静音</translation>
    </message>
    <message>
        <source>Put the handles at the first sound and the last</source>
        <translation>把把手放在第一个和最后一个声音处</translation>
    </message>
    <message>
        <source>Show All of It</source>
        <translation>显示全部</translation>
    </message>
    <message>
        <source>Take the trim away: the whole file again</source>
        <translation>去掉修剪：恢复整个文件</translation>
    </message>
    <message>
        <source>Save as</source>
        <translation>保存为</translation>
    </message>
    <message>
        <source>This Track</source>
        <translation>此音轨</translation>
    </message>
    <message>
        <source>A New Track</source>
        <translation>新音轨</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Track name</source>
        <translation>音轨名称</translation>
    </message>
    <message>
        <source>Untick this when what is kept is no longer that song: its name and artist are then left off the track.</source>
        <translation>当保留的部分不再是那首歌时取消勾选：音轨将不带歌名和艺人。</translation>
    </message>
    <message>
        <source>Delete the Cut Audio…</source>
        <translation>删除剪掉的音频…</translation>
    </message>
    <message>
        <source>Cut the file itself down to what is kept, to save room. This can't be undone, so it asks first.</source>
        <translation>把文件本身剪成保留的部分以节省空间。此操作无法撤销，因此会先询问。</translation>
    </message>
    <message>
        <source>Delete the cut audio for good?</source>
        <translation>永久删除剪掉的音频？</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Saving the trim…</source>
        <translation>正在保存修剪…</translation>
    </message>
</context>
</TS>
