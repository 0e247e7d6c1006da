<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh">
<context>
    <name>UpdateView</name>
    <message>
        <source>Later</source>
        <translation>以后再说</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>好</translation>
    </message>
    <message>
        <source>You have version %1 (%2).</source>
        <translation>你的版本是 %1（%2）。</translation>
    </message>
    <message>
        <source>Look for updates automatically</source>
        <translation>自动检查更新</translation>
    </message>
    <message>
        <source>Once a day Fretvane asks %1 whether there is a newer version, and downloads it in the background. Nothing about you or your songs is sent.</source>
        <translation>Fretvane 每天向 %1 询问一次是否有新版本，并在后台下载。不会发送任何关于你或你的歌曲的信息。</translation>
    </message>
    <message>
        <source>Downloading Fretvane %1…</source>
        <translation>正在下载 Fretvane %1…</translation>
    </message>
    <message>
        <source>It is checked when it arrives, and goes in when you restart Fretvane. You can carry on playing.</source>
        <translation>下载完成后会进行校验，并在你重新启动 Fretvane 时安装。你可以继续演奏。</translation>
    </message>
    <message>
        <source>Fretvane %1 is ready</source>
        <translation>Fretvane %1 已准备就绪</translation>
    </message>
    <message>
        <source>It goes in when you restart Fretvane, or by itself the next time you quit. Your songs, presets and settings stay as they are.</source>
        <translation>它会在你重新启动 Fretvane 时安装，或在你下次退出时自动安装。你的歌曲、预设和设置都会保持不变。</translation>
    </message>
    <message>
        <source>Restart and Update</source>
        <translation>重新启动并更新</translation>
    </message>
    <message>
        <source>Fretvane %1 is out</source>
        <translation>Fretvane %1 已发布</translation>
    </message>
    <message>
        <source>Download…</source>
        <translation>下载…</translation>
    </message>
    <message>
        <source>The update didn&apos;t work</source>
        <translation>更新未成功</translation>
    </message>
    <message>
        <source>Check Now</source>
        <translation>立即检查</translation>
    </message>
    <message>
        <source>Fretvane %1</source>
        <translation>Fretvane %1</translation>
    </message>
    <message>
        <source>Looking for updates…</source>
        <translation>正在检查更新…</translation>
    </message>
    <message>
        <source>Fretvane is up to date</source>
        <translation>Fretvane 已是最新版本</translation>
    </message>
</context>
<context>
    <name>UpdateBadge</name>
    <message>
        <source>Update to %1</source>
        <translation>更新到 %1</translation>
    </message>
    <message>
        <source>A newer Fretvane is ready. Click to see what changed and restart into it.</source>
        <translation>有更新的 Fretvane 已准备就绪。点按查看更新内容并重新启动到新版本。</translation>
    </message>
</context>
<context>
    <name>Updates</name>
    <message>
        <source>Fretvane %1 needs a newer system (GNU C Library %2 or later).</source>
        <translation>Fretvane %1 需要更新的系统（GNU C 库 %2 或更高版本）。</translation>
    </message>
</context>
</TS>
