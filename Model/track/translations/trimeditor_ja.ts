<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>LK</name>
    <message>
        <source>There is no track to trim.</source>
        <translation>トリミングするトラックがありません。</translation>
    </message>
    <message>
        <source>This is the trim “%1” has now.</source>
        <translation>これが「%1」の現在のトリミングです。</translation>
    </message>
    <message>
        <source>The whole file is played. Drag a handle to trim it.</source>
        <translation>ファイル全体が再生されます。ハンドルをドラッグしてトリミングします。</translation>
    </message>
    <message>
        <source>This keeps %1% of what sounds in the track, so it is a different piece of it. It will be saved as a new track, and “%2” stays as it is.</source>
        <translation>トラックの鳴っている部分の %1% を残すので、別の一部分になります。新しいトラックとして保存され、「%2」はそのままです。</translation>
    </message>
    <message>
        <source>This keeps %1% of what sounds in the track, so it is a different piece of it. “%2” itself will be trimmed: give it a name that still fits.</source>
        <translation>トラックの鳴っている部分の %1% を残すので、別の一部分になります。「%2」自体がトリミングされます。合う名前を付けてください。</translation>
    </message>
    <message>
        <source>A small trim, saved as a new track because you asked for one. “%1” stays as it is.</source>
        <translation>小さなトリミングです。ご希望どおり新しいトラックとして保存します。「%1」はそのままです。</translation>
    </message>
    <message>
        <source>A small trim. “%1” stays the same track, under the same name, for every song that uses it.</source>
        <translation>小さなトリミングです。「%1」は使用するすべての曲で同じ名前の同じトラックのままです。</translation>
    </message>
    <message>
        <source>Save as a New Track</source>
        <translation>新しいトラックとして保存</translation>
    </message>
    <message>
        <source>Save Trim</source>
        <translation>トリミングを保存</translation>
    </message>
    <message>
        <source>Still from “%1” by %2</source>
        <translation>%2 の「%1」のまま</translation>
    </message>
    <message>
        <source>Still from “%1”</source>
        <translation>「%1」のまま</translation>
    </message>
    <message>
        <source>“%1” will go on with the new track. Other songs that use “%2” keep it.</source>
        <translation>「%1」は新しいトラックを使います。「%2」を使う他の曲はそのままです。</translation>
    </message>
    <message>
        <source>“%1” will keep only the %2 between the handles. The other %3 is deleted from the file and can't be brought back.</source>
        <translation>「%1」にはハンドル間の %2 だけが残ります。残りの %3 はファイルから削除され、元に戻せません。</translation>
    </message>
    <message>
        <source>Trim “%1”</source>
        <translation>「%1」をトリミング</translation>
    </message>
    <message>
        <source>Starts at %1</source>
        <translation>開始 %1</translation>
    </message>
    <message>
        <source>Ends at %1</source>
        <translation>終了 %1</translation>
    </message>
    <message>
        <source>Keeps %1 of %2</source>
        <translation>%2 のうち %1 を残す</translation>
    </message>
    <message>
        <source>Couldn't save the trim: %1</source>
        <translation>トリミングを保存できませんでした：%1</translation>
    </message>
    <message>
        <source>Trim</source>
        <translation>トリミング</translation>
    </message>
    <message>
        <source>The whole file. The frame is what the waveform above shows: drag it to move along.</source>
        <translation>ファイル全体です。枠は上の波形に表示される範囲です。ドラッグして移動します。</translation>
    </message>
</context>
<context>
    <name>TrackTrimView</name>
    <message>
        <source>Reading the track…</source>
        <translation>トラックを読み込み中…</translation>
    </message>
    <message>
        <source>Zoom in on where it starts</source>
        <translation>開始位置を拡大</translation>
    </message>
    <message>
        <source>Zoom in on where it ends</source>
        <translation>終了位置を拡大</translation>
    </message>
    <message>
        <source>Pinch, or hold Alt and scroll, to zoom in. Scroll to move along.</source>
        <translation>ピンチするか Alt を押しながらスクロールで拡大。スクロールで移動します。</translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation>縮小</translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation>拡大</translation>
    </message>
    <message>
        <source>Fit</source>
        <translation>全体</translation>
    </message>
    <message>
        <source>Zoom out to the whole file</source>
        <translation>ファイル全体まで縮小</translation>
    </message>
    <message>
        <source>Play what is kept, from its start to its end</source>
        <translation>残す部分を最初から最後まで再生</translation>
    </message>
    <message>
        <source>Play the Result</source>
        <translation>結果を再生</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Play the Start</source>
        <translation>冒頭を再生</translation>
    </message>
    <message>
        <source>The first four seconds of what is kept, to check where it comes in</source>
        <translation>残す部分の最初の 4 秒。入り方を確認します</translation>
    </message>
    <message>
        <source>Play the End</source>
        <translation>末尾を再生</translation>
    </message>
    <message>
        <source>The last four seconds of what is kept, to check where it stops</source>
        <translation>残す部分の最後の 4 秒。終わり方を確認します</translation>
    </message>
    <message>
        <source>Turn audio on to hear it</source>
        <translation>聴くにはオーディオをオンにしてください</translation>
    </message>
    <message>
        <source>Trim Silence</source>
        <translation>無音をトリミング</translation>
    </message>
    <message>
        <source>Put the handles at the first sound and the last</source>
        <translation>ハンドルを最初と最後の音に合わせる</translation>
    </message>
    <message>
        <source>Show All of It</source>
        <translation>全体を表示</translation>
    </message>
    <message>
        <source>Take the trim away: the whole file again</source>
        <translation>トリミングを解除してファイル全体に戻す</translation>
    </message>
    <message>
        <source>Save as</source>
        <translation>保存形式</translation>
    </message>
    <message>
        <source>This Track</source>
        <translation>このトラック</translation>
    </message>
    <message>
        <source>A New Track</source>
        <translation>新しいトラック</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名前</translation>
    </message>
    <message>
        <source>Track name</source>
        <translation>トラック名</translation>
    </message>
    <message>
        <source>Untick this when what is kept is no longer that song: its name and artist are then left off the track.</source>
        <translation>残す部分がもうその曲でない場合はチェックを外します。曲名とアーティストはトラックから外されます。</translation>
    </message>
    <message>
        <source>Delete the Cut Audio…</source>
        <translation>カットした音声を削除…</translation>
    </message>
    <message>
        <source>Cut the file itself down to what is kept, to save room. This can't be undone, so it asks first.</source>
        <translation>ファイル自体を残す部分だけに切り詰めて容量を節約します。元に戻せないため、先に確認します。</translation>
    </message>
    <message>
        <source>Delete the cut audio for good?</source>
        <translation>カットした音声を完全に削除しますか？</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Saving the trim…</source>
        <translation>トリミングを保存中…</translation>
    </message>
</context>
</TS>
