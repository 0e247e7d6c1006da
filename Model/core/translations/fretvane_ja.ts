<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>LK</name>
    <message>
        <source>Input</source>
        <translation>入力</translation>
    </message>
    <message>
        <source>Master</source>
        <translation>マスター</translation>
    </message>
    <message>
        <source>Gate</source>
        <translation>ゲート</translation>
    </message>
    <message>
        <source>Threshold</source>
        <translation>スレッショルド</translation>
    </message>
    <message>
        <source>Release</source>
        <translation>リリース</translation>
    </message>
    <message>
        <source>Wah</source>
        <translation>ワウ</translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>モード</translation>
    </message>
    <message>
        <source>Pedal</source>
        <translation>ペダル</translation>
    </message>
    <message>
        <source>Sens</source>
        <translation>感度</translation>
    </message>
    <message>
        <source>Reso</source>
        <translation>レゾナンス</translation>
    </message>
    <message>
        <source>Compressor</source>
        <translation>コンプレッサー</translation>
    </message>
    <message>
        <source>Sustain</source>
        <translation>サステイン</translation>
    </message>
    <message>
        <source>Attack</source>
        <translation>アタック</translation>
    </message>
    <message>
        <source>Level</source>
        <translation>レベル</translation>
    </message>
    <message>
        <source>Blend</source>
        <translation>ブレンド</translation>
    </message>
    <message>
        <source>Overdrive</source>
        <translation>オーバードライブ</translation>
    </message>
    <message>
        <source>Drive</source>
        <translation>ドライブ</translation>
    </message>
    <message>
        <source>Tone</source>
        <translation>トーン</translation>
    </message>
    <message>
        <source>Distortion</source>
        <translation>ディストーション</translation>
    </message>
    <message>
        <source>Gain</source>
        <translation>ゲイン</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>フィルター</translation>
    </message>
    <message>
        <source>Fuzz</source>
        <translation>ファズ</translation>
    </message>
    <message>
        <source>Amp</source>
        <translation>アンプ</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>チャンネル</translation>
    </message>
    <message>
        <source>Bass</source>
        <translation>ベース</translation>
    </message>
    <message>
        <source>Middle</source>
        <translation>ミドル</translation>
    </message>
    <message>
        <source>Treble</source>
        <translation>トレブル</translation>
    </message>
    <message>
        <source>Presence</source>
        <translation>プレゼンス</translation>
    </message>
    <message>
        <source>Cabinet</source>
        <translation>キャビネット</translation>
    </message>
    <message>
        <source>Speaker</source>
        <translation>スピーカー</translation>
    </message>
    <message>
        <source>Mic</source>
        <translation>マイク</translation>
    </message>
    <message>
        <source>Low Cut</source>
        <translation>ローカット</translation>
    </message>
    <message>
        <source>High Cut</source>
        <translation>ハイカット</translation>
    </message>
    <message>
        <source>EQ</source>
        <translation>イコライザー</translation>
    </message>
    <message>
        <source>Modulation</source>
        <translation>モジュレーション</translation>
    </message>
    <message>
        <source>Rate</source>
        <translation>レート</translation>
    </message>
    <message>
        <source>Depth</source>
        <translation>デプス</translation>
    </message>
    <message>
        <source>Mix</source>
        <translation>ミックス</translation>
    </message>
    <message>
        <source>Regen</source>
        <translation>リジェネ</translation>
    </message>
    <message>
        <source>Delay</source>
        <translation>ディレイ</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>タイム</translation>
    </message>
    <message>
        <source>Repeats</source>
        <translation>リピート</translation>
    </message>
    <message>
        <source>Reverb</source>
        <translation>リバーブ</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>タイプ</translation>
    </message>
    <message>
        <source>Decay</source>
        <translation>ディケイ</translation>
    </message>
    <message>
        <source>Pre-Delay</source>
        <translation>プリディレイ</translation>
    </message>
    <message>
        <source>Stomp Order</source>
        <translation>ストンプの順序</translation>
    </message>
    <message>
        <source>Effects Order</source>
        <translation>エフェクトの順序</translation>
    </message>
    <message>
        <source>Loop</source>
        <translation>ループ</translation>
    </message>
    <message>
        <source>Track</source>
        <translation>トラック</translation>
    </message>
    <message>
        <source>Tuner Mute</source>
        <translation>チューナーミュート</translation>
    </message>
    <message>
        <source>Boost</source>
        <translation>ブースト</translation>
    </message>
    <message>
        <source>Octave</source>
        <translation>オクターブ</translation>
    </message>
    <message>
        <source>Sub</source>
        <translation>サブ</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>アップ</translation>
    </message>
    <message>
        <source>Dry</source>
        <translation>ドライ</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>オート</translation>
    </message>
    <message>
        <source>Clean</source>
        <translation>クリーン</translation>
    </message>
    <message>
        <source>Crunch</source>
        <translation>クランチ</translation>
    </message>
    <message>
        <source>Factory</source>
        <translation>ファクトリー</translation>
    </message>
    <message>
        <source>Heavy</source>
        <translation>ヘヴィ</translation>
    </message>
    <message>
        <source>My Presets</source>
        <translation>マイプリセット</translation>
    </message>
    <message>
        <source>No amp</source>
        <translation>アンプなし</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>オフ</translation>
    </message>
    <message>
        <source>Untitled</source>
        <translation>無題</translation>
    </message>
    <message>
        <source>Lead</source>
        <translation>リード</translation>
    </message>
    <message>
        <source>Tweed</source>
        <translation>ツイード</translation>
    </message>
    <message>
        <source>Chime</source>
        <translation>チャイム</translation>
    </message>
    <message>
        <source>Metal</source>
        <translation>メタル</translation>
    </message>
    <message>
        <source>Jazz</source>
        <translation>ジャズ</translation>
    </message>
    <message>
        <source>Stack</source>
        <translation>スタック</translation>
    </message>
    <message>
        <source>Smooth</source>
        <translation>スムース</translation>
    </message>
    <message>
        <source>1×12 Open</source>
        <translation>1×12 オープン</translation>
    </message>
    <message>
        <source>2×12 Open</source>
        <translation>2×12 オープン</translation>
    </message>
    <message>
        <source>4×12 Closed</source>
        <translation>4×12 クローズド</translation>
    </message>
    <message>
        <source>User IR</source>
        <translation>ユーザー IR</translation>
    </message>
    <message>
        <source>1×10 Small</source>
        <translation>1×10 スモール</translation>
    </message>
    <message>
        <source>4×10 Open</source>
        <translation>4×10 オープン</translation>
    </message>
    <message>
        <source>2×12 Closed</source>
        <translation>2×12 クローズド</translation>
    </message>
    <message>
        <source>1×15 Bass</source>
        <translation>1×15 ベース</translation>
    </message>
    <message>
        <source>Chorus</source>
        <translation>コーラス</translation>
    </message>
    <message>
        <source>Flanger</source>
        <translation>フランジャー</translation>
    </message>
    <message>
        <source>Phaser</source>
        <translation>フェイザー</translation>
    </message>
    <message>
        <source>Tremolo</source>
        <translation>トレモロ</translation>
    </message>
    <message>
        <source>Vibrato</source>
        <translation>ビブラート</translation>
    </message>
    <message>
        <source>Rotary</source>
        <translation>ロータリー</translation>
    </message>
    <message>
        <source>Vibe</source>
        <translation>バイブ</translation>
    </message>
    <message>
        <source>Digital</source>
        <translation>デジタル</translation>
    </message>
    <message>
        <source>Analog</source>
        <translation>アナログ</translation>
    </message>
    <message>
        <source>Ping-Pong</source>
        <translation>ピンポン</translation>
    </message>
    <message>
        <source>Tape</source>
        <translation>テープ</translation>
    </message>
    <message>
        <source>Dual</source>
        <translation>デュアル</translation>
    </message>
    <message>
        <source>Room</source>
        <translation>ルーム</translation>
    </message>
    <message>
        <source>Hall</source>
        <translation>ホール</translation>
    </message>
    <message>
        <source>Plate</source>
        <translation>プレート</translation>
    </message>
    <message>
        <source>Spring</source>
        <translation>スプリング</translation>
    </message>
    <message>
        <source>Cathedral</source>
        <translation>カテドラル</translation>
    </message>
    <message>
        <source>major</source>
        <translation>メジャー</translation>
    </message>
    <message>
        <source>minor</source>
        <translation>マイナー</translation>
    </message>
    <message>
        <source>power chord</source>
        <translation>パワーコード</translation>
    </message>
    <message>
        <source>diminished</source>
        <translation>ディミニッシュ</translation>
    </message>
    <message>
        <source>augmented</source>
        <translation>オーギュメント</translation>
    </message>
    <message>
        <source>suspended 2nd</source>
        <translation>サスツー</translation>
    </message>
    <message>
        <source>suspended 4th</source>
        <translation>サスフォー</translation>
    </message>
    <message>
        <source>major 6th</source>
        <translation>メジャーシックス</translation>
    </message>
    <message>
        <source>minor 6th</source>
        <translation>マイナーシックス</translation>
    </message>
    <message>
        <source>6th add 9</source>
        <translation>シックス・ナインス</translation>
    </message>
    <message>
        <source>minor 6th add 9</source>
        <translation>マイナーシックス・ナインス</translation>
    </message>
    <message>
        <source>add 9</source>
        <translation>アドナインス</translation>
    </message>
    <message>
        <source>minor add 9</source>
        <translation>マイナー・アドナインス</translation>
    </message>
    <message>
        <source>add 11</source>
        <translation>アドイレブンス</translation>
    </message>
    <message>
        <source>dominant 7th</source>
        <translation>セブンス</translation>
    </message>
    <message>
        <source>major 7th</source>
        <translation>メジャーセブンス</translation>
    </message>
    <message>
        <source>minor 7th</source>
        <translation>マイナーセブンス</translation>
    </message>
    <message>
        <source>minor major 7th</source>
        <translation>マイナーメジャーセブンス</translation>
    </message>
    <message>
        <source>diminished 7th</source>
        <translation>ディミニッシュセブンス</translation>
    </message>
    <message>
        <source>half-diminished</source>
        <translation>ハーフディミニッシュ</translation>
    </message>
    <message>
        <source>7th suspended 4th</source>
        <translation>セブンス・サスフォー</translation>
    </message>
    <message>
        <source>7th suspended 2nd</source>
        <translation>セブンス・サスツー</translation>
    </message>
    <message>
        <source>dominant 9th</source>
        <translation>ナインス</translation>
    </message>
    <message>
        <source>major 9th</source>
        <translation>メジャーナインス</translation>
    </message>
    <message>
        <source>minor 9th</source>
        <translation>マイナーナインス</translation>
    </message>
    <message>
        <source>9th suspended 4th</source>
        <translation>ナインス・サスフォー</translation>
    </message>
    <message>
        <source>dominant 11th</source>
        <translation>イレブンス</translation>
    </message>
    <message>
        <source>minor 11th</source>
        <translation>マイナーイレブンス</translation>
    </message>
    <message>
        <source>dominant 13th</source>
        <translation>サーティーンス</translation>
    </message>
    <message>
        <source>major 13th</source>
        <translation>メジャーサーティーンス</translation>
    </message>
    <message>
        <source>minor 13th</source>
        <translation>マイナーサーティーンス</translation>
    </message>
    <message>
        <source>7th flat 5</source>
        <translation>セブンス・フラットファイブ</translation>
    </message>
    <message>
        <source>7th sharp 5</source>
        <translation>セブンス・シャープファイブ</translation>
    </message>
    <message>
        <source>7th flat 9</source>
        <translation>セブンス・フラットナインス</translation>
    </message>
    <message>
        <source>7th sharp 9</source>
        <translation>セブンス・シャープナインス</translation>
    </message>
    <message>
        <source>7th sharp 11</source>
        <translation>セブンス・シャープイレブンス</translation>
    </message>
    <message>
        <source>7th flat 13</source>
        <translation>セブンス・フラットサーティーンス</translation>
    </message>
    <message>
        <source>major 7th sharp 5</source>
        <translation>メジャーセブンス・シャープファイブ</translation>
    </message>
    <message>
        <source>major 7th sharp 11</source>
        <translation>メジャーセブンス・シャープイレブンス</translation>
    </message>
    <message>
        <source>minor 7th flat 9</source>
        <translation>マイナーセブンス・フラットナインス</translation>
    </message>
    <message>
        <source>altered dominant</source>
        <translation>オルタード・ドミナント</translation>
    </message>
    <message>
        <source>Triads</source>
        <translation>トライアド</translation>
    </message>
    <message>
        <source>Sixths &amp; adds</source>
        <translation>シックスとアド</translation>
    </message>
    <message>
        <source>Sevenths</source>
        <translation>セブンス系</translation>
    </message>
    <message>
        <source>Extended</source>
        <translation>テンション</translation>
    </message>
    <message>
        <source>Altered</source>
        <translation>オルタード</translation>
    </message>
    <message>
        <source>Verse (section)</source>
        <translation>バース</translation>
    </message>
    <message>
        <source>Chorus (section)</source>
        <translation>サビ</translation>
    </message>
    <message>
        <source>Pre-Chorus (section)</source>
        <translation>プリコーラス</translation>
    </message>
    <message>
        <source>Bridge (section)</source>
        <translation>ブリッジ</translation>
    </message>
    <message>
        <source>Intro (section)</source>
        <translation>イントロ</translation>
    </message>
    <message>
        <source>Outro (section)</source>
        <translation>アウトロ</translation>
    </message>
    <message>
        <source>Interlude (section)</source>
        <translation>間奏</translation>
    </message>
    <message>
        <source>Solo (section)</source>
        <translation>ソロ</translation>
    </message>
    <message>
        <source>Standard</source>
        <translation>スタンダード</translation>
    </message>
    <message>
        <source>Drop D</source>
        <translation>ドロップD</translation>
    </message>
    <message>
        <source>Half Step Down</source>
        <translation>半音下げ</translation>
    </message>
    <message>
        <source>Whole Step Down</source>
        <translation>全音下げ</translation>
    </message>
    <message>
        <source>Drop C</source>
        <translation>ドロップC</translation>
    </message>
    <message>
        <source>Double Drop D</source>
        <translation>ダブルドロップD</translation>
    </message>
    <message>
        <source>DADGAD</source>
        <translation>DADGAD</translation>
    </message>
    <message>
        <source>Open D</source>
        <translation>オープンD</translation>
    </message>
    <message>
        <source>Open E</source>
        <translation>オープンE</translation>
    </message>
    <message>
        <source>Open G</source>
        <translation>オープンG</translation>
    </message>
    <message>
        <source>Open A</source>
        <translation>オープンA</translation>
    </message>
    <message>
        <source>Open C</source>
        <translation>オープンC</translation>
    </message>
    <message>
        <source>Baritone (B Standard)</source>
        <translation>バリトン（Bスタンダード）</translation>
    </message>
    <message>
        <source>7-String</source>
        <translation>7弦</translation>
    </message>
    <message>
        <source>5-String</source>
        <translation>5弦</translation>
    </message>
    <message>
        <source>5-String, High C</source>
        <translation>5弦（ハイC）</translation>
    </message>
    <message>
        <source>6-String</source>
        <translation>6弦</translation>
    </message>
    <message>
        <source>Low G</source>
        <translation>ローG</translation>
    </message>
    <message>
        <source>D Tuning</source>
        <translation>Dチューニング</translation>
    </message>
    <message>
        <source>Baritone</source>
        <translation>バリトン</translation>
    </message>
    <message>
        <source>Chromatic</source>
        <translation>クロマチック</translation>
    </message>
    <message>
        <source>Any note</source>
        <translation>すべての音</translation>
    </message>
    <message>
        <source>Guitar</source>
        <translation>ギター</translation>
    </message>
    <message>
        <source>Ukulele</source>
        <translation>ウクレレ</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>%1 %2 over %3</source>
        <translation>%1 %2（ベース %3）</translation>
    </message>
    <message>
        <source>Couldn't create the audio engine</source>
        <translation>オーディオエンジンを作成できませんでした</translation>
    </message>
    <message>
        <source>Start audio before recording.</source>
        <translation>録音する前にオーディオを開始してください。</translation>
    </message>
    <message>
        <source>Turn on computer audio before capturing.</source>
        <translation>キャプチャする前にコンピューターのオーディオをオンにしてください。</translation>
    </message>
    <message>
        <source>Fretvane changes language the next time it opens.</source>
        <translation>Fretvane の言語は次回起動時に切り替わります。</translation>
    </message>
    <message>
        <source>The output device is not connected.</source>
        <translation>出力デバイスが接続されていません。</translation>
    </message>
    <message>
        <source>The input device is not connected.</source>
        <translation>入力デバイスが接続されていません。</translation>
    </message>
    <message>
        <source>The virtual audio device for Meeting Mode is not connected.</source>
        <translation>ミーティングモード用の仮想オーディオデバイスが接続されていません。</translation>
    </message>
    <message>
        <source>This device doesn't provide 32-bit float audio.</source>
        <translation>このデバイスは 32 ビット浮動小数点オーディオに対応していません。</translation>
    </message>
    <message>
        <source>Meeting Mode needs a virtual device of its own: the rig's output is already going to that one.</source>
        <translation>ミーティングモードには専用の仮想デバイスが必要です。リグの出力はすでにそのデバイスに送られています。</translation>
    </message>
    <message>
        <source>That input channel doesn't exist on %1.</source>
        <translation>%1 にその入力チャンネルはありません。</translation>
    </message>
    <message>
        <source>That output channel doesn't exist on %1.</source>
        <translation>%1 にその出力チャンネルはありません。</translation>
    </message>
    <message>
        <source>Couldn't combine %1 and %2.</source>
        <translation>%1 と %2 を組み合わせられませんでした。</translation>
    </message>
    <message>
        <source>Couldn't reach %1 for Meeting Mode.</source>
        <translation>ミーティングモード用の %1 に接続できませんでした。</translation>
    </message>
    <message>
        <source>Couldn't combine %1 (%2).</source>
        <translation>%1 を組み合わせられませんでした（%2）。</translation>
    </message>
    <message>
        <source>Couldn't start the audio device (%1).</source>
        <translation>オーディオデバイスを開始できませんでした（%1）。</translation>
    </message>
    <message>
        <source>Couldn't attach to the audio device (%1).</source>
        <translation>オーディオデバイスに接続できませんでした（%1）。</translation>
    </message>
    <message>
        <source>Couldn't listen to %1 (%2).</source>
        <translation>%1 の入力を聴けませんでした（%2）。</translation>
    </message>
    <message>
        <source>Song</source>
        <translation>曲</translation>
    </message>
    <message>
        <source>Rig</source>
        <translation>リグ</translation>
    </message>
    <message>
        <source>Chords</source>
        <translation>コード</translation>
    </message>
    <message>
        <source>Transport</source>
        <translation>トランスポート</translation>
    </message>
    <message>
        <source>Fretvane</source>
        <translation>Fretvane</translation>
    </message>
    <message>
        <source>Check for Updates…</source>
        <translation>アップデートを確認…</translation>
    </message>
    <message>
        <source>Settings…</source>
        <translation>設定…</translation>
    </message>
    <message>
        <source>Quit Fretvane</source>
        <translation>Fretvane を終了</translation>
    </message>
    <message>
        <source>New Empty Song…</source>
        <translation>新しい空の曲…</translation>
    </message>
    <message>
        <source>Save as New Song…</source>
        <translation>新しい曲として保存…</translation>
    </message>
    <message>
        <source>Rename…</source>
        <translation>名前を変更…</translation>
    </message>
    <message>
        <source>Close Song</source>
        <translation>曲を閉じる</translation>
    </message>
    <message>
        <source>Setup Guide…</source>
        <translation>セットアップガイド…</translation>
    </message>
    <message>
        <source>Meeting Mode…</source>
        <translation>ミーティングモード…</translation>
    </message>
    <message>
        <source>Previous Preset</source>
        <translation>前のプリセット</translation>
    </message>
    <message>
        <source>Next Preset</source>
        <translation>次のプリセット</translation>
    </message>
    <message>
        <source>Save Preset</source>
        <translation>プリセットを保存</translation>
    </message>
    <message>
        <source>Install a Preset or IR Pack…</source>
        <translation>プリセットまたは IR パックをインストール…</translation>
    </message>
    <message>
        <source>Save My Presets as a Pack…</source>
        <translation>マイプリセットをパックとして保存…</translation>
    </message>
    <message>
        <source>Show Packs in the File Manager</source>
        <translation>ファイルマネージャでパックを表示</translation>
    </message>
    <message>
        <source>Add Chord…</source>
        <translation>コードを追加…</translation>
    </message>
    <message>
        <source>Sheet Library…</source>
        <translation>譜面ライブラリ…</translation>
    </message>
    <message>
        <source>Open Sheet File…</source>
        <translation>譜面ファイルを開く…</translation>
    </message>
    <message>
        <source>Export Sheet…</source>
        <translation>譜面を書き出す…</translation>
    </message>
    <message>
        <source>Previous Chord</source>
        <translation>前のコード</translation>
    </message>
    <message>
        <source>Next Chord</source>
        <translation>次のコード</translation>
    </message>
    <message>
        <source>Looper Rec / Play / Dub</source>
        <translation>ルーパー 録音 / 再生 / 重ね録り</translation>
    </message>
    <message>
        <source>Looper Stop</source>
        <translation>ルーパー停止</translation>
    </message>
    <message>
        <source>Looper Undo / Redo</source>
        <translation>ルーパー 取り消し / やり直し</translation>
    </message>
    <message>
        <source>Looper Clear</source>
        <translation>ルーパーを消去</translation>
    </message>
    <message>
        <source>Backing Tracks…</source>
        <translation>バッキングトラック…</translation>
    </message>
    <message>
        <source>Browse for a Backing Track…</source>
        <translation>バッキングトラックを選ぶ…</translation>
    </message>
    <message>
        <source>Play / Pause Backing Track</source>
        <translation>バッキングトラックを再生 / 一時停止</translation>
    </message>
    <message>
        <source>Slower</source>
        <translation>遅く</translation>
    </message>
    <message>
        <source>Faster</source>
        <translation>速く</translation>
    </message>
    <message>
        <source>Play Whole Track</source>
        <translation>トラック全体を再生</translation>
    </message>
    <message>
        <source>Trim the Backing Track…</source>
        <translation>バッキングトラックをトリミング…</translation>
    </message>
    <message>
        <source>Track Tools…</source>
        <translation>トラックツール…</translation>
    </message>
    <message>
        <source>Key Up a Semitone</source>
        <translation>キーを半音上げる</translation>
    </message>
    <message>
        <source>Key Down a Semitone</source>
        <translation>キーを半音下げる</translation>
    </message>
    <message>
        <source>Original Key</source>
        <translation>元のキー</translation>
    </message>
    <message>
        <source>Find the Chords in the Backing Track…</source>
        <translation>バッキングトラックのコードを検出…</translation>
    </message>
    <message>
        <source>Show Recordings in the File Manager</source>
        <translation>ファイルマネージャで録音を表示</translation>
    </message>
    <message>
        <source>Stop Audio</source>
        <translation>オーディオを停止</translation>
    </message>
    <message>
        <source>Start Audio</source>
        <translation>オーディオを開始</translation>
    </message>
    <message>
        <source>Hide Tuner</source>
        <translation>チューナーを隠す</translation>
    </message>
    <message>
        <source>Show Tuner</source>
        <translation>チューナーを表示</translation>
    </message>
    <message>
        <source>Hide Chords</source>
        <translation>コードを隠す</translation>
    </message>
    <message>
        <source>Show Chords</source>
        <translation>コードを表示</translation>
    </message>
    <message>
        <source>Show the Tone</source>
        <translation>トーンを表示</translation>
    </message>
    <message>
        <source>Show the Song</source>
        <translation>曲を表示</translation>
    </message>
    <message>
        <source>Stop Lyrics Auto-Scroll</source>
        <translation>歌詞の自動スクロールを停止</translation>
    </message>
    <message>
        <source>Start Lyrics Auto-Scroll</source>
        <translation>歌詞の自動スクロールを開始</translation>
    </message>
    <message>
        <source>Exit Performance Mode</source>
        <translation>パフォーマンスモードを終了</translation>
    </message>
    <message>
        <source>Performance Mode</source>
        <translation>パフォーマンスモード</translation>
    </message>
    <message>
        <source>Stop Chord Progression</source>
        <translation>コード進行を停止</translation>
    </message>
    <message>
        <source>Play Chord Progression</source>
        <translation>コード進行を再生</translation>
    </message>
    <message>
        <source>Mark Section End</source>
        <translation>セクションの終わりを指定</translation>
    </message>
    <message>
        <source>Mark Section Start</source>
        <translation>セクションの始まりを指定</translation>
    </message>
    <message>
        <source>Bring Back Vocals and Lead</source>
        <translation>ボーカルとリードを戻す</translation>
    </message>
    <message>
        <source>Take Out Vocals and Lead</source>
        <translation>ボーカルとリードを消す</translation>
    </message>
    <message>
        <source>Turn Off Computer Audio</source>
        <translation>コンピュータのオーディオをオフ</translation>
    </message>
    <message>
        <source>Play Along with Computer Audio</source>
        <translation>コンピュータのオーディオに合わせて弾く</translation>
    </message>
    <message>
        <source>Stop Capturing</source>
        <translation>取り込みを停止</translation>
    </message>
    <message>
        <source>Capture Computer Audio as Backing Track</source>
        <translation>コンピュータのオーディオをバッキングトラックとして取り込む</translation>
    </message>
    <message>
        <source>Stop Recording</source>
        <translation>録音を停止</translation>
    </message>
    <message>
        <source>Start Recording</source>
        <translation>録音を開始</translation>
    </message>
    <message>
        <source>About Fretvane</source>
        <translation>Fretvane について</translation>
    </message>
    <message numerus="yes">
        <source>%1 cents</source>
        <translation>
            <numerusform>%1 セント</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n semitones low</source>
        <translation>
            <numerusform>%n 半音低い</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n semitones high</source>
        <translation>
            <numerusform>%n 半音高い</numerusform>
        </translation>
    </message>
    <message>
        <source>In tune</source>
        <translation>合っています</translation>
    </message>
    <message>
        <source>Tune up to %1</source>
        <translation>%1 まで上げてください</translation>
    </message>
    <message>
        <source>Tune down to %1</source>
        <translation>%1 まで下げてください</translation>
    </message>
    <message>
        <source>Tune up</source>
        <translation>上げてください</translation>
    </message>
    <message>
        <source>Tune down</source>
        <translation>下げてください</translation>
    </message>
    <message>
        <source>Play a single note</source>
        <translation>単音を弾いてください</translation>
    </message>
    <message>
        <source>Play a single string</source>
        <translation>弦を1本だけ弾いてください</translation>
    </message>
    <message>
        <source>Listening with %1. Hold the instrument close and keep the room quiet.</source>
        <translation>%1 で聴いています。楽器を近づけ、部屋を静かにしてください。</translation>
    </message>
    <message>
        <source>Use the Guitar Input</source>
        <translation>ギター入力を使う</translation>
    </message>
    <message>
        <source>Listening to your guitar input</source>
        <translation>ギター入力を聴いています</translation>
    </message>
    <message>
        <source>Use the Microphone</source>
        <translation>マイクを使う</translation>
    </message>
    <message>
        <source>Tune an instrument that isn&apos;t plugged in, such as an acoustic guitar or a ukulele</source>
        <translation>アコースティックギターやウクレレなど、接続していない楽器をチューニングします</translation>
    </message>
    <message>
        <source>Audio is off, so the tuner can&apos;t hear your guitar.</source>
        <translation>オーディオがオフのため、チューナーはギターの音を聴けません。</translation>
    </message>
    <message>
        <source>This computer has no microphone or guitar input to listen with.</source>
        <translation>このコンピュータには、聴き取りに使えるマイクやギター入力がありません。</translation>
    </message>
    <message>
        <source>Fretvane needs microphone access to hear your instrument.</source>
        <translation>楽器の音を聴くには、Fretvane にマイクへのアクセスが必要です。</translation>
    </message>
    <message>
        <source>Open Settings</source>
        <translation>設定を開く</translation>
    </message>
    <message>
        <source>Use the arrows to set each string&apos;s note. It&apos;s kept as this instrument&apos;s custom tuning.</source>
        <translation>矢印で各弦の音を設定します。この楽器のカスタムチューニングとして保存されます。</translation>
    </message>
    <message>
        <source>Follows whichever string you play. Click a string to tune to that one only.</source>
        <translation>弾いた弦に合わせます。弦をクリックすると、その弦だけをチューニングします。</translation>
    </message>
    <message>
        <source>Tuning to %1 only. Click it again to follow whichever string you play.</source>
        <translation>%1 だけをチューニング中。もう一度クリックすると、弾いた弦に合わせます。</translation>
    </message>
    <message>
        <source>the microphone</source>
        <translation>マイク</translation>
    </message>
    <message>
        <source>TUNER</source>
        <translation>チューナー</translation>
    </message>
    <message>
        <source>Mute output</source>
        <translation>出力をミュート</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>Microphone level</source>
        <translation>マイクのレベル</translation>
    </message>
    <message>
        <source>Browse this instrument&apos;s tunings. To make your own, use the pencil beside the strings.</source>
        <translation>この楽器のチューニングを一覧します。自分で作るには、弦の横の鉛筆を使います。</translation>
    </message>
    <message>
        <source>Tuning: %1</source>
        <translation>チューニング：%1</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation>%1、%2</translation>
    </message>
    <message>
        <source>Raise</source>
        <translation>上げる</translation>
    </message>
    <message>
        <source>Lower</source>
        <translation>下げる</translation>
    </message>
    <message>
        <source>%1 string %2 a semitone</source>
        <translation>%2 弦を半音%1</translation>
    </message>
    <message>
        <source>String %1, %2</source>
        <translation>%1 弦、%2</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完了</translation>
    </message>
    <message>
        <source>Set each string&apos;s note yourself</source>
        <translation>各弦の音を自分で設定</translation>
    </message>
    <message>
        <source>Done setting strings</source>
        <translation>弦の設定を完了</translation>
    </message>
    <message>
        <source>Set each string&apos;s note</source>
        <translation>各弦の音を設定</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>カスタム</translation>
    </message>
    <message>
        <source>INPUT</source>
        <translation>入力</translation>
    </message>
    <message>
        <source>OUTPUT</source>
        <translation>出力</translation>
    </message>
    <message>
        <source>CLIP</source>
        <translation>クリップ</translation>
    </message>
    <message>
        <source>L   R</source>
        <translation>L   R</translation>
    </message>
    <message>
        <source>Lights when the input is close to full scale. Lower the gain on your interface.</source>
        <translation>入力がフルスケールに近づくと点灯します。オーディオインターフェースのゲインを下げてください。</translation>
    </message>
    <message>
        <source>STOMPS</source>
        <translation>ストンプ</translation>
    </message>
    <message>
        <source>AMP &amp; CAB</source>
        <translation>アンプ &amp; キャビネット</translation>
    </message>
    <message>
        <source>EFFECTS</source>
        <translation>エフェクト</translation>
    </message>
    <message>
        <source>drag a pedal to reorder</source>
        <translation>ペダルをドラッグして並べ替え</translation>
    </message>
    <message>
        <source>Add Pedal</source>
        <translation>ペダルを追加</translation>
    </message>
    <message>
        <source>Put another pedal on the board. A pedal&apos;s footswitch takes it off again.</source>
        <translation>ボードにペダルを追加します。ペダルのフットスイッチで再び外せます。</translation>
    </message>
    <message>
        <source>Noise Gate</source>
        <translation>ノイズゲート</translation>
    </message>
    <message>
        <source>Equalizer</source>
        <translation>イコライザー</translation>
    </message>
    <message>
        <source>Thresh</source>
        <translation>しきい値</translation>
    </message>
    <message>
        <source>Heel–Toe</source>
        <translation>ヒール–トゥ</translation>
    </message>
    <message>
        <source>Bright</source>
        <translation>ブライト</translation>
    </message>
    <message>
        <source>Oct Down</source>
        <translation>オク下</translation>
    </message>
    <message>
        <source>Oct Up</source>
        <translation>オク上</translation>
    </message>
    <message>
        <source>Pre-Dly</source>
        <translation>プリDly</translation>
    </message>
    <message>
        <source>LVL</source>
        <translation>音量</translation>
    </message>
    <message>
        <source>Shape</source>
        <translation>シェイプ</translation>
    </message>
    <message>
        <source>No IR loaded</source>
        <translation>IR未読み込み</translation>
    </message>
    <message>
        <source>No impulse response loaded</source>
        <translation>インパルス応答が読み込まれていません</translation>
    </message>
    <message>
        <source>Choose a File…</source>
        <translation>ファイルを選択…</translation>
    </message>
    <message>
        <source>Install an IR Pack…</source>
        <translation>IRパックをインストール…</translation>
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
        <translation>完了</translation>
    </message>
    <message>
        <source>About Fretvane</source>
        <translation>Fretvane について</translation>
    </message>
    <message>
        <source>Quit Fretvane</source>
        <translation>Fretvane を終了</translation>
    </message>
</context>
<context>
    <name>ContentView</name>
    <message>
        <source>My Preset</source>
        <translation>マイプリセット</translation>
    </message>
    <message>
        <source>My %1</source>
        <translation>マイ %1</translation>
    </message>
    <message>
        <source>Rename Song</source>
        <translation>曲の名前を変更</translation>
    </message>
    <message>
        <source>New Song</source>
        <translation>新しい曲</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>名前を変更</translation>
    </message>
    <message>
        <source>Create</source>
        <translation>作成</translation>
    </message>
    <message>
        <source>Starts with the current sound and no chords, lyrics or track.</source>
        <translation>今の音色で始まり、コード・歌詞・トラックはありません。</translation>
    </message>
    <message>
        <source>Keeps the rig, chords, progression, lyrics and backing track that are here now.</source>
        <translation>今のリグ、コード、コード進行、歌詞、バッキングトラックを引き継ぎます。</translation>
    </message>
    <message>
        <source>The song keeps everything else as it is.</source>
        <translation>曲のほかの内容はそのままです。</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Save Preset</source>
        <translation>プリセットを保存</translation>
    </message>
    <message>
        <source>Preset name</source>
        <translation>プリセット名</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Saves the current pedals, amp, cab and effects. Input gain and master volume aren't included.</source>
        <translation>今のペダル、アンプ、キャビネット、エフェクトを保存します。入力ゲインとマスターボリュームは含まれません。</translation>
    </message>
    <message>
        <source>Song name</source>
        <translation>曲名</translation>
    </message>
</context>
<context>
    <name>TonePage</name>
    <message>
        <source>TONE</source>
        <translation>トーン</translation>
    </message>
    <message>
        <source>Edit the Rig</source>
        <translation>リグを編集</translation>
    </message>
    <message>
        <source>Every pedal, the amp and the cabinet, to build a sound of your own</source>
        <translation>すべてのペダル、アンプ、キャビネットで自分だけのサウンドを作ります</translation>
    </message>
    <message>
        <source>Presets</source>
        <translation>プリセット</translation>
    </message>
    <message>
        <source>Back to the presets and the main knobs</source>
        <translation>プリセットとメインのノブに戻ります</translation>
    </message>
    <message>
        <source>All Pedals</source>
        <translation>すべてのペダル</translation>
    </message>
    <message>
        <source>Show every pedal, switched on or not</source>
        <translation>オンかオフかにかかわらず、すべてのペダルを表示します</translation>
    </message>
    <message>
        <source>Only Pedals in Use</source>
        <translation>使用中のペダルのみ</translation>
    </message>
    <message>
        <source>Show only the pedals that are switched on. The others are under Add Pedal.</source>
        <translation>オンになっているペダルだけを表示します。ほかのペダルは「ペダルを追加」にあります。</translation>
    </message>
    <message>
        <source>edited</source>
        <translation>編集済み</translation>
    </message>
    <message>
        <source>Kept with “%1”</source>
        <translation>「%1」に保存中</translation>
    </message>
    <message>
        <source>Changes to the tone, chords, progression, lyrics and track are saved into this song as you make them</source>
        <translation>トーン、コード、進行、歌詞、トラックの変更は、そのたびにこの曲に保存されます</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Save the changes into the preset “%1” (Ctrl+S)</source>
        <translation>変更をプリセット「%1」に保存（Ctrl+S）</translation>
    </message>
    <message>
        <source>Save as a Preset…</source>
        <translation>プリセットとして保存…</translation>
    </message>
    <message>
        <source>Keep this tone as a preset of your own, to use in other songs</source>
        <translation>このトーンを自分のプリセットとして残し、ほかの曲でも使えるようにします</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>リセット</translation>
    </message>
    <message>
        <source>Discard the changes and go back to the factory settings of “%1”.</source>
        <translation>変更を破棄して、「%1」の工場出荷時の設定に戻します。</translation>
    </message>
    <message>
        <source>Discard the changes and go back to “%1” as it came in its pack.</source>
        <translation>変更を破棄して、パックに入っていたときの「%1」に戻します。</translation>
    </message>
    <message>
        <source>Discard the changes and go back to “%1” as it was last saved.</source>
        <translation>変更を破棄して、最後に保存した「%1」に戻します。</translation>
    </message>
    <message>
        <source>The amp is switched off in this sound. Turn it on in Edit the Rig.</source>
        <translation>このサウンドではアンプがオフです。「リグを編集」でオンにできます。</translation>
    </message>
    <message>
        <source>Reverb</source>
        <translation>リバーブ</translation>
    </message>
    <message>
        <source>How much reverb. All the way down switches it off.</source>
        <translation>リバーブの量。いちばん下まで回すとオフになります。</translation>
    </message>
</context>
<context>
    <name>AppModel</name>
    <message>
        <source>There are too few chords on the sheet to find them in the track. Play the track and tap along instead.</source>
        <translation>シートのコードが少なすぎて、トラックの中で見つけられません。トラックを再生して、タップで合わせてください。</translation>
    </message>
    <message>
        <source>Listening found nothing to add to the lines you have lined up.</source>
        <translation>聴き取りでは、合わせ済みの行に加えられるものは見つかりませんでした。</translation>
    </message>
    <message>
        <source>The chords heard in the track don't follow the sheet's closely enough to line them up. Play the track and tap along instead.</source>
        <translation>トラックで聞こえたコードがシートのコードと十分に一致しないため、揃えられません。トラックを再生して、タップで合わせてください。</translation>
    </message>
    <message>
        <source>IR file not found: %1</source>
        <translation>IR ファイルが見つかりません：%1</translation>
    </message>
    <message>
        <source>Couldn't read %1</source>
        <translation>%1 を読み込めませんでした</translation>
    </message>
    <message>
        <source>Choose a speaker cabinet impulse response (WAV or AIFF)</source>
        <translation>スピーカーキャビネットのインパルスレスポンスを選択（WAV または AIFF）</translation>
    </message>
    <message>
        <source>Audio files</source>
        <translation>オーディオファイル</translation>
    </message>
    <message>
        <source>All files</source>
        <translation>すべてのファイル</translation>
    </message>
    <message>
        <source>Input</source>
        <translation>入力</translation>
    </message>
    <message>
        <source>Output</source>
        <translation>出力</translation>
    </message>
    <message>
        <source>No audio output device found.</source>
        <translation>オーディオ出力デバイスが見つかりません。</translation>
    </message>
    <message>
        <source>Audio device disconnected. Reconnect it, or pick another in Settings.</source>
        <translation>オーディオデバイスが切断されました。再接続するか、設定で別のデバイスを選んでください。</translation>
    </message>
    <message>
        <source>Couldn't reach computer audio</source>
        <translation>コンピューターのオーディオにアクセスできませんでした</translation>
    </message>
    <message>
        <source>The virtual audio device was disconnected, so Meeting Mode is off.</source>
        <translation>仮想オーディオデバイスが切断されたため、ミーティングモードをオフにしました。</translation>
    </message>
    <message>
        <source>Choose a preset or IR pack: a .vanepack or .zip file, or a folder of impulse responses</source>
        <translation>プリセットまたは IR パックを選択：.vanepack / .zip ファイル、またはインパルスレスポンスのフォルダ</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>インストール</translation>
    </message>
    <message>
        <source>Packs</source>
        <translation>パック</translation>
    </message>
    <message>
        <source>Installed “%1”: %2 and %3</source>
        <translation>「%1」をインストールしました：%2、%3</translation>
    </message>
    <message numerus="yes">
        <source>Installed “%1”: %n impulse responses, in the cabinet's IR menu</source>
        <translation>
            <numerusform>「%1」をインストールしました：インパルスレスポンス %n 個（キャビネットの IR メニューにあります）</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 is too big to be a pack</source>
        <translation>%1 はパックとしては大きすぎます</translation>
    </message>
    <message>
        <source>%1 has no presets or impulse responses in it</source>
        <translation>%1 にはプリセットもインパルスレスポンスも入っていません</translation>
    </message>
    <message>
        <source>Couldn't read %1 as a pack</source>
        <translation>%1 をパックとして読み込めませんでした</translation>
    </message>
    <message>
        <source>Saves your presets and their impulse responses as one file that Fretvane on another computer can install.</source>
        <translation>プリセットとそのインパルスレスポンスを 1 つのファイルに保存します。別のコンピュータの Fretvane でインストールできます。</translation>
    </message>
    <message>
        <source>My Presets</source>
        <translation>マイプリセット</translation>
    </message>
    <message>
        <source>Couldn't save %1</source>
        <translation>%1 を保存できませんでした</translation>
    </message>
    <message>
        <source>%1 is too big to be a song sheet</source>
        <translation>%1 は大きすぎて曲のシートとして開けません</translation>
    </message>
    <message>
        <source>%1 isn't a text file</source>
        <translation>%1 はテキストファイルではありません</translation>
    </message>
    <message>
        <source>%1 is from a version of Guitar Pro that Fretvane can't read</source>
        <translation>%1 は Fretvane が読めない Guitar Pro のバージョンのファイルです</translation>
    </message>
    <message>
        <source>%1 isn't a Guitar Pro file Fretvane can read</source>
        <translation>%1 は Fretvane が読める Guitar Pro ファイルではありません</translation>
    </message>
    <message>
        <source>Couldn't open %1</source>
        <translation>%1 を開けませんでした</translation>
    </message>
    <message>
        <source>Choose a song sheet: a ChordPro file, a chord sheet or tab saved as text, or a Guitar Pro file</source>
        <translation>曲のシートを選んでください：ChordPro ファイル、テキストで保存したコード譜やタブ譜、または Guitar Pro ファイル</translation>
    </message>
    <message>
        <source>Song sheets</source>
        <translation>曲のシート</translation>
    </message>
    <message>
        <source>%1 has nothing in it</source>
        <translation>%1 には何も入っていません</translation>
    </message>
    <message>
        <source>“%1” has no guitar, bass or other fretted part to show</source>
        <translation>「%1」には表示できるギター、ベース、その他のフレット楽器のパートがありません</translation>
    </message>
    <message>
        <source>Which part of “%1”?</source>
        <translation>「%1」のどのパートを表示しますか？</translation>
    </message>
    <message>
        <source>A Guitar Pro file holds a part for each instrument. The sheet shows one; open the file again for another.</source>
        <translation>Guitar Pro ファイルには楽器ごとにパートがあります。シートにはひとつだけ表示されます。別のパートはファイルをもう一度開いてください。</translation>
    </message>
    <message>
        <source>Track %1</source>
        <translation>トラック %1</translation>
    </message>
    <message numerus="yes">
        <source>%1. %2 (%n strings)</source>
        <translation>
            <numerusform>%1. %2（%n 弦）</numerusform>
        </translation>
    </message>
    <message>
        <source>Open</source>
        <translation>開く</translation>
    </message>
    <message>
        <source>Replace the sheet with “%1”?</source>
        <translation>シートを「%1」に置き換えますか？</translation>
    </message>
    <message>
        <source>The sheet on screen isn't kept in a song or a file.</source>
        <translation>画面のシートは曲にもファイルにも保存されていません。</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>置き換える</translation>
    </message>
    <message>
        <source>“%1” already has a sheet</source>
        <translation>「%1」にはすでにシートがあります</translation>
    </message>
    <message>
        <source>Replace it with “%1”, or close the song and open “%1” on its own? Closing the song keeps it as it is.</source>
        <translation>「%1」に置き換えますか？それとも曲を閉じて「%1」だけを開きますか？曲を閉じても曲はそのまま残ります。</translation>
    </message>
    <message>
        <source>Close Song and Open</source>
        <translation>曲を閉じて開く</translation>
    </message>
    <message>
        <source>Replace Sheet</source>
        <translation>シートを置き換える</translation>
    </message>
    <message>
        <source>Song Sheet</source>
        <translation>曲のシート</translation>
    </message>
    <message>
        <source>Saves the sheet as a ChordPro file. In your sheets folder it shows up in the sheet library.</source>
        <translation>シートを ChordPro ファイルとして保存します。シートのフォルダに保存するとシートライブラリに表示されます。</translation>
    </message>
    <message>
        <source>ChordPro files</source>
        <translation>ChordPro ファイル</translation>
    </message>
    <message>
        <source>Choose the folder where you keep song sheets: ChordPro files, chord sheets and tabs</source>
        <translation>曲のシートを保管するフォルダを選んでください：ChordPro ファイル、コード譜、タブ譜</translation>
    </message>
    <message>
        <source>Use This Folder</source>
        <translation>このフォルダを使う</translation>
    </message>
    <message numerus="yes">
        <source>Saved %n presets as “%1”</source>
        <translation>
            <numerusform>プリセット %n 個を「%1」として保存しました</numerusform>
        </translation>
    </message>
    <message>
        <source>Remove the pack “%1”?</source>
        <translation>パック「%1」を削除しますか？</translation>
    </message>
    <message>
        <source>Its presets and impulse responses go with it. Songs and presets of your own that use one of its impulse responses will say the file is missing.</source>
        <translation>プリセットとインパルスレスポンスも一緒に削除されます。そのインパルスレスポンスを使う自分の曲やプリセットでは、ファイルが見つからないと表示されます。</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message numerus="yes">
        <source>%n presets</source>
        <translation>
            <numerusform>プリセット %n 個</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n impulse responses</source>
        <translation>
            <numerusform>インパルスレスポンス %n 個</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>PresetStore</name>
    <message>
        <source>Your presets couldn't be read. The file was kept as “%1”.</source>
        <translation>プリセットを読み込めませんでした。ファイルは「%1」として保存してあります。</translation>
    </message>
    <message>
        <source>Your presets in “%1” couldn't be read.</source>
        <translation>「%1」のプリセットを読み込めませんでした。</translation>
    </message>
    <message>
        <source>Couldn't save your presets: %1</source>
        <translation>プリセットを保存できませんでした：%1</translation>
    </message>
</context>
<context>
    <name>SongStore</name>
    <message>
        <source>Your songs couldn't be read. The file was kept as “%1”.</source>
        <translation>曲を読み込めませんでした。ファイルは「%1」として保存してあります。</translation>
    </message>
    <message>
        <source>Your songs in “%1” couldn't be read.</source>
        <translation>「%1」の曲を読み込めませんでした。</translation>
    </message>
    <message>
        <source>Couldn't save your songs: %1</source>
        <translation>曲を保存できませんでした：%1</translation>
    </message>
</context>
<context>
    <name>fv::Footswitch</name>
    <message>
        <source>Turn on</source>
        <translation>オンにする</translation>
    </message>
    <message>
        <source>Turn off</source>
        <translation>オフにする</translation>
    </message>
    <message>
        <source>On</source>
        <translation>オン</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>オフ</translation>
    </message>
</context>
<context>
    <name>HeaderBar</name>
    <message>
        <source>Turn Audio On</source>
        <translation>オーディオをオン</translation>
    </message>
    <message>
        <source>Audio is off: nothing plays and Fretvane isn't listening. Click to start it (Ctrl+R).</source>
        <translation>オーディオはオフです：何も鳴らず、Fretvane は聴いていません。クリックで開始します（Ctrl+R）。</translation>
    </message>
    <message>
        <source>Fretvane can't hear your guitar</source>
        <translation>Fretvane にギターが聞こえません</translation>
    </message>
    <message>
        <source>Fretvane can't hear your guitar. Playing along with tracks still works.</source>
        <translation>Fretvane にギターが聞こえません。トラックに合わせた演奏はできます。</translation>
    </message>
    <message>
        <source>The sound is breaking up</source>
        <translation>音が途切れています</translation>
    </message>
    <message>
        <source>The audio dropped out because the buffer is too small. Click to raise it in Settings.</source>
        <translation>バッファが小さすぎて音が途切れました。クリックして設定で大きくしてください。</translation>
    </message>
    <message>
        <source>Fretvane needs microphone access to hear your guitar</source>
        <translation>ギターを聴くには Fretvane にマイクへのアクセスが必要です</translation>
    </message>
    <message>
        <source>Open Settings</source>
        <translation>設定を開く</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>再試行</translation>
    </message>
    <message>
        <source>Delete “%1”</source>
        <translation>「%1」を削除</translation>
    </message>
    <message>
        <source>Remove “%1”…</source>
        <translation>「%1」を削除…</translation>
    </message>
    <message>
        <source>Reset to Factory Settings</source>
        <translation>工場出荷時の設定に戻す</translation>
    </message>
    <message>
        <source>Reset to Saved Settings</source>
        <translation>保存した設定に戻す</translation>
    </message>
    <message>
        <source>Song</source>
        <translation>曲</translation>
    </message>
    <message>
        <source>Tone</source>
        <translation>トーン</translation>
    </message>
    <message>
        <source>The song: its lyrics, chords and tabs (Ctrl+J)</source>
        <translation>曲：歌詞、コード、タブ譜（Ctrl+J）</translation>
    </message>
    <message>
        <source>The tone: your guitar's sound (Ctrl+J)</source>
        <translation>トーン：ギターのサウンド（Ctrl+J）</translation>
    </message>
    <message>
        <source>No Song</source>
        <translation>曲なし</translation>
    </message>
    <message>
        <source>Changes to the tone, chords, progression, lyrics and track are saved into this song as you make them</source>
        <translation>トーン、コード、進行、歌詞、トラックの変更は、その都度この曲に保存されます</translation>
    </message>
    <message>
        <source>Songs keep a tone, chords, progression, lyrics and backing track together. Save what's here as a song, or open one.</source>
        <translation>曲はトーン、コード、進行、歌詞、伴奏トラックをまとめて保存します。今の内容を曲として保存するか、曲を開いてください。</translation>
    </message>
    <message>
        <source>No songs yet</source>
        <translation>まだ曲がありません</translation>
    </message>
    <message>
        <source>New Empty Song…</source>
        <translation>新しい空の曲…</translation>
    </message>
    <message>
        <source>Save as New Song…</source>
        <translation>新しい曲として保存…</translation>
    </message>
    <message>
        <source>Rename…</source>
        <translation>名前を変更…</translation>
    </message>
    <message>
        <source>Close Song</source>
        <translation>曲を閉じる</translation>
    </message>
    <message>
        <source>Meeting Mode</source>
        <translation>ミーティングモード</translation>
    </message>
    <message>
        <source>Meeting Mode is on: your voice and guitar are going to the call (Meta+Ctrl+M)</source>
        <translation>ミーティングモードはオンです：声とギターが通話に送られています（Meta+Ctrl+M）</translation>
    </message>
    <message>
        <source>Controlled from </source>
        <translation>操作元：</translation>
    </message>
    <message>
        <source>Chords</source>
        <translation>コード</translation>
    </message>
    <message>
        <source>Tuner</source>
        <translation>チューナー</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>設定</translation>
    </message>
    <message>
        <source>Chords (Ctrl+K)</source>
        <translation>コード（Ctrl+K）</translation>
    </message>
    <message>
        <source>Tuner (Ctrl+T)</source>
        <translation>チューナー（Ctrl+T）</translation>
    </message>
    <message>
        <source>Settings (Ctrl+,)</source>
        <translation>設定（Ctrl+,）</translation>
    </message>
    <message>
        <source>Click to dismiss</source>
        <translation>クリックで閉じる</translation>
    </message>
    <message>
        <source>Previous preset (Ctrl+←)</source>
        <translation>前のプリセット（Ctrl+←）</translation>
    </message>
    <message>
        <source>Next preset (Ctrl+→)</source>
        <translation>次のプリセット（Ctrl+→）</translation>
    </message>
    <message>
        <source>Untitled</source>
        <translation>無題</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Save As…</source>
        <translation>別名で保存…</translation>
    </message>
    <message>
        <source>Packs</source>
        <translation>パック</translation>
    </message>
    <message>
        <source>Install a Pack…</source>
        <translation>パックをインストール…</translation>
    </message>
    <message>
        <source>Save My Presets as a Pack…</source>
        <translation>マイプリセットをパックとして保存…</translation>
    </message>
    <message>
        <source>Show Packs in File Manager</source>
        <translation>ファイルマネージャでパックを表示</translation>
    </message>
</context>
<context>
    <name>fv::MIDILearnable</name>
    <message>
        <source>MIDI: CC %1</source>
        <translation>MIDI: CC %1</translation>
    </message>
    <message>
        <source>Learn MIDI Control</source>
        <translation>MIDIコントロールを学習</translation>
    </message>
    <message>
        <source>Re-learn MIDI Control</source>
        <translation>MIDIコントロールを再学習</translation>
    </message>
    <message>
        <source>Forget MIDI Control</source>
        <translation>MIDIコントロールを解除</translation>
    </message>
</context>
<context>
    <name>fv::MIDILearnBanner</name>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Move a knob, fader or pedal on your MIDI controller to control “%1”</source>
        <translation>「%1」を操作するには、MIDIコントローラーのノブ、フェーダー、またはペダルを動かしてください</translation>
    </message>
</context>
<context>
    <name>AmpHead</name>
    <message>
        <source>Amp channel</source>
        <translation>アンプチャンネル</translation>
    </message>
    <message>
        <source>Amp on / bypass</source>
        <translation>アンプ オン / バイパス</translation>
    </message>
    <message>
        <source>BYPASS</source>
        <translation>バイパス</translation>
    </message>
    <message>
        <source>ON</source>
        <translation>オン</translation>
    </message>
</context>
<context>
    <name>Cabinet</name>
    <message>
        <source>CAB OFF</source>
        <translation>キャビ オフ</translation>
    </message>
    <message>
        <source>CAB ON</source>
        <translation>キャビ オン</translation>
    </message>
    <message>
        <source>Choose a File…</source>
        <translation>ファイルを選択…</translation>
    </message>
    <message>
        <source>Install an IR Pack…</source>
        <translation>IRパックをインストール…</translation>
    </message>
    <message>
        <source>Load IR</source>
        <translation>IR読み込み</translation>
    </message>
    <message>
        <source>Mic Pos</source>
        <translation>マイク位置</translation>
    </message>
    <message>
        <source>Load a cabinet impulse response: a WAV or AIFF file, or one from an installed pack</source>
        <translation>キャビネットのインパルス応答を読み込みます：WAV または AIFF ファイル、またはインストール済みパックのもの</translation>
    </message>
    <message>
        <source>No IR loaded</source>
        <translation>IR 未読み込み</translation>
    </message>
    <message>
        <source>No impulse response loaded</source>
        <translation>インパルス応答が読み込まれていません</translation>
    </message>
</context>
<context>
    <name>PedalView</name>
    <message>
        <source>CLOSED</source>
        <translation>クローズ</translation>
    </message>
    <message>
        <source>OPEN</source>
        <translation>オープン</translation>
    </message>
    <message>
        <source>Drag the pedal anywhere to change the order</source>
        <translation>ペダルをドラッグして順番を変えます</translation>
    </message>
</context>
<context>
    <name>Updater</name>
    <message>
        <source>The update that arrived isn&apos;t a Fretvane this copy can trust, so it was thrown away.</source>
        <translation>届いたアップデートはこのコピーが信頼できる Fretvane ではないため、破棄しました。</translation>
    </message>
    <message>
        <source>Couldn&apos;t reach the update server.</source>
        <translation>アップデートサーバーに接続できませんでした。</translation>
    </message>
    <message>
        <source>The update didn&apos;t download. It will be tried again later.</source>
        <translation>アップデートをダウンロードできませんでした。後でもう一度試します。</translation>
    </message>
    <message>
        <source>The update that arrived isn&apos;t the one Fretvane&apos;s makers signed, so it was thrown away.</source>
        <translation>届いたアップデートは Fretvane の開発元が署名したものではないため、破棄しました。</translation>
    </message>
    <message>
        <source>The update couldn&apos;t be unpacked.</source>
        <translation>アップデートを展開できませんでした。</translation>
    </message>
    <message>
        <source>Fretvane can&apos;t update itself from where it is. Install it with “./dev install” in its source folder, or download the new version.</source>
        <translation>Fretvane は今の場所から自分をアップデートできません。ソースフォルダで “./dev install” を実行してインストールするか、新しいバージョンをダウンロードしてください。</translation>
    </message>
</context>
<context>
    <name>AudioSettings</name>
    <message>
        <source>No guitar input</source>
        <translation>ギター入力なし</translation>
    </message>
    <message>
        <source>No guitar input found</source>
        <translation>ギター入力が見つかりません</translation>
    </message>
    <message>
        <source>No microphone access</source>
        <translation>マイクにアクセスできません</translation>
    </message>
    <message>
        <source>Output 1 (mono)</source>
        <translation>出力 1（モノラル）</translation>
    </message>
    <message>
        <source>Outputs %1–%2</source>
        <translation>出力 %1–%2</translation>
    </message>
    <message numerus="yes">
        <source>%n samples (%1 ms)</source>
        <translation>
            <numerusform>%n サンプル（%1 ms）</numerusform>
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
            <numerusform>DSP %1% · ドロップアウト %n 回</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 · play-along only → %2</source>
        <translation>%1 · 伴奏のみ → %2</translation>
    </message>
    <message>
        <source>In %1</source>
        <translation>入力 %1</translation>
    </message>
    <message>
        <source>Bluetooth adds 150 ms or more of delay, which is too much to play along with. Use wired headphones on your interface.</source>
        <translation>Bluetooth では 150 ms 以上の遅れが出るため、合わせて弾けません。オーディオインターフェースに有線のヘッドフォンをつないでください。</translation>
    </message>
    <message>
        <source>The built-in mic and speakers will feed back. Use headphones.</source>
        <translation>内蔵マイクとスピーカーではハウリングが起きます。ヘッドフォンを使ってください。</translation>
    </message>
    <message>
        <source>Input and output are different devices, so they're joined with drift correction. Using one interface for both gives the lowest latency.</source>
        <translation>入力と出力が別のデバイスなので、ドリフト補正でつないでいます。入出力に同じインターフェースを使うと遅延がいちばん小さくなります。</translation>
    </message>
    <message>
        <source>CC %1</source>
        <translation>CC %1</translation>
    </message>
    <message>
        <source>None connected</source>
        <translation>接続なし</translation>
    </message>
    <message>
        <source>No phones</source>
        <translation>接続中の電話はありません</translation>
    </message>
    <message>
        <source>Wrong codes tried: %1. If they weren&apos;t yours, make a new code.</source>
        <translation>間違ったコードの試行：%1 回。心当たりがなければ、新しいコードを作ってください。</translation>
    </message>
    <message>
        <source>On: your voice and guitar are going to the call</source>
        <translation>オン：声とギターを通話に送っています</translation>
    </message>
    <message>
        <source>Play guitar in a call</source>
        <translation>通話でギターを弾く</translation>
    </message>
</context>
<context>
    <name>AudioSettingsView</name>
    <message>
        <source>Settings</source>
        <translation>設定</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>オーディオ</translation>
    </message>
    <message>
        <source>Start or stop audio (Ctrl+R)</source>
        <translation>オーディオを開始・停止（Ctrl+R）</translation>
    </message>
    <message>
        <source>Route</source>
        <translation>経路</translation>
    </message>
    <message>
        <source>Share of each audio buffer spent processing. Dropouts mean the buffer was too small; raise it below.</source>
        <translation>各オーディオバッファのうち処理に使った割合です。ドロップアウトはバッファが小さすぎるしるしです。下で大きくしてください。</translation>
    </message>
    <message>
        <source>Processing</source>
        <translation>処理</translation>
    </message>
    <message>
        <source>Input — where your guitar comes in</source>
        <translation>入力 — ギターをつなぐところ</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>デバイス</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>チャンネル</translation>
    </message>
    <message>
        <source>Output — headphones or monitors</source>
        <translation>出力 — ヘッドフォンまたはモニター</translation>
    </message>
    <message>
        <source>Channels</source>
        <translation>チャンネル</translation>
    </message>
    <message>
        <source>Latency</source>
        <translation>レイテンシー</translation>
    </message>
    <message>
        <source>Buffer size</source>
        <translation>バッファサイズ</translation>
    </message>
    <message>
        <source>Sample rate</source>
        <translation>サンプルレート</translation>
    </message>
    <message>
        <source>Round-trip latency</source>
        <translation>往復レイテンシー</translation>
    </message>
    <message>
        <source>Running</source>
        <translation>動作中</translation>
    </message>
    <message>
        <source>Audio is off</source>
        <translation>オーディオはオフです</translation>
    </message>
    <message>
        <source>Stop Audio</source>
        <translation>オーディオを停止</translation>
    </message>
    <message>
        <source>Start Audio</source>
        <translation>オーディオを開始</translation>
    </message>
    <message>
        <source>No guitar input (play along only)</source>
        <translation>ギター入力なし（伴奏のみ）</translation>
    </message>
    <message>
        <source>Device setting</source>
        <translation>デバイスの設定</translation>
    </message>
    <message>
        <source>iPhone Remote</source>
        <translation>iPhone リモート</translation>
    </message>
    <message>
        <source>Allow VaneRemote on this network</source>
        <translation>このネットワークで VaneRemote を許可</translation>
    </message>
    <message>
        <source>Pairing code</source>
        <translation>ペアリングコード</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>接続中</translation>
    </message>
    <message>
        <source>Meeting Mode</source>
        <translation>ミーティングモード</translation>
    </message>
    <message>
        <source>Open…</source>
        <translation>開く…</translation>
    </message>
    <message>
        <source>Your voice and your guitar, as one microphone for Zoom, Teams, Discord or a call in the browser.</source>
        <translation>声とギターをひとつのマイクにまとめて、Zoom、Teams、Discord やブラウザでの通話に使えます。</translation>
    </message>
    <message>
        <source>MIDI</source>
        <translation>MIDI</translation>
    </message>
    <message>
        <source>Controllers</source>
        <translation>コントローラー</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>Right-click any knob, switch or looper button and choose Learn MIDI Control. Program Change messages pick presets in menu order.</source>
        <translation>ノブ、スイッチ、ルーパーのボタンを右クリックして「MIDIコントロールを学習」を選びます。プログラムチェンジはメニューの順にプリセットを選びます。</translation>
    </message>
    <message>
        <source>Reset MIDI Mappings</source>
        <translation>MIDI 割り当てをリセット</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>言語</translation>
    </message>
    <message>
        <source>Same as this computer</source>
        <translation>このコンピューターと同じ</translation>
    </message>
    <message>
        <source>Fretvane changes language the next time it opens.</source>
        <translation>Fretvane の言語は次に開いたときに切り替わります。</translation>
    </message>
    <message>
        <source>Advanced</source>
        <translation>詳細</translation>
    </message>
    <message>
        <source>Show the advanced features</source>
        <translation>詳細機能を表示</translation>
    </message>
    <message>
        <source>Preset and IR packs, cabinet impulse responses of your own and the cabinet's microphone, MIDI control, reordering pedals, recording a DI track, and the tab editor's technique buttons.</source>
        <translation>プリセットと IR パック、自分のキャビネットのインパルス応答とキャビネットのマイク、MIDI コントロール、ペダルの並べ替え、DI トラックの録音、タブ譜エディターの奏法ボタン。</translation>
    </message>
    <message>
        <source>Refresh Devices</source>
        <translation>デバイスを再検出</translation>
    </message>
    <message>
        <source>Setup Guide…</source>
        <translation>セットアップガイド…</translation>
    </message>
    <message>
        <source>Walk through choosing your guitar's input, where to listen, and the level</source>
        <translation>ギターの入力、聴く場所、レベルを順に選んでいきます</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完了</translation>
    </message>
</context>
<context>
    <name>SettingsStore</name>
    <message>
        <source>Your settings couldn&apos;t be read. The file was kept as “%1”.</source>
        <translation>設定を読み込めませんでした。ファイルは「%1」として保存してあります。</translation>
    </message>
    <message>
        <source>Your settings in “%1” couldn&apos;t be read.</source>
        <translation>「%1」の設定を読み込めませんでした。</translation>
    </message>
    <message>
        <source>Couldn&apos;t save your settings in “%1”.</source>
        <translation>「%1」に設定を保存できませんでした。</translation>
    </message>
</context>
</TS>
