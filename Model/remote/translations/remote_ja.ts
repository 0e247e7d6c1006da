<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>AudioSettingsView</name>
    <message>
        <source>New Code</source>
        <translation>新しいコード</translation>
    </message>
    <message>
        <source>Disconnects paired phones; they&apos;ll need the new code</source>
        <translation>ペアリング済みの電話は切断され、新しいコードが必要になります</translation>
    </message>
</context>
</TS>
