<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>AppModel</name>
    <message>
        <source>Couldn't make the loopback device: %1</source>
        <translation>ループバックデバイスを作成できませんでした: %1</translation>
    </message>
</context>
<context>
    <name>SoundServer</name>
    <message>
        <source>the sound server's client could not start</source>
        <translation>サウンドサーバーのクライアントを起動できませんでした</translation>
    </message>
    <message>
        <source>the sound server did not answer in time</source>
        <translation>サウンドサーバーが時間内に応答しませんでした</translation>
    </message>
</context>
</TS>
