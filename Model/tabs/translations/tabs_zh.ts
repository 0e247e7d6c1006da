<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh">
<context>
    <name>TabEditor</name>
    <message numerus="yes">
        <source>Tab, %n strings</source>
        <translation>
            <numerusform>六线谱，%n 根弦</numerusform>
        </translation>
    </message>
    <message>
        <source>T</source>
        <translation>T</translation>
    </message>
    <message>
        <source>Click to write in this tab</source>
        <translation>点按以在此六线谱中书写</translation>
    </message>
    <message>
        <source>Add Tab Below</source>
        <translation>在下方添加六线谱</translation>
    </message>
    <message>
        <source>Delete Tab</source>
        <translation>删除六线谱</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>Finish writing in this tab (Esc)</source>
        <translation>结束在此六线谱中的书写（Esc）</translation>
    </message>
    <message>
        <source>Arrow keys move, numbers are frets, Space leaves a step empty, Tab jumps to the next bar. The top line takes words.</source>
        <translation>方向键移动，数字是品格，空格留出空的一步，Tab 跳到下一小节。最上面一行可以写文字。</translation>
    </message>
    <message>
        <source>Hammer-on</source>
        <translation>击弦</translation>
    </message>
    <message>
        <source>Hammer-on to the next note (H)</source>
        <translation>击弦到下一个音（H）</translation>
    </message>
    <message>
        <source>Pull-off</source>
        <translation>勾弦</translation>
    </message>
    <message>
        <source>Pull-off to the next note (P)</source>
        <translation>勾弦到下一个音（P）</translation>
    </message>
    <message>
        <source>Slide up</source>
        <translation>上滑</translation>
    </message>
    <message>
        <source>Slide up to the next note (/)</source>
        <translation>上滑到下一个音（/）</translation>
    </message>
    <message>
        <source>Slide down</source>
        <translation>下滑</translation>
    </message>
    <message>
        <source>Slide down to the next note (\)</source>
        <translation>下滑到下一个音（\）</translation>
    </message>
    <message>
        <source>Half bend</source>
        <translation>半音推弦</translation>
    </message>
    <message>
        <source>Bend the note before the cursor up a half step</source>
        <translation>把光标前的音推高半音</translation>
    </message>
    <message>
        <source>Full bend</source>
        <translation>全音推弦</translation>
    </message>
    <message>
        <source>Bend the note before the cursor up a whole step (B bends without saying how far)</source>
        <translation>把光标前的音推高全音（B 表示推弦但不注明幅度）</translation>
    </message>
    <message>
        <source>Release</source>
        <translation>释放</translation>
    </message>
    <message>
        <source>Let the bend back down (R)</source>
        <translation>把推起的音放回（R）</translation>
    </message>
    <message>
        <source>Vibrato</source>
        <translation>揉弦</translation>
    </message>
    <message>
        <source>Vibrato (~). Press again for a longer one.</source>
        <translation>揉弦（~）。再按一次可加长。</translation>
    </message>
    <message>
        <source>Dead note</source>
        <translation>闷音</translation>
    </message>
    <message>
        <source>A muted, dead note (X)</source>
        <translation>消音的闷音（X）</translation>
    </message>
    <message>
        <source>Harmonic</source>
        <translation>泛音</translation>
    </message>
    <message>
        <source>Make the note before the cursor a harmonic</source>
        <translation>把光标前的音变为泛音</translation>
    </message>
    <message>
        <source>Tap</source>
        <translation>点弦</translation>
    </message>
    <message>
        <source>Tap the next note (T)</source>
        <translation>点弦弹出下一个音（T）</translation>
    </message>
    <message>
        <source>Palm mute</source>
        <translation>掌闷音</translation>
    </message>
    <message>
        <source>Write PM above the strings. Dashes after it show how long it lasts.</source>
        <translation>在弦的上方写 PM。其后的短横线表示持续多久。</translation>
    </message>
    <message>
        <source>Pinch harmonic</source>
        <translation>人工泛音</translation>
    </message>
    <message>
        <source>Write PH above the strings</source>
        <translation>在弦的上方写 PH</translation>
    </message>
    <message>
        <source>Let ring</source>
        <translation>延音</translation>
    </message>
    <message>
        <source>Write let ring above the strings</source>
        <translation>在弦的上方写 let ring</translation>
    </message>
    <message>
        <source>Bar line</source>
        <translation>小节线</translation>
    </message>
    <message>
        <source>A bar line across every string (|)</source>
        <translation>贯穿每根弦的小节线（|）</translation>
    </message>
    <message>
        <source>Open a Step</source>
        <translation>插入一步</translation>
    </message>
    <message>
        <source>Open an empty step here on every string (Shift+Space)</source>
        <translation>在此处为每根弦插入空的一步（Shift+Space）</translation>
    </message>
    <message>
        <source>Close a Step</source>
        <translation>删除一步</translation>
    </message>
    <message>
        <source>Take this step out of every string (Shift+Backspace)</source>
        <translation>从每根弦上删除这一步（Shift+Backspace）</translation>
    </message>
    <message>
        <source>Add a Bar</source>
        <translation>添加小节</translation>
    </message>
    <message>
        <source>Add an empty bar at the end</source>
        <translation>在末尾添加一个空小节</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>撤销</translation>
    </message>
    <message>
        <source>Undo (Ctrl+Z)</source>
        <translation>撤销（Ctrl+Z）</translation>
    </message>
</context>
</TS>
