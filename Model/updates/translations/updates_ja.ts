<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>UpdateView</name>
    <message>
        <source>Later</source>
        <translation>後で</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>You have version %1 (%2).</source>
        <translation>現在のバージョンは %1（%2）です。</translation>
    </message>
    <message>
        <source>Look for updates automatically</source>
        <translation>アップデートを自動で確認</translation>
    </message>
    <message>
        <source>Once a day Fretvane asks %1 whether there is a newer version, and downloads it in the background. Nothing about you or your songs is sent.</source>
        <translation>Fretvane は 1 日に 1 回 %1 に新しいバージョンがあるか問い合わせ、バックグラウンドでダウンロードします。あなたや曲についての情報は送信されません。</translation>
    </message>
    <message>
        <source>Downloading Fretvane %1…</source>
        <translation>Fretvane %1 をダウンロード中…</translation>
    </message>
    <message>
        <source>It is checked when it arrives, and goes in when you restart Fretvane. You can carry on playing.</source>
        <translation>届いたら検証され、Fretvane を再起動するとインストールされます。演奏を続けて構いません。</translation>
    </message>
    <message>
        <source>Fretvane %1 is ready</source>
        <translation>Fretvane %1 の準備ができました</translation>
    </message>
    <message>
        <source>It goes in when you restart Fretvane, or by itself the next time you quit. Your songs, presets and settings stay as they are.</source>
        <translation>Fretvane を再起動したとき、または次に終了したときに自動でインストールされます。曲、プリセット、設定はそのまま残ります。</translation>
    </message>
    <message>
        <source>Restart and Update</source>
        <translation>再起動してアップデート</translation>
    </message>
    <message>
        <source>Fretvane %1 is out</source>
        <translation>Fretvane %1 が公開されました</translation>
    </message>
    <message>
        <source>Download…</source>
        <translation>ダウンロード…</translation>
    </message>
    <message>
        <source>The update didn&apos;t work</source>
        <translation>アップデートできませんでした</translation>
    </message>
    <message>
        <source>Check Now</source>
        <translation>今すぐ確認</translation>
    </message>
    <message>
        <source>Fretvane %1</source>
        <translation>Fretvane %1</translation>
    </message>
    <message>
        <source>Looking for updates…</source>
        <translation>アップデートを確認中…</translation>
    </message>
    <message>
        <source>Fretvane is up to date</source>
        <translation>Fretvane は最新です</translation>
    </message>
</context>
<context>
    <name>UpdateBadge</name>
    <message>
        <source>Update to %1</source>
        <translation>%1 にアップデート</translation>
    </message>
    <message>
        <source>A newer Fretvane is ready. Click to see what changed and restart into it.</source>
        <translation>新しい Fretvane の準備ができました。クリックすると変更点を確認して再起動できます。</translation>
    </message>
</context>
<context>
    <name>Updates</name>
    <message>
        <source>Fretvane %1 needs a newer system (GNU C Library %2 or later).</source>
        <translation>Fretvane %1 にはより新しいシステム（GNU C ライブラリ %2 以降）が必要です。</translation>
    </message>
</context>
</TS>
