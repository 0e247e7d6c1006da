<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>AppModel</name>
    <message>
        <source>No audio device found</source>
        <translation>オーディオデバイスが見つかりません</translation>
    </message>
</context>
<context>
    <name>HeaderBar</name>
    <message>
        <source>Connect an audio interface or start your desktop's sound server, then click Retry.</source>
        <translation>オーディオインターフェースを接続するか、デスクトップのサウンドサーバーを起動してから「再試行」をクリックしてください。</translation>
    </message>
</context>
</TS>
