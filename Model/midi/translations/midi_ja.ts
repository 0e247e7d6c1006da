<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>MIDI</name>
    <message>
        <source>Looper · Rec/Play/Dub</source>
        <translation>ルーパー · 録音/再生/重ね録り</translation>
    </message>
    <message>
        <source>Looper · Stop</source>
        <translation>ルーパー · 停止</translation>
    </message>
    <message>
        <source>Looper · Undo</source>
        <translation>ルーパー · 取り消す</translation>
    </message>
    <message>
        <source>Looper · Clear</source>
        <translation>ルーパー · 消去</translation>
    </message>
    <message>
        <source>Backing Track · Play/Pause</source>
        <translation>バッキングトラック · 再生/一時停止</translation>
    </message>
    <message>
        <source>Backing Track · Mark Section (A–B)</source>
        <translation>バッキングトラック · 区間をマーク（A–B）</translation>
    </message>
    <message>
        <source>Chord Progression · Play/Stop</source>
        <translation>コード進行 · 再生/停止</translation>
    </message>
    <message>
        <source>Lyrics · Auto-Scroll</source>
        <translation>歌詞 · 自動スクロール</translation>
    </message>
    <message>
        <source>Next Preset</source>
        <translation>次のプリセット</translation>
    </message>
    <message>
        <source>Previous Preset</source>
        <translation>前のプリセット</translation>
    </message>
    <message>
        <source>Tuner</source>
        <translation>チューナー</translation>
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
        <source>Noise Gate</source>
        <translation>ノイズゲート</translation>
    </message>
    <message>
        <source>Wah</source>
        <translation>ワウ</translation>
    </message>
    <message>
        <source>Compressor</source>
        <translation>コンプレッサー</translation>
    </message>
    <message>
        <source>Overdrive</source>
        <translation>オーバードライブ</translation>
    </message>
    <message>
        <source>Distortion</source>
        <translation>ディストーション</translation>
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
        <source>Cabinet</source>
        <translation>キャビネット</translation>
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
        <source>Delay</source>
        <translation>ディレイ</translation>
    </message>
    <message>
        <source>Reverb</source>
        <translation>リバーブ</translation>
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
        <source>Looper</source>
        <translation>ルーパー</translation>
    </message>
    <message>
        <source>Backing Track</source>
        <translation>バッキングトラック</translation>
    </message>
    <message>
        <source>%1 on/off</source>
        <translation>%1 オン/オフ</translation>
    </message>
    <message>
        <source>%1 · %2</source>
        <translation>%1 · %2</translation>
    </message>
</context>
</TS>
