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
<context>
    <name>LK</name>
    <message>
        <source>Muted</source>
        <translation>ミュート中</translation>
    </message>
    <message>
        <source>Your voice and guitar are now mixed into “%1”. You still hear the guitar on %2.</source>
        <translation>声とギターは「%1」にミックスされています。ギターは引き続き %2 で聞こえます。</translation>
    </message>
    <message>
        <source>Turn it on to send to “%1”. Your own output stays as it is.</source>
        <translation>オンにすると「%1」に送ります。自分の出力はそのままです。</translation>
    </message>
    <message>
        <source>Starting…</source>
        <translation>開始しています…</translation>
    </message>
    <message>
        <source>Audio is off: start it to send to the call.</source>
        <translation>オーディオがオフです：通話に送るにはオーディオを開始してください。</translation>
    </message>
    <message>
        <source>Use “%1”</source>
        <translation>「%1」を使う</translation>
    </message>
    <message>
        <source>No virtual audio device found</source>
        <translation>仮想オーディオデバイスが見つかりません</translation>
    </message>
    <message>
        <source>Meeting Mode sends the sound through a virtual audio device, which the meeting app then uses as its microphone. This computer doesn&apos;t have one Fretvane knows. Fretvane can add one to the sound server.</source>
        <translation>ミーティングモードは仮想オーディオデバイスを通して音を送り、会議アプリはそれをマイクとして使います。このコンピュータには Fretvane が知っている仮想デバイスがありません。Fretvane がサウンドサーバーに追加できます。</translation>
    </message>
    <message>
        <source>Creating…</source>
        <translation>作成しています…</translation>
    </message>
    <message>
        <source>Create Loopback Device</source>
        <translation>ループバックデバイスを作成</translation>
    </message>
    <message>
        <source>Meeting Mode sends the sound through a virtual audio device, which the meeting app then uses as its microphone. This computer doesn&apos;t have one Fretvane knows, and the sound server isn&apos;t answering just now.</source>
        <translation>ミーティングモードは仮想オーディオデバイスを通して音を送り、会議アプリはそれをマイクとして使います。このコンピュータには Fretvane が知っている仮想デバイスがなく、サウンドサーバーもいまは応答していません。</translation>
    </message>
    <message>
        <source>The sound server isn&apos;t answering; once it does, Fretvane can add them to it</source>
        <translation>サウンドサーバーが応答していません。応答すれば Fretvane がそれらを追加できます</translation>
    </message>
    <message>
        <source>Adds “%1” and “%2” to the sound server until it restarts</source>
        <translation>サウンドサーバーが再起動するまで「%1」と「%2」を追加します</translation>
    </message>
    <message>
        <source>Or in a terminal:</source>
        <translation>またはターミナルで：</translation>
    </message>
    <message>
        <source>It shows up here as soon as it is made; then turn Meeting Mode on.</source>
        <translation>作成されるとすぐここに表示されます。その後ミーティングモードをオンにしてください。</translation>
    </message>
    <message>
        <source>Meeting Mode sends the sound through a virtual audio device, which the meeting app then uses as its microphone. This computer has no sound server (PipeWire or PulseAudio) for Fretvane to add one to; the ALSA loopback card serves as well.</source>
        <translation>ミーティングモードは仮想オーディオデバイスを通して音を送り、会議アプリはそれをマイクとして使います。このコンピュータには Fretvane がデバイスを追加できるサウンドサーバー（PipeWire または PulseAudio）がありません。ALSA のループバックカードでも代用できます。</translation>
    </message>
    <message>
        <source>In a terminal:</source>
        <translation>ターミナルで：</translation>
    </message>
    <message>
        <source>It shows up here as soon as it is loaded; then turn Meeting Mode on.</source>
        <translation>読み込まれるとすぐここに表示されます。その後ミーティングモードをオンにしてください。</translation>
    </message>
    <message>
        <source>Or send to a virtual device you already have, if other apps can pick what it carries as a microphone:</source>
        <translation>または、ほかのアプリがその音をマイクとして選べるなら、手持ちの仮想デバイスに送ります：</translation>
    </message>
    <message>
        <source>In your meeting app, set the microphone to “%1”.</source>
        <translation>会議アプリでマイクを「%1」に設定してください。</translation>
    </message>
    <message>
        <source>In your meeting app, set the microphone to the one that carries “%1”.</source>
        <translation>会議アプリでマイクを「%1」の音を運ぶデバイスに設定してください。</translation>
    </message>
    <message>
        <source>Your voice is muted: only the guitar is sent. Click to unmute.</source>
        <translation>声はミュート中です：ギターだけが送られます。クリックでミュート解除。</translation>
    </message>
    <message>
        <source>Mute your voice and keep sending the guitar</source>
        <translation>声をミュートしてギターは送り続ける</translation>
    </message>
    <message>
        <source>Unmute your voice</source>
        <translation>声のミュートを解除</translation>
    </message>
    <message>
        <source>Mute your voice</source>
        <translation>声をミュート</translation>
    </message>
    <message>
        <source>Copied</source>
        <translation>コピーしました</translation>
    </message>
    <message>
        <source>Copy Name</source>
        <translation>名前をコピー</translation>
    </message>
    <message>
        <source>Copies the device&apos;s name, to find it in the meeting app&apos;s microphone list</source>
        <translation>デバイス名をコピーして、会議アプリのマイク一覧で探せるようにします</translation>
    </message>
    <message>
        <source>Wear headphones, so the call isn&apos;t picked up again by your microphone.</source>
        <translation>通話の音がマイクに再び拾われないよう、ヘッドフォンを使ってください。</translation>
    </message>
    <message>
        <source>Turn off the app&apos;s noise suppression, or it will take the guitar for noise: Original sound for musicians in Zoom, High fidelity music mode in Teams, Noise Suppression off in Discord.</source>
        <translation>アプリのノイズ抑制をオフにしてください。オンだとギターをノイズとみなします：Zoom の「ミュージシャン向けのオリジナルサウンド」、Teams の「高忠実度音楽モード」、Discord の「ノイズ抑制」オフ。</translation>
    </message>
    <message>
        <source>SEND TO</source>
        <translation>送信先</translation>
    </message>
    <message>
        <source>Send to</source>
        <translation>送信先</translation>
    </message>
    <message>
        <source>VOICE FROM</source>
        <translation>声の入力</translation>
    </message>
    <message>
        <source>Voice from</source>
        <translation>声の入力</translation>
    </message>
    <message>
        <source>No microphone found: only the guitar is sent.</source>
        <translation>マイクが見つかりません：ギターだけが送られます。</translation>
    </message>
    <message>
        <source>VOICE</source>
        <translation>声</translation>
    </message>
    <message>
        <source>GUITAR AND RIG</source>
        <translation>ギターとリグ</translation>
    </message>
    <message>
        <source>TO THE CALL</source>
        <translation>通話へ</translation>
    </message>
    <message>
        <source>Test Routing</source>
        <translation>ルーティングをテスト</translation>
    </message>
    <message>
        <source>Plays two short notes into the call, and quietly to you. If the meeting app&apos;s microphone level moves, it is hearing Fretvane.</source>
        <translation>通話に短い音を2つ流し、あなたにも小さく聞かせます。会議アプリのマイクレベルが動けば、Fretvane が届いています。</translation>
    </message>
    <message>
        <source>The looper, backing track and metronome go to the call with the guitar. Computer audio doesn&apos;t, so nobody on the call hears themselves back.</source>
        <translation>ルーパー、バッキングトラック、メトロノームはギターと一緒に通話へ送られます。コンピュータのオーディオは送られないので、通話相手に自分の声が返ることはありません。</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>コピー</translation>
    </message>
    <message>
        <source>Meeting Mode</source>
        <translation>ミーティングモード</translation>
    </message>
    <message>
        <source>Your voice and your guitar, as one microphone for Zoom, Teams, Discord or a call in the browser.</source>
        <translation>声とギターをひとつのマイクにまとめて、Zoom、Teams、Discord やブラウザでの通話に使えます。</translation>
    </message>
</context>
</TS>
