<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>TabEditor</name>
    <message numerus="yes">
        <source>Tab, %n strings</source>
        <translation>
            <numerusform>タブ譜、%n 弦</numerusform>
        </translation>
    </message>
    <message>
        <source>T</source>
        <translation>T</translation>
    </message>
    <message>
        <source>Click to write in this tab</source>
        <translation>クリックしてこのタブ譜に書き込む</translation>
    </message>
    <message>
        <source>Add Tab Below</source>
        <translation>下にタブ譜を追加</translation>
    </message>
    <message>
        <source>Delete Tab</source>
        <translation>タブ譜を削除</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完了</translation>
    </message>
    <message>
        <source>Finish writing in this tab (Esc)</source>
        <translation>このタブ譜への書き込みを終える（Esc）</translation>
    </message>
    <message>
        <source>Arrow keys move, numbers are frets, Space leaves a step empty, Tab jumps to the next bar. The top line takes words.</source>
        <translation>矢印キーで移動、数字はフレット、スペースで空のステップ、Tab で次の小節へ。いちばん上の行には言葉を書けます。</translation>
    </message>
    <message>
        <source>Hammer-on</source>
        <translation>ハンマリング</translation>
    </message>
    <message>
        <source>Hammer-on to the next note (H)</source>
        <translation>次の音へハンマリング（H）</translation>
    </message>
    <message>
        <source>Pull-off</source>
        <translation>プリング</translation>
    </message>
    <message>
        <source>Pull-off to the next note (P)</source>
        <translation>次の音へプリング（P）</translation>
    </message>
    <message>
        <source>Slide up</source>
        <translation>スライドアップ</translation>
    </message>
    <message>
        <source>Slide up to the next note (/)</source>
        <translation>次の音へスライドアップ（/）</translation>
    </message>
    <message>
        <source>Slide down</source>
        <translation>スライドダウン</translation>
    </message>
    <message>
        <source>Slide down to the next note (\)</source>
        <translation>次の音へスライドダウン（\）</translation>
    </message>
    <message>
        <source>Half bend</source>
        <translation>半音チョーキング</translation>
    </message>
    <message>
        <source>Bend the note before the cursor up a half step</source>
        <translation>カーソルの前の音を半音チョーキング</translation>
    </message>
    <message>
        <source>Full bend</source>
        <translation>全音チョーキング</translation>
    </message>
    <message>
        <source>Bend the note before the cursor up a whole step (B bends without saying how far)</source>
        <translation>カーソルの前の音を全音チョーキング（B は幅を書かずにチョーキング）</translation>
    </message>
    <message>
        <source>Release</source>
        <translation>リリース</translation>
    </message>
    <message>
        <source>Let the bend back down (R)</source>
        <translation>チョーキングを戻す（R）</translation>
    </message>
    <message>
        <source>Vibrato</source>
        <translation>ビブラート</translation>
    </message>
    <message>
        <source>Vibrato (~). Press again for a longer one.</source>
        <translation>ビブラート（~）。もう一度押すと長くなります。</translation>
    </message>
    <message>
        <source>Dead note</source>
        <translation>デッドノート</translation>
    </message>
    <message>
        <source>A muted, dead note (X)</source>
        <translation>ミュートしたデッドノート（X）</translation>
    </message>
    <message>
        <source>Harmonic</source>
        <translation>ハーモニクス</translation>
    </message>
    <message>
        <source>Make the note before the cursor a harmonic</source>
        <translation>カーソルの前の音をハーモニクスにする</translation>
    </message>
    <message>
        <source>Tap</source>
        <translation>タッピング</translation>
    </message>
    <message>
        <source>Tap the next note (T)</source>
        <translation>次の音をタッピング（T）</translation>
    </message>
    <message>
        <source>Palm mute</source>
        <translation>ブリッジミュート</translation>
    </message>
    <message>
        <source>Write PM above the strings. Dashes after it show how long it lasts.</source>
        <translation>弦の上に PM を書きます。後に続くダッシュで長さを示します。</translation>
    </message>
    <message>
        <source>Pinch harmonic</source>
        <translation>ピッキングハーモニクス</translation>
    </message>
    <message>
        <source>Write PH above the strings</source>
        <translation>弦の上に PH を書く</translation>
    </message>
    <message>
        <source>Let ring</source>
        <translation>レットリング</translation>
    </message>
    <message>
        <source>Write let ring above the strings</source>
        <translation>弦の上に let ring を書く</translation>
    </message>
    <message>
        <source>Bar line</source>
        <translation>小節線</translation>
    </message>
    <message>
        <source>A bar line across every string (|)</source>
        <translation>すべての弦にまたがる小節線（|）</translation>
    </message>
    <message>
        <source>Open a Step</source>
        <translation>ステップを挿入</translation>
    </message>
    <message>
        <source>Open an empty step here on every string (Shift+Space)</source>
        <translation>ここですべての弦に空のステップを挿入（Shift+Space）</translation>
    </message>
    <message>
        <source>Close a Step</source>
        <translation>ステップを削除</translation>
    </message>
    <message>
        <source>Take this step out of every string (Shift+Backspace)</source>
        <translation>すべての弦からこのステップを取り除く（Shift+Backspace）</translation>
    </message>
    <message>
        <source>Add a Bar</source>
        <translation>小節を追加</translation>
    </message>
    <message>
        <source>Add an empty bar at the end</source>
        <translation>最後に空の小節を追加</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>取り消す</translation>
    </message>
    <message>
        <source>Undo (Ctrl+Z)</source>
        <translation>取り消す（Ctrl+Z）</translation>
    </message>
</context>
</TS>
