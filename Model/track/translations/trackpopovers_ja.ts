<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>LK</name>
    <message>
        <source>No tracks match “%1”.</source>
        <translation>「%1」に一致するトラックはありません。</translation>
    </message>
    <message>
        <source>Nothing else here yet. Put songs in this folder, capture one from computer audio, or drop an audio file onto the track bar.</source>
        <translation>ここにはまだ何もありません。このフォルダに曲を入れるか、コンピュータの音声からキャプチャするか、オーディオファイルをトラックバーにドロップしてください。</translation>
    </message>
    <message>
        <source>Play this clip</source>
        <translation>このクリップを再生</translation>
    </message>
    <message>
        <source>Original key</source>
        <translation>元のキー</translation>
    </message>
    <message numerus="yes">
        <source>Up %n semitones</source>
        <translation>
            <numerusform>半音 %n つ上</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Down %n semitones</source>
        <translation>
            <numerusform>半音 %n つ下</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 is played</source>
        <translation>%1 を再生</translation>
    </message>
    <message>
        <source>Separated by the “%1” model, on this computer.</source>
        <translation>このコンピュータ上で「%1」モデルにより分離。</translation>
    </message>
    <message>
        <source>The built-in separator finds what sings in the middle of the mix, which is usually the vocal and the lead guitar together. It needs a stereo track.</source>
        <translation>内蔵の分離機能はミックスの中央で鳴っている音を見つけます。たいていはボーカルとリードギターです。ステレオのトラックが必要です。</translation>
    </message>
    <message>
        <source>Can't use “%1”: %2</source>
        <translation>「%1」を使用できません：%2</translation>
    </message>
    <message>
        <source>Get the Stem Model (%1)</source>
        <translation>ステムモデルを入手（%1）</translation>
    </message>
    <message>
        <source>A stem model does better: vocals, guitar, bass and drums can each be turned down on their own, and mono tracks can be separated too. It runs on this computer.</source>
        <translation>ステムモデルならもっと上手に分けられます。ボーカル、ギター、ベース、ドラムをそれぞれ下げられ、モノラルのトラックも分離できます。このコンピュータ上で動作します。</translation>
    </message>
    <message>
        <source>Downloading the stem model…</source>
        <translation>ステムモデルをダウンロード中…</translation>
    </message>
    <message>
        <source>Installing the stem model…</source>
        <translation>ステムモデルをインストール中…</translation>
    </message>
    <message>
        <source>The stem model: remove it and go back to the built-in separator, or open the folder a TorchScript stem model (.pt) goes in.</source>
        <translation>ステムモデル：削除して内蔵の分離機能に戻すか、TorchScript ステムモデル（.pt）を入れるフォルダを開きます。</translation>
    </message>
    <message>
        <source>Chords found in “%1”</source>
        <translation>「%1」で見つかったコード</translation>
    </message>
    <message numerus="yes">
        <source>%1 bpm · %2/4 · %n bars</source>
        <translation>
            <numerusform>%1 bpm · %2/4 · %n 小節</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>This recording is about %n cents sharp of concert pitch. Tune to the track, or the chords will sound sour.</source>
        <translation>
            <numerusform>この録音は標準ピッチより約 %n セント高くなっています。トラックに合わせてチューニングしないと、コードの響きが濁ります。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>This recording is about %n cents flat of concert pitch. Tune to the track, or the chords will sound sour.</source>
        <translation>
            <numerusform>この録音は標準ピッチより約 %n セント低くなっています。トラックに合わせてチューニングしないと、コードの響きが濁ります。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>There are %n bars typed and %1 found in the track. Past the first bar added or removed, the bars won't line up with the track.</source>
        <translation>
            <numerusform>入力された小節は %n、トラックで見つかった小節は %1 です。最初に追加・削除した小節より後は、トラックと揃いません。</numerusform>
        </translation>
    </message>
    <message>
        <source>This replaces the progression the song has now.</source>
        <translation>曲の現在のコード進行を置き換えます。</translation>
    </message>
    <message>
        <source>Trimmed: only part of this file is played</source>
        <translation>トリム済み：このファイルの一部だけを再生</translation>
    </message>
    <message>
        <source>Search tracks</source>
        <translation>トラックを検索</translation>
    </message>
    <message>
        <source>Browse Files…</source>
        <translation>ファイルを選ぶ…</translation>
    </message>
    <message>
        <source>Pick any audio file on this computer</source>
        <translation>このコンピュータ上の任意のオーディオファイルを選ぶ</translation>
    </message>
    <message>
        <source>Rename this clip</source>
        <translation>このクリップの名前を変更</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>ファイルマネージャで表示</translation>
    </message>
    <message>
        <source>Clip name</source>
        <translation>クリップ名</translation>
    </message>
    <message>
        <source>CAPTURED</source>
        <translation>キャプチャ</translation>
    </message>
    <message>
        <source>PLAYED LATELY</source>
        <translation>最近再生</translation>
    </message>
    <message>
        <source>TRIM</source>
        <translation>トリム</translation>
    </message>
    <message>
        <source>Cut a silence, an intro or an outro off the ends. Nothing is deleted from the file.</source>
        <translation>両端の無音、イントロ、アウトロをカットします。ファイルからは何も削除されません。</translation>
    </message>
    <message>
        <source>The tempo doesn't change, and the key works together with the speed setting.</source>
        <translation>テンポは変わらず、キーは速度の設定と一緒に働きます。</translation>
    </message>
    <message>
        <source>Move the song's chords with the key</source>
        <translation>曲のコードもキーと一緒に移調</translation>
    </message>
    <message>
        <source>Changing the key also moves the chord list, the progression and the chords on the sheet, so what you read is what you hear. Tabs stay as written.</source>
        <translation>キーを変えると、コード一覧、コード進行、シートのコードも移るので、読んだとおりに聞こえます。タブ譜は書かれたままです。</translation>
    </message>
    <message>
        <source>PLAY IN PLACE OF</source>
        <translation>代わりに演奏</translation>
    </message>
    <message>
        <source>Take out the vocals and the lead</source>
        <translation>ボーカルとリードを消す</translation>
    </message>
    <message>
        <source>To sing or play in their place (%1)</source>
        <translation>代わりに歌う・弾くために（%1）</translation>
    </message>
    <message>
        <source>In: as recorded. Quieter: turned down 12 dB, so you can still follow it. Out: taken out, leaving the space for you.</source>
        <translation>オン：録音どおり。小さく：12 dB 下げて、聞き取れる程度に。オフ：取り除いて、あなたのための空間に。</translation>
    </message>
    <message>
        <source>Remove Model</source>
        <translation>モデルを削除</translation>
    </message>
    <message>
        <source>Models Folder</source>
        <translation>モデルフォルダ</translation>
    </message>
    <message>
        <source>Try Again</source>
        <translation>再試行</translation>
    </message>
    <message>
        <source>Find the Chords in This Track…</source>
        <translation>このトラックのコードを探す…</translation>
    </message>
    <message>
        <source>Listens for the beat and the chord in each bar, then shows you the progression to check and correct before it is kept with the song.</source>
        <translation>各小節のビートとコードを聴き取り、コード進行を表示します。確認・修正してから曲に保存します。</translation>
    </message>
    <message>
        <source>These are a suggestion: play along, correct what's wrong, then keep them.</source>
        <translation>これは提案です。合わせて弾き、違うところを直してから保存してください。</translation>
    </message>
    <message>
        <source>Half Time</source>
        <translation>ハーフタイム</translation>
    </message>
    <message>
        <source>Count the song half as fast: every two bars become one. For when the beat was heard at double speed.</source>
        <translation>曲を半分の速さで数えます。2 小節が 1 小節になります。ビートが倍の速さで聞き取られたときに。</translation>
    </message>
    <message>
        <source>Double Time</source>
        <translation>ダブルタイム</translation>
    </message>
    <message>
        <source>Count the song twice as fast: every bar becomes two. For when the beat was heard at half speed.</source>
        <translation>曲を倍の速さで数えます。1 小節が 2 小節になります。ビートが半分の速さで聞き取られたときに。</translation>
    </message>
    <message>
        <source>One bar between each | . Two chords in a bar share it: Em C. % repeats the bar before. Change a chord by typing over it.</source>
        <translation>| と | の間が 1 小節です。1 小節に 2 つのコードは分け合います：Em C。% は前の小節を繰り返します。上書きしてコードを変えられます。</translation>
    </message>
    <message>
        <source>Follow the track: light each bar as the track reaches it</source>
        <translation>トラックに合わせる：トラックが届いた小節を点灯</translation>
    </message>
    <message>
        <source>Use These Chords</source>
        <translation>このコードを使う</translation>
    </message>
    <message>
        <source>In</source>
        <translation>オン</translation>
    </message>
    <message>
        <source>Quieter</source>
        <translation>小さく</translation>
    </message>
    <message>
        <source>Out</source>
        <translation>オフ</translation>
    </message>
    <message>
        <source>KEY</source>
        <translation>キー</translation>
    </message>
    <message>
        <source>CHORDS</source>
        <translation>コード</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Change Folder…</source>
        <translation>フォルダを変更…</translation>
    </message>
    <message>
        <source>IN %1</source>
        <translation>%1 内</translation>
    </message>
    <message>
        <source>Now listing %1</source>
        <translation>現在 %1 を表示中</translation>
    </message>
</context>
</TS>
