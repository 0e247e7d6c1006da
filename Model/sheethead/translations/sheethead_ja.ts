<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>SheetHeader</name>
    <message>
        <source>LYRICS</source>
        <translation>歌詞</translation>
    </message>
    <message>
        <source>Sheet library (Shift+Ctrl+O)</source>
        <translation>シートライブラリ (Shift+Ctrl+O)</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>ペースト</translation>
    </message>
    <message>
        <source>Replace the text with what's on the clipboard</source>
        <translation>テキストをクリップボードの内容で置き換えます</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完了</translation>
    </message>
    <message>
        <source>Save the lyrics (Ctrl+Return)</source>
        <translation>歌詞を保存 (Ctrl+Return)</translation>
    </message>
    <message>
        <source>Capo %1</source>
        <translation>カポ %1</translation>
    </message>
    <message>
        <source>The sheet says to put a capo on this fret</source>
        <translation>シートではこのフレットにカポを付けるよう指示しています</translation>
    </message>
    <message>
        <source>Smaller text</source>
        <translation>文字を小さく</translation>
    </message>
    <message>
        <source>Larger text</source>
        <translation>文字を大きく</translation>
    </message>
    <message>
        <source>Edit the text: type or paste the lyrics and tabs</source>
        <translation>テキストを編集：歌詞とタブを入力またはペースト</translation>
    </message>
    <message>
        <source>Add a tab, keep the sheet's chords, export</source>
        <translation>タブの追加、シートのコードの保存、書き出し</translation>
    </message>
    <message>
        <source>Add Tab</source>
        <translation>タブを追加</translation>
    </message>
    <message numerus="yes">
        <source>Keep the %n Chords Used Here</source>
        <translation>
            <numerusform>ここで使われている %n 個のコードを保存</numerusform>
        </translation>
    </message>
    <message>
        <source>Export as a ChordPro File…</source>
        <translation>ChordPro ファイルとして書き出す…</translation>
    </message>
    <message>
        <source>KEY</source>
        <translation>キー</translation>
    </message>
    <message>
        <source>Key</source>
        <translation>キー</translation>
    </message>
    <message>
        <source>Down a semitone</source>
        <translation>半音下げる</translation>
    </message>
    <message>
        <source>Up a semitone</source>
        <translation>半音上げる</translation>
    </message>
    <message>
        <source>Written in %1, now in %2. Click to go back.</source>
        <translation>%1 で書かれ、現在は %2 です。クリックで元に戻します。</translation>
    </message>
    <message>
        <source>The key the sheet is written in. − and + move its chords a semitone at a time; with a backing track loaded, the track moves with them.</source>
        <translation>シートが書かれたキーです。− と + でコードを半音ずつ移調します。伴奏トラックを読み込んでいると、トラックも一緒に移調します。</translation>
    </message>
    <message>
        <source>Exit Performance</source>
        <translation>演奏モード終了</translation>
    </message>
    <message>
        <source>Performance Mode</source>
        <translation>演奏モード</translation>
    </message>
    <message>
        <source>Bring the rest of Fretvane back (Shift+Ctrl+P)</source>
        <translation>Fretvane のほかの部分を元に戻します (Shift+Ctrl+P)</translation>
    </message>
    <message>
        <source>Just the sheet: lyrics, chords, the line being sung, auto-scroll and the key. Everything else is put away until you come back (Shift+Ctrl+P).</source>
        <translation>シートだけを表示：歌詞、コード、歌っている行、自動スクロール、キー。ほかはすべて、戻るまでしまっておきます (Shift+Ctrl+P)。</translation>
    </message>
</context>
<context>
    <name>SheetLibraryView</name>
    <message>
        <source>OPENED LATELY</source>
        <translation>最近開いたもの</translation>
    </message>
    <message>
        <source>Search sheets</source>
        <translation>シートを検索</translation>
    </message>
    <message>
        <source>IN %1</source>
        <translation>%1 内</translation>
    </message>
    <message>
        <source>Nothing else here yet. Export a sheet to this folder, or put ChordPro files (.cho, .crd, .pro), Guitar Pro files (.gp, .gpx, .gp5, .gp4) and chord sheets or tabs saved as text in it.</source>
        <translation>ここにはまだ何もありません。このフォルダにシートを書き出すか、ChordPro ファイル（.cho、.crd、.pro）、Guitar Pro ファイル（.gp、.gpx、.gp5、.gp4）、テキストで保存したコード譜やタブを入れてください。</translation>
    </message>
    <message>
        <source>No sheets match “%1”.</source>
        <translation>「%1」に一致するシートはありません。</translation>
    </message>
    <message>
        <source>Open File…</source>
        <translation>ファイルを開く…</translation>
    </message>
    <message>
        <source>Open a sheet from anywhere on this computer</source>
        <translation>このコンピュータのどこからでもシートを開きます</translation>
    </message>
    <message>
        <source>Show Folder</source>
        <translation>フォルダを表示</translation>
    </message>
    <message>
        <source>Open %1 in the file manager</source>
        <translation>%1 をファイルマネージャで開きます</translation>
    </message>
    <message>
        <source>Change Folder…</source>
        <translation>フォルダを変更…</translation>
    </message>
    <message>
        <source>Now listing %1</source>
        <translation>現在 %1 を表示中</translation>
    </message>
</context>
</TS>
