<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh">
<context>
    <name>SheetHeader</name>
    <message>
        <source>LYRICS</source>
        <translation>歌词</translation>
    </message>
    <message>
        <source>Sheet library (Shift+Ctrl+O)</source>
        <translation>谱库 (Shift+Ctrl+O)</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>粘贴</translation>
    </message>
    <message>
        <source>Replace the text with what's on the clipboard</source>
        <translation>用剪贴板上的内容替换文本</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>Save the lyrics (Ctrl+Return)</source>
        <translation>保存歌词 (Ctrl+Return)</translation>
    </message>
    <message>
        <source>Capo %1</source>
        <translation>变调夹 %1</translation>
    </message>
    <message>
        <source>The sheet says to put a capo on this fret</source>
        <translation>谱上写着把变调夹夹在这一品</translation>
    </message>
    <message>
        <source>Smaller text</source>
        <translation>缩小文字</translation>
    </message>
    <message>
        <source>Larger text</source>
        <translation>放大文字</translation>
    </message>
    <message>
        <source>Edit the text: type or paste the lyrics and tabs</source>
        <translation>编辑文本：输入或粘贴歌词和六线谱</translation>
    </message>
    <message>
        <source>Add a tab, keep the sheet's chords, export</source>
        <translation>添加六线谱、保留谱上的和弦、导出</translation>
    </message>
    <message>
        <source>Add Tab</source>
        <translation>添加六线谱</translation>
    </message>
    <message numerus="yes">
        <source>Keep the %n Chords Used Here</source>
        <translation>
            <numerusform>保留这里用到的 %n 个和弦</numerusform>
        </translation>
    </message>
    <message>
        <source>Export as a ChordPro File…</source>
        <translation>导出为 ChordPro 文件…</translation>
    </message>
    <message>
        <source>KEY</source>
        <translation>调</translation>
    </message>
    <message>
        <source>Key</source>
        <translation>调</translation>
    </message>
    <message>
        <source>Down a semitone</source>
        <translation>降半音</translation>
    </message>
    <message>
        <source>Up a semitone</source>
        <translation>升半音</translation>
    </message>
    <message>
        <source>Written in %1, now in %2. Click to go back.</source>
        <translation>原调 %1，现在是 %2。点击恢复原调。</translation>
    </message>
    <message>
        <source>The key the sheet is written in. − and + move its chords a semitone at a time; with a backing track loaded, the track moves with them.</source>
        <translation>谱的原调。− 和 + 每次把和弦移动半音；载入伴奏时，伴奏也一起移调。</translation>
    </message>
    <message>
        <source>Exit Performance</source>
        <translation>退出演出</translation>
    </message>
    <message>
        <source>Performance Mode</source>
        <translation>演出模式</translation>
    </message>
    <message>
        <source>Bring the rest of Fretvane back (Shift+Ctrl+P)</source>
        <translation>恢复 Fretvane 的其余部分 (Shift+Ctrl+P)</translation>
    </message>
    <message>
        <source>Just the sheet: lyrics, chords, the line being sung, auto-scroll and the key. Everything else is put away until you come back (Shift+Ctrl+P).</source>
        <translation>只留下谱：歌词、和弦、正在唱的那一行、自动滚动和调。其余的都先收起来，直到你回来 (Shift+Ctrl+P)。</translation>
    </message>
</context>
<context>
    <name>SheetLibraryView</name>
    <message>
        <source>OPENED LATELY</source>
        <translation>最近打开</translation>
    </message>
    <message>
        <source>Search sheets</source>
        <translation>搜索谱</translation>
    </message>
    <message>
        <source>IN %1</source>
        <translation>在 %1 中</translation>
    </message>
    <message>
        <source>Nothing else here yet. Export a sheet to this folder, or put ChordPro files (.cho, .crd, .pro), Guitar Pro files (.gp, .gpx, .gp5, .gp4) and chord sheets or tabs saved as text in it.</source>
        <translation>这里还没有别的。把谱导出到这个文件夹，或者把 ChordPro 文件（.cho、.crd、.pro）、Guitar Pro 文件（.gp、.gpx、.gp5、.gp4）以及存成文本的和弦谱或六线谱放进来。</translation>
    </message>
    <message>
        <source>No sheets match “%1”.</source>
        <translation>没有与“%1”匹配的谱。</translation>
    </message>
    <message>
        <source>Open File…</source>
        <translation>打开文件…</translation>
    </message>
    <message>
        <source>Open a sheet from anywhere on this computer</source>
        <translation>打开这台电脑上任何位置的谱</translation>
    </message>
    <message>
        <source>Show Folder</source>
        <translation>显示文件夹</translation>
    </message>
    <message>
        <source>Open %1 in the file manager</source>
        <translation>在文件管理器中打开 %1</translation>
    </message>
    <message>
        <source>Change Folder…</source>
        <translation>更改文件夹…</translation>
    </message>
    <message>
        <source>Now listing %1</source>
        <translation>当前列出 %1</translation>
    </message>
</context>
</TS>
