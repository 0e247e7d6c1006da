<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>AppModel</name>
    <message>
        <source>Can't find </source>
        <translation>見つかりません: </translation>
    </message>
</context>
</TS>
