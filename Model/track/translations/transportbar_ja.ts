<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>LK</name>
    <message>
        <source>LOOPER</source>
        <translation>ルーパー</translation>
    </message>
    <message>
        <source>RECORDER</source>
        <translation>レコーダー</translation>
    </message>
    <message>
        <source>EMPTY</source>
        <translation>空</translation>
    </message>
    <message>
        <source>RECORDING</source>
        <translation>録音中</translation>
    </message>
    <message>
        <source>PLAYING</source>
        <translation>再生中</translation>
    </message>
    <message>
        <source>OVERDUB</source>
        <translation>オーバーダブ</translation>
    </message>
    <message>
        <source>STOPPED</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Up to %1 s</source>
        <translation>最大 %1 秒</translation>
    </message>
    <message>
        <source>Record a loop (%1)</source>
        <translation>ループを録音 (%1)</translation>
    </message>
    <message>
        <source>Close the loop and play it (%1)</source>
        <translation>ループを閉じて再生 (%1)</translation>
    </message>
    <message>
        <source>Overdub a new layer (%1)</source>
        <translation>新しいレイヤーを重ね録り (%1)</translation>
    </message>
    <message>
        <source>Play the loop (%1)</source>
        <translation>ループを再生 (%1)</translation>
    </message>
    <message>
        <source>Stop the loop (%1)</source>
        <translation>ループを停止 (%1)</translation>
    </message>
    <message>
        <source>Undo the last layer (%1)</source>
        <translation>最後のレイヤーを取り消す (%1)</translation>
    </message>
    <message>
        <source>Redo the last layer (%1)</source>
        <translation>最後のレイヤーをやり直す (%1)</translation>
    </message>
    <message>
        <source>Clear the loop</source>
        <translation>ループを消去</translation>
    </message>
    <message>
        <source>Level</source>
        <translation>レベル</translation>
    </message>
    <message>
        <source>Ready</source>
        <translation>準備完了</translation>
    </message>
    <message>
        <source>Stop recording (%1)</source>
        <translation>録音を停止 (%1)</translation>
    </message>
    <message>
        <source>Record what you hear to %2 (%1)</source>
        <translation>聞こえている音を %2 に録音 (%1)</translation>
    </message>
    <message>
        <source>DI</source>
        <translation>DI</translation>
    </message>
    <message>
        <source>Also save your dry guitar signal, so you can re-amp it later</source>
        <translation>ギターのドライ信号も保存し、あとでリアンプできるようにする</translation>
    </message>
    <message>
        <source>Show recordings in the file manager</source>
        <translation>ファイルマネージャで録音を表示</translation>
    </message>
    <message>
        <source>Pause (%1)</source>
        <translation>一時停止 (%1)</translation>
    </message>
    <message>
        <source>Play (%1)</source>
        <translation>再生 (%1)</translation>
    </message>
    <message>
        <source>Capturing: %1 (%2)</source>
        <translation>キャプチャ中：%1 (%2)</translation>
    </message>
    <message>
        <source>Capturing %1</source>
        <translation>キャプチャ中 %1</translation>
    </message>
    <message>
        <source>Waiting for sound…</source>
        <translation>音を待っています…</translation>
    </message>
    <message>
        <source>Loading…</source>
        <translation>読み込み中…</translation>
    </message>
    <message>
        <source>Choose a Track…</source>
        <translation>トラックを選択…</translation>
    </message>
    <message>
        <source>Choose a backing track: played lately, your tracks folder, or any file</source>
        <translation>バッキングトラックを選択：最近再生したもの、トラックフォルダ、または任意のファイル</translation>
    </message>
    <message>
        <source>Trimmed: %1 of the file is played.</source>
        <translation>トリム済み：ファイルのうち %1 を再生します。</translation>
    </message>
    <message>
        <source>Right-click to trim or rename it.</source>
        <translation>右クリックでトリムまたは名前の変更ができます。</translation>
    </message>
    <message>
        <source>Trim This Track…</source>
        <translation>このトラックをトリム…</translation>
    </message>
    <message>
        <source>Rename This Track…</source>
        <translation>このトラックの名前を変更…</translation>
    </message>
    <message>
        <source>Track name</source>
        <translation>トラック名</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>名前を変更</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>位置</translation>
    </message>
    <message>
        <source>Looping the track (click to play once)</source>
        <translation>トラックをループ中（クリックで1回だけ再生）</translation>
    </message>
    <message>
        <source>Playing once (click to loop)</source>
        <translation>1回だけ再生（クリックでループ）</translation>
    </message>
    <message>
        <source>Computer Audio</source>
        <translation>コンピュータのオーディオ</translation>
    </message>
    <message>
        <source>Computer audio is on: songs and videos playing on this computer come out with your guitar. Click to turn off.</source>
        <translation>コンピュータのオーディオがオンです：このコンピュータで再生中の曲や動画がギターと一緒に出力されます。クリックでオフ。</translation>
    </message>
    <message>
        <source>Play along with anything on this computer (a browser, a music app) through your guitar's output</source>
        <translation>このコンピュータで再生しているもの（ブラウザ、音楽アプリ）に合わせて、ギターの出力で一緒に演奏</translation>
    </message>
    <message>
        <source>Capture</source>
        <translation>キャプチャ</translation>
    </message>
    <message>
        <source>Stop Capturing</source>
        <translation>キャプチャを停止</translation>
    </message>
    <message>
        <source>Stop and load what was captured as the backing track</source>
        <translation>停止して、キャプチャした音をバッキングトラックとして読み込む</translation>
    </message>
    <message>
        <source>Capture what's playing on this computer as the backing track. It starts at the first sound.</source>
        <translation>このコンピュータで再生中の音をバッキングトラックとしてキャプチャします。最初の音から始まります。</translation>
    </message>
    <message>
        <source>Tools</source>
        <translation>ツール</translation>
    </message>
    <message>
        <source>Key %1</source>
        <translation>キー %1</translation>
    </message>
    <message>
        <source>separating…</source>
        <translation>分離中…</translation>
    </message>
    <message>
        <source>parts turned down</source>
        <translation>一部のパートを下げています</translation>
    </message>
    <message>
        <source>Track tools: change the key, take out the vocals and lead to play in their place, find the chords (%1)</source>
        <translation>トラックツール：キーの変更、ボーカルとリードを抜いて代わりに演奏、コードの検出 (%1)</translation>
    </message>
    <message>
        <source>Slower, without changing the pitch (%1)</source>
        <translation>遅くする（ピッチは変えない） (%1)</translation>
    </message>
    <message>
        <source>Faster (%1)</source>
        <translation>速くする (%1)</translation>
    </message>
    <message>
        <source>Speed: slow the track down without changing its pitch. Click to go back to full speed.</source>
        <translation>速度：ピッチを変えずにトラックを遅くします。クリックで元の速度に戻ります。</translation>
    </message>
    <message>
        <source>Down a semitone (%1)</source>
        <translation>半音下げる (%1)</translation>
    </message>
    <message>
        <source>Up a semitone (%1)</source>
        <translation>半音上げる (%1)</translation>
    </message>
    <message>
        <source>Key: move the track up or down to suit your voice or your tuning, without changing its speed. Click to go back to the original key.</source>
        <translation>キー：声やチューニングに合わせてトラックを上下させます（速度は変わりません）。クリックで元のキーに戻ります。</translation>
    </message>
    <message>
        <source>Take Out Vocals</source>
        <translation>ボーカルを抜く</translation>
    </message>
    <message>
        <source>Vocals Are Out</source>
        <translation>ボーカルを抜いています</translation>
    </message>
    <message>
        <source>Take the vocals and the lead out of the track, to sing or play in their place (%1). The first time, the track is separated, which takes a moment.</source>
        <translation>トラックからボーカルとリードを抜き、代わりに歌ったり弾いたりできます (%1)。初回はトラックを分離するので少し時間がかかります。</translation>
    </message>
    <message>
        <source>The vocals and the lead are out of the track. Click to bring them back (%1).</source>
        <translation>ボーカルとリードはトラックから抜かれています。クリックで戻します (%1)。</translation>
    </message>
    <message>
        <source>Separating…</source>
        <translation>分離中…</translation>
    </message>
    <message>
        <source>Separating the track into its parts. This happens once for each track.</source>
        <translation>トラックをパートに分離しています。各トラックにつき1回だけ行われます。</translation>
    </message>
    <message>
        <source>Set Loop Start</source>
        <translation>ループの開始を設定</translation>
    </message>
    <message>
        <source>Set Loop End</source>
        <translation>ループの終了を設定</translation>
    </message>
    <message>
        <source>Loop a section: click at its start, then again at its end (%1)</source>
        <translation>区間をループ：開始位置でクリックし、終了位置でもう一度クリック (%1)</translation>
    </message>
    <message>
        <source>Section starts at %1. Click again where it should end.</source>
        <translation>区間は %1 から始まります。終わらせたい位置でもう一度クリックしてください。</translation>
    </message>
    <message>
        <source>Looping %1. Click to play the whole track.</source>
        <translation>%1 をループ中。クリックでトラック全体を再生。</translation>
    </message>
    <message>
        <source>Track Library</source>
        <translation>トラックライブラリ</translation>
    </message>
    <message>
        <source>Track Tools</source>
        <translation>トラックツール</translation>
    </message>
</context>
</TS>
