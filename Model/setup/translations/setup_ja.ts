<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>SetupGuideView</name>
    <message>
        <source>Let's get your guitar playing</source>
        <translation>ギターを鳴らしましょう</translation>
    </message>
    <message>
        <source>Where is your guitar plugged in?</source>
        <translation>ギターはどこにつないでいますか？</translation>
    </message>
    <message>
        <source>Where do you want to hear it?</source>
        <translation>どこで聴きますか？</translation>
    </message>
    <message>
        <source>Sound check</source>
        <translation>サウンドチェック</translation>
    </message>
    <message>
        <source>Step %1 of %2</source>
        <translation>ステップ %1 / %2</translation>
    </message>
    <message>
        <source>Input %1</source>
        <translation>入力 %1</translation>
    </message>
    <message>
        <source>Audio isn't running yet.</source>
        <translation>オーディオはまだ動いていません。</translation>
    </message>
    <message>
        <source>Heard you on %1. That's the one.</source>
        <translation>%1 で聞こえました。これで決まりです。</translation>
    </message>
    <message>
        <source>Listening on every input… Fretvane switches to the one your guitar is on.</source>
        <translation>すべての入力を聞いています… Fretvane がギターのつながった入力に切り替えます。</translation>
    </message>
    <message>
        <source>Built-in microphone: fine for a look around, not for a guitar</source>
        <translation>内蔵マイク：試しに使うには十分ですが、ギター向きではありません</translation>
    </message>
    <message numerus="yes">
        <source>%n inputs</source>
        <translation>
            <numerusform>%n 入力</numerusform>
        </translation>
    </message>
    <message>
        <source>No guitar input</source>
        <translation>ギター入力なし</translation>
    </message>
    <message>
        <source>Acoustic guitar, or no interface yet: play along with tracks, chords and lyrics</source>
        <translation>アコースティックギター、またはインターフェースがまだない場合：トラック、コード、歌詞に合わせて弾けます</translation>
    </message>
    <message>
        <source>Bluetooth adds too much delay to play along with. Use wired headphones.</source>
        <translation>Bluetooth は遅延が大きすぎて合わせて弾けません。有線ヘッドホンを使ってください。</translation>
    </message>
    <message>
        <source>The computer's microphone will pick up its speakers and howl. Use headphones.</source>
        <translation>コンピューターのマイクがスピーカーの音を拾ってハウリングします。ヘッドホンを使ってください。</translation>
    </message>
    <message>
        <source>Same device as your guitar: the least delay</source>
        <translation>ギターと同じデバイス：遅延が最小です</translation>
    </message>
    <message>
        <source>The computer's own speakers or headphone socket</source>
        <translation>コンピューター内蔵のスピーカーまたはヘッドホン端子</translation>
    </message>
    <message numerus="yes">
        <source>%n outputs</source>
        <translation>
            <numerusform>%n 出力</numerusform>
        </translation>
    </message>
    <message>
        <source>You're set for playing along. Load a backing track or turn on computer audio, and it will come out here.</source>
        <translation>合わせて弾く準備ができました。バッキングトラックを読み込むかコンピューターオーディオをオンにすると、ここから聞こえます。</translation>
    </message>
    <message>
        <source>Strum as hard as you ever will for a few seconds. You should hear the amp now.</source>
        <translation>数秒間、いちばん強くストロークしてください。アンプの音が聞こえるはずです。</translation>
    </message>
    <message>
        <source>Your interface is clipping before the sound reaches Fretvane. Turn its gain knob down a little, then strum again.</source>
        <translation>音が Fretvane に届く前にインターフェースでクリップしています。ゲインつまみを少し下げてから、もう一度ストロークしてください。</translation>
    </message>
    <message>
        <source>Set as high as it goes, but the guitar is still quiet. Turn up the gain knob on your interface and switch on Inst/Hi-Z, then strum again.</source>
        <translation>最大まで上げましたが、ギターはまだ小さいです。インターフェースのゲインつまみを上げて Inst/Hi-Z をオンにしてから、もう一度ストロークしてください。</translation>
    </message>
    <message>
        <source>Level set (%1 dB). The meter should reach the marked zone when you strum hard.</source>
        <translation>レベルを設定しました（%1 dB）。強くストロークしたとき、メーターが印の範囲に届くはずです。</translation>
    </message>
    <message>
        <source>Waiting to hear you play…</source>
        <translation>演奏を待っています…</translation>
    </message>
    <message>
        <source>Heard you. Press Set Level for Me when you've played your loudest.</source>
        <translation>聞こえました。いちばん強く弾いたら「レベルを自動設定」を押してください。</translation>
    </message>
    <message numerus="yes">
        <source>Heard a crackle, so the buffer was raised to %n samples. That adds a touch of delay and keeps the sound clean.</source>
        <translation>
            <numerusform>ノイズが聞こえたので、バッファを %n サンプルに上げました。わずかに遅延が増えますが、音はきれいに保たれます。</numerusform>
        </translation>
    </message>
    <message>
        <source>Fretvane listens for crackles while you play and fixes them by itself.</source>
        <translation>演奏中に Fretvane がノイズを聞き取り、自動で直します。</translation>
    </message>
    <message>
        <source>Audio isn't running.</source>
        <translation>オーディオが動いていません。</translation>
    </message>
    <message>
        <source>from string to ear. Feels instant.</source>
        <translation>弦から耳まで。すぐに聞こえます。</translation>
    </message>
    <message>
        <source>from string to ear. Fine for most playing.</source>
        <translation>弦から耳まで。ほとんどの演奏に十分です。</translation>
    </message>
    <message>
        <source>from string to ear. You may notice it; one interface for both guitar and headphones is fastest.</source>
        <translation>弦から耳まで。気になるかもしれません。ギターとヘッドホンに同じインターフェースを使うのが最速です。</translation>
    </message>
    <message>
        <source>Skip Setup</source>
        <translation>セットアップをスキップ</translation>
    </message>
    <message>
        <source>Use the devices Fretvane picks. You can run this guide again from the Rig menu.</source>
        <translation>Fretvane が選んだデバイスを使います。このガイドは「リグ」メニューからもう一度実行できます。</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>戻る</translation>
    </message>
    <message>
        <source>Get Started</source>
        <translation>始める</translation>
    </message>
    <message>
        <source>Start Playing</source>
        <translation>演奏を始める</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>続ける</translation>
    </message>
    <message>
        <source>Three quick steps and you'll hear your guitar through the amp. Before you start:</source>
        <translation>3 つの簡単なステップで、アンプを通したギターの音が聞こえます。始める前に：</translation>
    </message>
    <message>
        <source>Plug your guitar into your audio interface</source>
        <translation>ギターをオーディオインターフェースにつなぐ</translation>
    </message>
    <message>
        <source>If the input has an Inst or Hi-Z switch, turn it on.</source>
        <translation>入力に Inst または Hi-Z スイッチがあれば、オンにしてください。</translation>
    </message>
    <message>
        <source>Plug wired headphones or speakers into the interface</source>
        <translation>有線ヘッドホンかスピーカーをインターフェースにつなぐ</translation>
    </message>
    <message>
        <source>Bluetooth headphones add a delay that makes playing impossible.</source>
        <translation>Bluetooth ヘッドホンは遅延が大きく、演奏できません。</translation>
    </message>
    <message>
        <source>Turn off Direct Monitor on the interface</source>
        <translation>インターフェースのダイレクトモニターをオフにする</translation>
    </message>
    <message>
        <source>Otherwise you hear the plain guitar mixed in with the amp.</source>
        <translation>オフにしないと、アンプの音に素のギターの音が混ざって聞こえます。</translation>
    </message>
    <message>
        <source>Fretvane listens to the input you choose</source>
        <translation>Fretvane は選んだ入力だけを聞きます</translation>
    </message>
    <message>
        <source>That's how Fretvane hears your guitar. Nothing is recorded or sent anywhere.</source>
        <translation>こうして Fretvane がギターを聞きます。録音も送信も一切しません。</translation>
    </message>
    <message>
        <source>No interface yet? You can still look around using the computer's microphone.</source>
        <translation>インターフェースがまだない？コンピューターのマイクで試してみることもできます。</translation>
    </message>
    <message>
        <source>Fretvane won't listen to anything. Backing tracks, computer audio, the metronome, chords and lyrics all still work, and you can add a guitar input later in Settings.</source>
        <translation>Fretvane は何も聞きません。バッキングトラック、コンピューターオーディオ、メトロノーム、コード、歌詞はそのまま使え、ギター入力はあとから設定で追加できます。</translation>
    </message>
    <message>
        <source>Now play a few notes. You won't hear anything yet.</source>
        <translation>何音か弾いてみてください。まだ音は聞こえません。</translation>
    </message>
    <message>
        <source>Use this input for the guitar</source>
        <translation>この入力をギターに使う</translation>
    </message>
    <message>
        <source>Outputs</source>
        <translation>出力</translation>
    </message>
    <message>
        <source>LEVEL</source>
        <translation>レベル</translation>
    </message>
    <message>
        <source>Set Level for Me</source>
        <translation>レベルを自動設定</translation>
    </message>
    <message>
        <source>Adjusts Fretvane's input gain to suit how hard you just played</source>
        <translation>いま弾いた強さに合わせて Fretvane の入力ゲインを調整します</translation>
    </message>
    <message>
        <source>DELAY</source>
        <translation>遅延</translation>
    </message>
    <message>
        <source>Hearing a plain guitar on top of the amp? Turn off Direct Monitor on your interface.</source>
        <translation>アンプの音に素のギターが重なって聞こえる？インターフェースのダイレクトモニターをオフにしてください。</translation>
    </message>
    <message>
        <source>Setup Guide</source>
        <translation>セットアップガイド</translation>
    </message>
</context>
</TS>
