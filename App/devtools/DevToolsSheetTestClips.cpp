// The second half of "--sheet-test": clips and their names, resetting a factory preset, Meeting Mode's
// devices, the character under a point, the sound of a track and its trims, and sheet lines tied to track
// time. It works in a new temporary folder, which it leaves in place, with a model that starts no audio
// and saves nothing.
#include "devtools/DevToolsWait.h"
#include "devtools/SheetSelfCheck.h"

#include "core/AppModel.h"
#include "sheet/LyricFonts.h"
#include "sheet/LyricSheet.h"
#include "sheet/LyricType.h"
#include "song/SheetSync.h"
#include "song/SyncAligner.h"
#include "song/SyncMap.h"
#include "text/Text.h"
#include "track/AudioReader.h"
#include "track/Clips.h"
#include "track/TrackTrim.h"
#include "track/WavWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTimeZone>

#include <cmath>
#include <numbers>
#include <variant>
#include <vector>

namespace fv::DevTools {
namespace {

// Three characters long, which characters() counts on: a point past the right end must give index
// 2, the last of them.
const QString kT = QStringLiteral("月亮船");
const QString kL = kT + QStringLiteral("歌");
const QString kA = QStringLiteral("王小明");

// Ten significant digits keep a value such as 13.2 readable in a failure message. The checks
// compare the numbers themselves, not this text.
QString number(double v) {
    return QString::number(v, 'g', 10);
}

// The limit itself counts as near. A NaN on either side makes the comparison false, so a
// calculation gone wrong fails its check.
bool near(double a, double b, double within) {
    return std::abs(a - b) <= within;
}

// Turns a missing device into the text "nil", so a check can compare names without first testing
// the optional, and a failure message can show that nothing was chosen.
QString nameOr(const std::optional<AudioDevice>& device) {
    return device ? device->name : QStringLiteral("nil");
}

// Keeps the order of the devices, so comparing the joined text checks the ranking as well as the
// choice. The separator is a semicolon because some of the device names used here contain commas.
QString names(const std::vector<AudioDevice>& devices) {
    QStringList out;
    for (const AudioDevice& d : devices)
        out << d.name;
    return out.join(QStringLiteral("; "));
}

// Writes just the fields that are set. "nil" means there is no record, "{}" a record with nothing
// in it, and "name=" a name that is set but empty, so the three can be told apart in a failure
// message.
QString described(const std::optional<ClipInfo>& record) {
    if (!record) return QStringLiteral("nil");
    QStringList parts;
    auto text = [&](const char* key, const std::optional<QString>& v) {
        if (v) parts << QLatin1String(key) + QStringLiteral("=") + *v;
    };
    auto value = [&](const char* key, const std::optional<double>& v) {
        if (v) parts << QLatin1String(key) + QStringLiteral("=") + number(*v);
    };
    text("name", record->name);
    text("song", record->song);
    text("artist", record->artist);
    value("position", record->position);
    text("player", record->player);
    if (record->captured) parts << QStringLiteral("captured=") + record->captured->toString(Qt::ISODate);
    value("trimStart", record->trimStart);
    value("trimEnd", record->trimEnd);
    // Two tests are needed here: whether the flag was recorded, and then what it says. An unset
    // flag is left out rather than shown as "no".
    if (record->imported) parts << QStringLiteral("imported=") + (*record->imported ? "yes" : "no");
    return QStringLiteral("{") + parts.join(QStringLiteral(" ")) + QStringLiteral("}");
}

// The tone track: silence, 6 s at 220 Hz, silence, 6 s at 330 Hz, silence; 15 s of stereo at 8 kHz.
std::vector<int16_t> tones() {
    // A frequency of 0 stands for silence. The lengths matter to the checks: sound lies at 1 to 7
    // s and 8 to 14 s, 12 s of the 15, and the expected numbers in trackShape() and commits() are
    // worked out from that.
    struct Segment {
        double seconds, hz;
    };
    std::vector<int16_t> out;
    for (const Segment s : {Segment{1, 0}, Segment{6, 220}, Segment{1, 0}, Segment{6, 330}, Segment{1, 0}}) {
        // One second gives 8000 frames and six give 48000, so the track has 120000 frames in
        // total.
        const int frames = int(s.seconds * 8000);
        for (int j = 0; j < frames; ++j) {
            // The time restarts at 0 in each segment, so each tone begins at a zero crossing; 6 s
            // holds a whole number of cycles at 220 and 330 Hz, so it ends near one too. The
            // silences are exact zeros, and the tones peak at about 12000 of 32767.
            const auto v = s.hz == 0
                               ? int16_t(0)
                               : int16_t(std::sin(double(j) / 8000 * 2 * std::numbers::pi * s.hz) * 12000);
            // The value goes in twice, once for left and once for right. The result is interleaved
            // and holds two values a frame, 240000 for the 15 s, which the sample counts in
            // trackShape() rely on.
            out.push_back(v);
            out.push_back(v);
        }
    }
    return out;
}

// Writes the tone track as a 16-bit stereo WAV at 8 kHz; a failure leaves it to the checks to notice.
void writeTones(const QString& path) {
    const std::vector<int16_t> values = tones();
    std::vector<std::vector<float>> planes(2);
    // Splits the interleaved values, even positions to the left plane and odd ones to the right.
    // Dividing by 32768 maps the 16-bit range onto -1 to just under 1.
    for (size_t i = 0; i < values.size(); ++i)
        planes[i % 2].push_back(float(values[i]) / 32768.0f);
    WavWriter writer(path, 8000, 2, 16);
    if (writer.openError()) return;
    (void)writer.write(planes, int(planes[0].size()));
    (void)writer.finish();
}

// The length of the audio file in seconds, every frame counted; -1 when it can't be read.
double seconds(const QString& path) {
    auto opened = AudioReader::open(path);
    auto* reader = std::get_if<std::unique_ptr<AudioReader>>(&opened);
    // A rate of zero or less is refused along with a failed open, because the frame count is
    // divided by the rate at the end.
    if (!reader || (*reader)->rate() <= 0) return -1;
    std::vector<std::vector<float>> planes;
    int64_t frames = 0;
    // Reads block by block until a read gives 0 frames. Counting what is really decoded shows
    // whether a file was cut, which a trim kept beside the file must not do: 120000 frames at 8000
    // a second are 15 s.
    for (;;) {
        const auto n = (*reader)->read(planes, 65536);
        // An error part of the way through gives -1 and not the frames so far, so a damaged file
        // can't pass for a shorter one.
        if (!std::holds_alternative<int>(n)) return -1;
        if (std::get<int>(n) == 0) break;
        frames += std::get<int>(n);
    }
    return double(frames) / (*reader)->rate();
}

// Makes an empty file, for checks that need a file to exist but don't read its sound. Opening for
// writing also empties a file that is already there, so it must not be given a path whose contents
// matter.
void touch(const QString& path) {
    QFile file(path);
    (void)file.open(QIODevice::WriteOnly);
}

// Fixed to UTC, so the dates made here don't depend on the time zone of the machine.
QDateTime at(int64_t secondsSince1970) {
    return QDateTime::fromSecsSinceEpoch(secondsSince1970, QTimeZone::utc());
}

// Runs its groups of checks in one fixed order against a single model and a single folder, and
// reports each result to the SelfCheck it was given. The groups aren't independent: paths, clip
// records and model settings left by one are used by the next. Clip records stored in clips() are
// listed in clipList(), for instance. Expected values are written out beside the calls, and a
// lambda builds the failure message where the bare result would say too little.
class ModelChecks {
public:
    // Keeps a reference, so the SelfCheck must outlive this object.
    explicit ModelChecks(SelfCheck& run) : run_(run) {}

    // Order matters here. clipNames() needs just the folder and sets clipPath_, clips() stores a
    // record for that path and sets stampPath_, and clipList() sorts both among others. The model
    // is a local, lent to the other methods through model_ for as long as this call runs.
    void all() {
        folder_ = QDir(temporaryPath(QStringLiteral("fretvane-sheet-test-"))).absolutePath();
        made(folder_);
        (void)QDir().mkpath(folder_);
        clipNames();
        AppModel model(false);
        model_ = &model;
        clips();
        clipList();
        resetting();
        meetingDevices();
        characters();
        trackShape();
        commits();
        sheetSync();
        alignment();
        // The local model is destroyed as this method returns, so the pointer is cleared first and
        // doesn't outlast it.
        model_ = nullptr;
    }

private:
    // An absolute path in the run's folder. Clip records are looked up by path, so the same file
    // has to be spelled the same way wherever it is used.
    QString in(const QString& name) const { return QDir(folder_).absoluteFilePath(name); }
    // Dereferences model_ without a test, so it may be used just while all() has the model set.
    // clipNames() runs before that and does without it.
    AppModel& model() { return *model_; }
    // Gives a copy of the stored record, or nothing when the path has none. Changing the copy
    // leaves the model as it was; storeClip() has to put it back, as clipList() does.
    std::optional<ClipInfo> record(const QString& path) {
        const auto found = model().clips().find(path);
        return found != model().clips().end() ? std::optional(found->second) : std::nullopt;
    }

    // 83 s is 1 min 23 s, written "01.23" in a file name, and 5 s is "00.05". The slash and the
    // colon in the third title each become a hyphen. The names come back without an extension,
    // which is added here.
    void clipNames() {
        const QString first = ClipStore::fileName(kT, 83, folder_);
        // The file has to exist before the same name is asked for again. Without it there would be
        // no clash, and the second name would come out without its " (2)".
        touch(in(first + QStringLiteral(".wav")));
        const QString second = ClipStore::fileName(kT, 83, folder_);
        const QString live = ClipStore::fileName(QStringLiteral("Rock/Roll: Live"), 5, folder_);
        clipPath_ = in(first + QStringLiteral(".wav"));
        run_.check(
            first == kT + QStringLiteral(" - 01.23") && second == kT + QStringLiteral(" - 01.23 (2)") &&
                live == QStringLiteral("Rock-Roll- Live - 00.05"),
            QStringLiteral("a clip's file is named after the song and the time, without clashing"), [&] {
                return QStringList{first, second, live}.join(QStringLiteral(" | "));
            });
    }

    // Stores a record for the file made in clipNames() and follows its shown name through a rename
    // and back. The shown name has a colon in the time, "01:23", where the file name has a dot.
    void clips() {
        ClipInfo r1;
        r1.name = kT + QStringLiteral(" - 01:23");
        r1.song = kT;
        r1.artist = kA;
        r1.position = 83;
        r1.player = QStringLiteral("Spotify");
        r1.captured = clipDate(std::chrono::system_clock::now());
        model().storeClip(clipPath_, r1);

        // The record is looked up before detail() is called on it, so a record that wasn't stored
        // gives an empty detail and a failed check.
        const std::optional<QString> detail = record(clipPath_) ? record(clipPath_)->detail() : std::nullopt;
        run_.check(model().displayName(clipPath_) == kT + QStringLiteral(" - 01:23") &&
                       model().isClip(clipPath_) && detail == kA + QStringLiteral(" · 01:23"),
                   QStringLiteral("a captured clip shows its suggested name and where it came from"));
        // The spaces around the name are there to be trimmed. The song is checked as well, because
        // a rename must leave the rest of the record alone.
        model().renameClip(clipPath_, QStringLiteral("  Solo take  "));
        run_.check(model().displayName(clipPath_) == QStringLiteral("Solo take") && record(clipPath_) &&
                       record(clipPath_)->song == kT,
                   QStringLiteral("renaming keeps the name and the song it came from"));
        model().renameClip(clipPath_, QString());
        run_.check(model().displayName(clipPath_) == kT + QStringLiteral(" - 01:23"),
                   QStringLiteral("an empty name goes back to the suggested one"));
        // Nothing is stored for this path and no file is there yet, so isClip() and displayName()
        // have just the path to go by. clipList() makes the file later.
        stampPath_ = in(QStringLiteral("Captured 2026-12-02 10.00.00.wav"));
        const QString other = QStringLiteral("/Music/song.mp3");
        run_.check(model().isClip(stampPath_) &&
                       model().displayName(stampPath_) == QStringLiteral("Captured 2026-12-02 10.00.00") &&
                       !model().isClip(other),
                   QStringLiteral("a clip with nothing known about it keeps its time stamp, and other tracks "
                                  "aren't clips"));
    }

    // The dates are set by hand, seconds after the start of 1970: Zebra 1000, the clip from
    // clips() 2000 and Apple 3000. That gives Apple, the clip, Zebra. The clip without a record
    // goes before them, since both the date in its name and that of its new file are decades
    // later.
    void clipList() {
        const QString zebra = in(QStringLiteral("Zebra - 00.10.wav"));
        const QString apple = in(QStringLiteral("Apple - 02.00.wav"));
        // Gets a record but no file. Its date of 9000 is later than the other three records, so it
        // would stand out near the top if clips without files were listed.
        const QString gone = in(QStringLiteral("gone.wav"));
        for (const QString& path : {zebra, apple, stampPath_})
            touch(path);
        auto named = [](const QString& name, const std::optional<QString>& song, int64_t captured) {
            ClipInfo r;
            r.name = name;
            r.song = song;
            r.captured = at(captured);
            return r;
        };
        model().storeClip(zebra, named(QStringLiteral("Zebra - 00:10"), QStringLiteral("Zebra"), 1000));
        model().storeClip(apple, named(QStringLiteral("Apple - 02:00"), QStringLiteral("Apple"), 3000));
        // Replaces the current time set in clips() with a fixed one between those of Apple and
        // Zebra, so the place in the list is known. The record is a copy, hence the second
        // storeClip().
        if (std::optional<ClipInfo> r = record(clipPath_)) {
            r->captured = at(2000);
            model().storeClip(clipPath_, *r);
        }
        model().storeClip(gone, named(QStringLiteral("Gone"), std::nullopt, 9000));

        // clipPath_ isn't passed in but is expected in the list all the same, while Zebra and
        // Apple are both passed in and recorded and must appear once. Paths outside this run's
        // folder are left out of the comparison.
        QStringList listed;
        for (const QString& path :
             model().capturedClips({zebra, apple, stampPath_, QStringLiteral("/Music/song.mp3")}))
            if (path.startsWith(folder_)) listed << path;
        run_.check(
            listed == QStringList{stampPath_, apple, clipPath_, zebra},
            QStringLiteral("clips are listed by when they were added, the newest first, and not once their "
                           "file is gone"),
            [&] {
                QStringList files;
                for (const QString& path : listed)
                    files << QFileInfo(path).fileName();
                return files.join(QStringLiteral(", "));
            });

        // Takes the record without a file out again, so the groups that follow start with records
        // whose files exist.
        model().clips.modify([&](ClipMap& all) { all.erase(gone); });
        // Compares the whole map after a round trip, so unset fields must come back unset. A
        // failed decode gives an empty optional, which fails the check before it is dereferenced.
        const std::optional<ClipMap> back = ClipStore::decode(ClipStore::encode(model().clips()));
        run_.check(back && *back == model().clips(), QStringLiteral("clip names survive being saved"));
    }

    // Loads a factory preset, moves one parameter and resets, then resets again with nothing
    // changed. The parameter has to be one that presets hold, or loading and resetting would have
    // no bearing on it, and continuous, so that it has a range to move in.
    void resetting() {
        const std::vector<Preset> factory = model().factoryPresets();
        ParamValue* param = nullptr;
        for (ParamValue& p : model().params)
            if (p.info.inPresets && p.info.isContinuous) {
                // Points into the model's own parameters, so value() shows what load(), set() and
                // resetPreset() did. It stays valid as long as that container keeps its elements
                // in place.
                param = &p;
                break;
            }
        // Both are needed below: front() on an empty list and a null parameter would each be
        // undefined behaviour. It counts as a failed check, so the group can't be skipped
        // unnoticed.
        if (factory.empty() || !param) {
            run_.check(false, QStringLiteral("there is a factory preset to try resetting"));
            return;
        }
        const Preset& preset = factory.front();
        model().load(preset);
        const float noted = param->value();
        // Goes to whichever end of the range is farther away, so the change is at least half the
        // range and can't land on the preset's own value. In a range of 0 to 10, a value of 3 goes
        // to 10 and a value of 7 goes to 0.
        const float middle = (param->info.min + param->info.max) * 0.5f;
        model().set(param->info.id, noted < middle ? param->info.max : param->info.min);
        // Stays false if the model doesn't notice the change, so the check fails even though the
        // value after the reset may look right.
        bool changedAndReset = false;
        if (model().isModified()) {
            // Read before the reset, which puts the old value back. Afterwards there would be no
            // telling whether set() had changed anything.
            const float changed = param->value();
            model().resetPreset();
            changedAndReset = changed != noted;
        } else {
            model().resetPreset();
        }
        run_.check(changedAndReset && !model().isModified() && param->value() == noted &&
                       model().currentPresetID() == preset.id,
                   QStringLiteral("a changed factory preset goes back to its factory settings"));
        model().resetPreset();
        run_.check(!model().isModified() && param->value() == noted,
                   QStringLiteral("and there is nothing to reset when nothing was changed"));
    }

    // Builds a device with a UID of its name plus "_UID" unless one is given. The loopback devices
    // get theirs spelled out, since those identify the card's side or the sound server's device.
    // The adjoining flags are built-in, virtual and default input, in that order, and easy to
    // swap.
    static AudioDevice device(const char* name, int inputs, int outputs, bool builtIn, bool isVirtual,
                              bool defaultInput = false, const char* uid = nullptr) {
        AudioDevice d;
        d.name = QString::fromUtf8(name);
        d.uid = uid ? QString::fromUtf8(uid) : d.name + QStringLiteral("_UID");
        d.inputs = inputs;
        d.outputs = outputs;
        d.sampleRate = 48000;
        d.isBuiltIn = builtIn;
        d.isVirtual = isVirtual;
        d.isDefaultInput = defaultInput;
        return d;
    }

    // The table is used by index further down, so a new entry belongs at the end. The loopback
    // devices stand in it in a different order from the one expected, with side 1 before side 0
    // and the sound server's pair last, so a result that merely kept the list's order would fail.
    void meetingDevices() {
        // A desktop's devices: the built-in card, a USB interface, a call program's own device, a
        // virtual output with its input, the ALSA loopback card's two sides and the loopback pair made on
        // the sound server.
        const std::vector<AudioDevice> d = {
            device("Built-in Audio Speakers", 0, 2, true, false),
            device("Built-in Audio Microphone", 1, 0, true, false),
            device("Quantum LT 4", 6, 4, false, false, true),
            device("ZoomAudioDevice", 2, 2, false, true),
            device("Pexa Feed", 0, 2, false, true),
            device("Pexa Mic", 2, 0, false, true),
            device("Loopback, Loopback PCM (device 1)", 2, 2, false, true, false, "hw:CARD=Loopback,DEV=1"),
            device("Loopback, Loopback PCM (device 0)", 2, 2, false, true, false, "hw:CARD=Loopback,DEV=0"),
            device("Fretvane Loopback", 0, 2, false, true, false, "pulse:DEVICE=fretvane_loopback"),
            device("Fretvane Microphone", 2, 0, false, true, false, "pulse:DEVICE=fretvane_microphone"),
        };
        {
            // With the interface d[2] as the rig's output, d[8], d[7], d[6] and d[4] are left, in
            // that order. The real devices drop out, as do the call program's own d[3] and the
            // virtual devices without outputs, d[5] and d[9].
            const std::vector<AudioDevice> offered =
                AppModel::meetingCandidates(d, QStringLiteral("Quantum LT 4_UID"));
            run_.check(names(offered) ==
                           QStringLiteral("Fretvane Loopback; Loopback, Loopback PCM (device 0); "
                                          "Loopback, Loopback PCM (device 1); Pexa Feed"),
                       QStringLiteral("Meeting Mode offers the loopback devices first (the sound server's "
                                      "“Fretvane Loopback”, then the loopback card's), then other "
                                      "virtual outputs, and never a call app's own"),
                       [&] { return names(offered); });
        }
        {
            // Here the rig itself plays to d[8], which would otherwise come first. It has to be
            // passed over, so the loopback card's d[7] moves up.
            const std::vector<AudioDevice> beside =
                AppModel::meetingCandidates(d, QStringLiteral("pulse:DEVICE=fretvane_loopback"));
            // The one virtual device in this shorter list is the call program's own, so nothing
            // may be offered.
            const std::vector<AudioDevice> none =
                AppModel::meetingCandidates({d[0], d[1], d[2], d[3]}, QStringLiteral("Quantum LT 4_UID"));
            run_.check(!beside.empty() && beside.front().name == d[7].name && none.empty(),
                       QStringLiteral("the rig's own output is never the call's device, and with no virtual "
                                      "device there is none"));
        }
        // The pairs are d[8] with d[9], d[7] with d[6] and d[4] with d[5]. In the last case the
        // list holds just d[4] and d[8], neither of which has inputs, so there is no name to give.
        run_.check(AppModel::microphoneName(d[8], d) == QStringLiteral("Fretvane Microphone") &&
                       AppModel::microphoneName(d[7], d) == d[6].name &&
                       AppModel::microphoneName(d[4], d) == QStringLiteral("Pexa Mic") &&
                       !AppModel::microphoneName(d[4], {d[4], d[8]}),
                   QStringLiteral("the call app is told the input that goes with the send: the loopback "
                                  "pair's microphone, the loopback card's other side, or an output-only "
                                  "device's own input"));

        // From here the model's own choice is checked, with its device list and the picked UID set
        // directly. With no pick, d[8] is taken because it is a known loopback device.
        model().devices = d;
        model().meetingDeviceUID = std::nullopt;
        const std::optional<AudioDevice> first = model().meetingDevice();
        // Without the loopback devices, d[4] is the one virtual output left. It isn't used until
        // its UID is set as the pick, which separates the second result from the third.
        model().devices = std::vector<AudioDevice>{d[0], d[1], d[2], d[4], d[5]};
        const std::optional<AudioDevice> second = model().meetingDevice();
        model().meetingDeviceUID = QStringLiteral("Pexa Feed_UID");
        const std::optional<AudioDevice> third = model().meetingDevice();
        run_.check(
            nameOr(first) == QStringLiteral("Fretvane Loopback") && !second &&
                nameOr(third) == QStringLiteral("Pexa Feed"),
            QStringLiteral("a known loopback device is used without asking; another virtual device only "
                           "once it has been picked"),
            [&] {
                return QStringList{nameOr(first), nameOr(second), nameOr(third)}.join(QStringLiteral("; "));
            });
        {
            // The device list is still the shorter one set above. The microphones come in list
            // order, so the built-in one is first, yet the one chosen is d[2], marked as the
            // default input. d[5] has inputs too but is virtual, so it is left out.
            const std::vector<AudioDevice> mics = model().meetingMics();
            const std::optional<AudioDevice> mic = model().meetingMic();
            run_.check(
                names(mics) == QStringLiteral("Built-in Audio Microphone; Quantum LT 4") &&
                    nameOr(mic) == QStringLiteral("Quantum LT 4"),
                QStringLiteral("the voice comes from a real microphone (the default input first), never "
                               "from a virtual device"),
                [&] { return names(mics) + QStringLiteral("; ") + nameOr(mic); });
        }
        // The pick is cleared along with the virtual devices, so nothing from the steps above can
        // supply a device.
        model().devices = std::vector<AudioDevice>{d[0], d[1], d[2]};
        model().meetingDeviceUID = std::nullopt;
        run_.check(!model().meetingDevice() && model().meetingDevices().empty() &&
                       !model().meetingMicrophoneName(),
                   QStringLiteral("with no virtual device there is nothing to send to, which the panel then "
                                  "explains"));
    }

    // Works out the edges of each character and asks for the character at the midpoint between two
    // of them. The lines cover wide characters, a mix of scripts with a space, and very narrow
    // letters beside very wide ones, where assuming an even width would go wrong.
    void characters() {
        const LyricFonts fonts;
        constexpr double kSize = 24;
        for (const QString& shown : {kL, QStringLiteral("Hello 世界"), QStringLiteral("iii WWW")}) {
            const std::string line = shown.toStdString();
            const text::Chars chars = text::characters(line);
            const std::vector<double> edges = LyricType::edges(line, kSize, fonts);
            // Characters are counted as text::characters() splits them, not as bytes, and n of
            // them have n + 1 edges. The edges must also strictly increase, since a character of
            // no width would have no middle to hit.
            bool ok = edges.size() == chars.size() + 1;
            for (size_t i = 1; ok && i < edges.size(); ++i)
                ok = edges[i] > edges[i - 1];
            std::vector<std::optional<int>> hits;
            // Adding 1 to the index, instead of taking 1 from the size, keeps the loop from
            // wrapping round when there are no edges. The hits are collected even after a failure,
            // so the message can show them.
            for (size_t i = 0; i + 1 < edges.size(); ++i)
                hits.push_back(LyricType::character((edges[i] + edges[i + 1]) * 0.5, line, kSize, fonts));
            for (size_t i = 0; ok && i < chars.size(); ++i) {
                // A point on a space belongs to the character after it: in "Hello 世界" the space at
                // 5 gives 6. The lines used here don't end in a space, so the next index exists.
                const int want = text::isWhiteSpace(chars[i]) ? int(i) + 1 : int(i);
                ok = i < hits.size() && hits[i] == want;
            }
            run_.check(ok,
                       QStringLiteral("the middle of each character of “") + shown +
                           QStringLiteral("” finds that character"),
                       [&] {
                           QStringList parts;
                           for (const std::optional<int>& h : hits)
                               parts << (h ? QString::number(*h) : QStringLiteral("nil"));
                           return parts.join(QStringLiteral(", "));
                       });
        }
        const std::string t = kT.toStdString();
        // The second line has a space added after its three characters, and the answer is still 2:
        // far off to the right, the last character that isn't blank is meant.
        run_.check(LyricType::character(-20, t, kSize, fonts) == 0 &&
                       LyricType::character(9999, t + " ", kSize, fonts) == 2 &&
                       !LyricType::character(3, "   ", kSize, fonts),
                   QStringLiteral("off either end is the first or last character, and blank text has none"));
    }

    static QString judged(const TrimJudgement& j) {
        return QStringLiteral("(kept %1, removed %2 s%3)")
            .arg(number(j.kept), number(j.removed),
                 j.isDifferent ? QStringLiteral(", different") : QString());
    }

    // Checks where the sound lies, how a trim is judged, what is cut out to play and what a trim
    // is called, all on the tone track held in memory. No file is read or written here.
    void trackShape() {
        const std::vector<int16_t> samples = tones();
        const TrackShape shape = TrackShape::make(samples, 8000, 1200);
        // The sound runs from 1 to 14 s and the margin is 0.15 s, which gives 0.85 and 14.15. If
        // no sound is found, an empty region takes its place, so the check fails with numbers to
        // show.
        const TrimRegion bounds = shape.soundBounds(0.15).value_or(TrimRegion{});
        run_.check(near(shape.duration, 15, 0.01) && near(shape.soundedTotal(), 12, 0.1) &&
                       near(bounds.lower, 0.85, 0.05) && near(bounds.upper, 14.15, 0.05),
                   QStringLiteral("a track's sound is found between its silences"), [&] {
                       return QStringList{number(shape.duration), number(shape.soundedTotal()),
                                          number(bounds.lower), number(bounds.upper)}
                           .join(QLatin1Char(' '));
                   });
        {
            // The first trim takes off silence alone. The second starts at 2.5 s and loses 1.5 of
            // the 12 s of sound, so it keeps 10.5 / 12 = 0.875.
            const TrimJudgement j1 = shape.judge(bounds), j2 = shape.judge({2.5, 15});
            run_.check(!j1.isDifferent && j1.removed < 0.05 && j2.kept > 0.85 && !j2.isDifferent,
                       QStringLiteral("cutting silence, or a little off an end, leaves the same track"),
                       [&] { return judged(j1) + QLatin1Char(' ') + judged(j2); });
        }
        {
            // The cut at 7.5 s falls in the silence between the tones, so exactly one tone of two
            // is kept, 6 / 12 = 0.5.
            const TrimJudgement j = shape.judge({0, 7.5});
            run_.check(j.isDifferent && near(j.kept, 0.5, 0.02),
                       QStringLiteral("keeping one take of two makes a different track"),
                       [&] { return judged(j); });
        }
        {
            // The two cuts fall either side of the line. Ending at 13.2 s keeps 6 + 5.2 = 11.2 of
            // 12 s and loses about 7%; ending at 9 s keeps 6 + 1 = 7 s and loses about 42%.
            const TrimJudgement a = shape.judge({0, 13.2}), b = shape.judge({0, 9});
            run_.check(
                !a.isDifferent && b.isDifferent,
                QStringLiteral("the line is at a quarter of the sound, measured against the whole file"),
                [&] { return judged(a) + QLatin1Char(' ') + judged(b); });
        }
        {
            // 6 s at 8000 frames and two values a frame are 96000 values, and the offset is where
            // the part starts in the file, 1 s. The region from 40 to 50 s lies beyond the 15 s
            // track, so the whole of it comes back.
            const TrackShape::Sliced part = TrackShape::slice(samples, 8000, TrimRegion{1, 7});
            const TrackShape::Sliced whole = TrackShape::slice(samples, 8000, TrimRegion{0, 15});
            const TrackShape::Sliced past = TrackShape::slice(samples, 8000, TrimRegion{40, 50});
            run_.check(part.samples.size() == 96000 && part.offset == 1 && whole.offset == 0 &&
                           past.samples.size() == samples.size(),
                       QStringLiteral(
                           "a trim plays its part of the file, and one that fits nothing plays all of it"));
        }
        const QString dash = QStringLiteral("\u2013");
        const QString name = kT + QStringLiteral(" - 01:23");
        // A start 8 s into a clip taken at 83 s is at 91 s, or 01:31. With the start at 0 that
        // rule would give the old name again, so the times are added instead. They are also added
        // when the song is not to be kept and when there is no record to take a song from.
        run_.check(
            TrimNaming::suggestion(name, r2(), {8, 14}, true) == kT + QStringLiteral(" - 01:31") &&
                TrimNaming::suggestion(name, r2(), {0, 7}, true) ==
                    name + QStringLiteral(" (00:00") + dash + QStringLiteral("00:07)") &&
                TrimNaming::suggestion(name, r2(), {8, 14}, false) ==
                    name + QStringLiteral(" (00:08") + dash + QStringLiteral("00:14)") &&
                TrimNaming::suggestion(QStringLiteral("Riff"), std::nullopt, {8, 14}, true) ==
                    QStringLiteral("Riff (00:08") + dash + QStringLiteral("00:14)"),
            QStringLiteral("what a trim leaves is named after its song and new start, or after its old name "
                           "and its times"));
    }

    // Holds fixed values and no capture time, because commits() stores one and later compares the
    // record with a fresh one, which must be equal.
    static ClipInfo r2() {
        ClipInfo r;
        r.name = kT + QStringLiteral(" - 01:23");
        r.song = kT;
        r.artist = kA;
        r.position = 83;
        return r;
    }

    // Commits a trim of a 15 s file and waits for its file work; the path to load, or why not.
    AppModel::TrimOutcome commit(const QString& path, const TrimSave& save,
                                 const std::optional<QString>& newTracks = std::nullopt) {
        // commitTrim() answers through a callback, which this turns into a return value. The
        // optional stays empty until the callback has run, and that is what the wait looks for.
        std::optional<AppModel::TrimOutcome> outcome;
        // The 15 is the length of the tone file in seconds. It holds for the calls in commits(),
        // where the one trim that shortens a file is the last made on it.
        model().commitTrim(
            path, 15, save, [&](const AppModel::TrimOutcome& o) { outcome = o; }, newTracks);
        // When time runs out, the caller gets an ordinary error outcome, so its check fails with a
        // reason instead of the run hanging.
        if (!waitUntil([&] { return outcome.has_value(); }, kWorkDeadline))
            return TrackFileError{QStringLiteral("the trim's file work never ended")};
        return *outcome;
    }

    // Two of the three flags sit at the end: keepSong, then permanent, after the name. Without a
    // name, a new track is named from its song and times.
    static TrimSave save(TrimRegion region, bool asNewTrack, std::optional<QString> name, bool keepSong,
                         bool permanent) {
        return TrimSave{region, asNewTrack, std::move(name), keepSong, permanent};
    }

    // Changes a copy of the progression and assigns it back whole. The track is set together with
    // the times, because they are seconds in that particular file.
    void setBars(const QString& track, std::vector<double> times) {
        Progression p = model().chordBook.progression();
        p.barTrack = track.toStdString();
        p.barTimes = std::move(times);
        model().chordBook.progression = p;
    }

    // Allows a tiny difference, since a trim shifts the times by arithmetic. No times at all, or a
    // different number of them, is a mismatch.
    bool barsAre(std::vector<double> want) {
        const std::optional<std::vector<double>>& times = model().chordBook.progression().barTimes;
        if (!times || times->size() != want.size()) return false;
        for (size_t i = 0; i < want.size(); ++i)
            if (!near((*times)[i], want[i], 1e-6)) return false;
        return true;
    }

    QString bars() {
        const std::optional<std::vector<double>>& times = model().chordBook.progression().barTimes;
        if (!times) return QStringLiteral("nil");
        QStringList parts;
        for (double t : *times)
            parts << number(t);
        return QStringLiteral("[") + parts.join(QStringLiteral(",")) + QStringLiteral("]");
    }

    // The path inside the outcome, or null if the trim failed. It points into the outcome, which
    // therefore has to be kept in a variable while the path is used.
    static const QString* loaded(const AppModel::TrimOutcome& outcome) {
        return std::get_if<QString>(&outcome);
    }

    // Two files go through a series of trims: one of the user's own, with no record, and one
    // stored as a clip. The steps build on each other, since records, file lengths and bar times
    // are left as the step before made them.
    void commits() {
        const QString song = in(QStringLiteral("My Song.wav"));
        writeTones(song);
        setBars(song, {2, 4});
        {
            // The start moves to 1 s, so the bars at 2 and 4 s become 1 and 3. The file still
            // measures 15 s, as the trim is just remembered.
            const AppModel::TrimOutcome o = commit(song, save({1, 14.2}, false, std::nullopt, true, false));
            run_.check(loaded(o) && *loaded(o) == song && model().trim(song) == TrimRegion{1, 14.2} &&
                           !model().isClip(song) && model().canRename(song) &&
                           model().displayName(song) == QStringLiteral("My Song") &&
                           near(seconds(song), 15, 0.01) && barsAre({1, 3}),
                       QStringLiteral(
                           "a small trim is kept beside the file: same name, the file whole, and the song's "
                           "bars moved with the start"),
                       [&] { return described(record(song)) + QLatin1Char(' ') + bars(); });
        }
        model().renameClip(song, QStringLiteral("Practice cut"));
        run_.check(model().displayName(song) == QStringLiteral("Practice cut") && !model().isClip(song),
                   QStringLiteral("a trimmed track can be renamed, and still isn't a clip"));
        // The name has to go before the trim does. With the name still set, the file would have
        // something left to keep, and the next check expects no record at all.
        model().renameClip(song, QString());
        (void)commit(song, save({0, 15}, false, std::nullopt, true, false));
        // The start goes from 1 back to 0 s, so the bars return from 1 and 3 to 2 and 4.
        run_.check(
            !record(song) && barsAre({2, 4}),
            QStringLiteral("showing all of it takes the trim away, and nothing is left kept for the file"),
            [&] { return described(record(song)); });

        const QString takes = in(QStringLiteral("Two takes.wav"));
        writeTones(takes);
        // The record makes this file a clip, unlike the first one. That decides what the permanent
        // trims at the end may do to each.
        model().storeClip(takes, r2());
        setBars(takes, {9, 11});
        {
            // The new file is 14 - 8 = 6 s long and starts at 83 + 8 = 91 s in the song. The bars
            // at 9 and 11 s become 1 and 3 and now belong to the new file, while the old clip
            // keeps its record and its full length.
            const AppModel::TrimOutcome o =
                commit(takes, save({8, 14}, true, std::nullopt, true, false), folder_);
            // A failed trim leaves the path empty. The check tests for that first, so it isn't
            // taken for a new track.
            const QString made = loaded(o) ? *loaded(o) : QString();
            const std::optional<ClipInfo> r = record(made);
            const std::optional<std::string>& barTrack = model().chordBook.progression().barTrack;
            run_.check(!made.isEmpty() && made != takes && near(seconds(made), 6, 0.01) && r &&
                           r->name == kT + QStringLiteral(" - 01:31") && r->position == 91.0 &&
                           r->artist == kA && model().isClip(made) && record(takes) == r2() &&
                           near(seconds(takes), 15, 0.01) && barTrack == made.toStdString() &&
                           barsAre({1, 3}),
                       QStringLiteral(
                           "a different piece of a clip becomes a new track with a new name, and the open "
                           "song goes on with it"),
                       [&] {
                           const QString* error =
                               std::get_if<QString>(&o) ? nullptr : &std::get<TrackFileError>(o).description;
                           return (error ? *error : made) + QLatin1Char(' ') + described(r) +
                                  QLatin1Char(' ') + bars();
                       });
        }
        {
            // Cuts the same region again, which works because the clip is still whole. With
            // keepSong off, the song and the position must both go, and the typed name is used for
            // the record and the file.
            const AppModel::TrimOutcome o =
                commit(takes, save({8, 14}, true, QStringLiteral("Second take"), false, false), folder_);
            const QString made = loaded(o) ? *loaded(o) : QString();
            const std::optional<ClipInfo> r = record(made);
            run_.check(
                r && r->name == QStringLiteral("Second take") && !r->song && !r->position &&
                    QFileInfo(made).fileName() == QStringLiteral("Second take.wav"),
                QStringLiteral("a name typed in is used, and the song is left off when it no longer fits"),
                [&] { return described(r); });
        }
        {
            // The file itself is cut to 14 - 1 = 13 s and no trim is left on it, as its start is
            // now the right one. The position moves to 84 s, but the name still says 01:23: a clip
            // trimmed in place keeps the name it had.
            const AppModel::TrimOutcome o = commit(takes, save({1, 14}, false, std::nullopt, true, true));
            const std::optional<ClipInfo> r = record(takes);
            run_.check(
                loaded(o) && near(seconds(takes), 13, 0.01) && !model().trim(takes) && r &&
                    r->position == 84.0 && r->name == kT + QStringLiteral(" - 01:23"),
                QStringLiteral("deleting the cut audio cuts the clip's file, which then starts a second "
                               "further into the song"),
                [&] { return number(seconds(takes)) + QLatin1Char(' ') + described(r); });
        }
        (void)commit(song, save({1, 14}, false, std::nullopt, true, true));
        // The same permanent trim as for the clip, but on a file that isn't one. The file stays at
        // 15 s, and the region is kept as a trim beside it instead.
        run_.check(near(seconds(song), 15, 0.01) && model().trim(song) == TrimRegion{1, 14},
                   QStringLiteral("a file of the user's own is never cut, whatever is asked"));
    }

    // Keeps the order of the ties, so comparing with a plain list checks that they are sorted as
    // well as which ones are there.
    static std::vector<int> linesOf(const std::vector<SyncAnchor>& ties) {
        std::vector<int> out;
        for (const SyncAnchor& a : ties)
            out.push_back(a.line);
        return out;
    }
    static std::vector<double> timesOf(const std::vector<SyncAnchor>& ties) {
        std::vector<double> out;
        for (const SyncAnchor& a : ties)
            out.push_back(a.time);
        return out;
    }
    static QString tied(const std::vector<SyncAnchor>& ties) {
        QStringList parts;
        for (const SyncAnchor& a : ties)
            parts << QString::number(a.line) + QLatin1Char('@') + number(a.time);
        return QStringLiteral("[") + parts.join(QLatin1Char(',')) + QStringLiteral("]");
    }
    // Stops at the shorter of the two lists, so a map whose lists don't match can still be shown.
    static QString mapOf(const std::optional<RhythmTrack>& map) {
        if (!map) return QStringLiteral("nil");
        QStringList parts;
        for (size_t i = 0; i < map->times.size() && i < map->ys.size(); ++i)
            parts << number(map->times[i]) + QLatin1Char(':') + number(map->ys[i]);
        return parts.join(QLatin1Char(' ')) + QStringLiteral(" total ") + number(map->total);
    }

    // Follows hand-set ties through moving, suggestions, text edits and a cut, then turns ties
    // into a map between track time and sheet height. The ties must run forwards in both line and
    // time, and most of the expected results come from keeping to that.
    void sheetSync() {
        using Source = SyncAnchor::Source;
        SheetSync sync;
        sync.track = "t";
        sync.place(2, "one", 10, Source::tapped);
        sync.place(6, "three", 30, Source::tapped);
        sync.place(4, "two", 20, Source::tapped);
        run_.check(linesOf(sync.anchors) == std::vector<int>{2, 4, 6} &&
                       timesOf(sync.anchors) == std::vector<double>{10, 20, 30},
                   QStringLiteral("lines lined up with the track are kept in the sheet's order"));
        sync.place(4, "two", 35, Source::tapped);
        run_.check(
            linesOf(sync.anchors) == std::vector<int>{2, 4} &&
                timesOf(sync.anchors) == std::vector<double>{10, 35},
            QStringLiteral("the newest word wins: a line set again moves, and a later line it has passed is "
                           "let go"),
            [&] { return tied(sync.anchors); });
        sync.suggestions = {SyncAnchor{3, "x", std::nullopt, 20, Source::chords, 0.8},
                            SyncAnchor{5, "y", std::nullopt, 12, Source::chords, 0.8}};
        run_.check(linesOf(sync.followed()) == std::vector<int>{2, 3, 4},
                   QStringLiteral("a suggestion is followed only where it agrees with what is set by hand"),
                   [&] { return tied(sync.followed()); });
        // Given no particular line, it takes up the suggestion that fits and clears the list,
        // including the one that doesn't fit. The accepted tie keeps its source, so it can still
        // be told from one tapped by hand.
        sync.accept(std::nullopt);
        run_.check(linesOf(sync.anchors) == std::vector<int>{2, 3, 4} && sync.suggestions.empty() &&
                       sync.anchors[1].source == Source::chords,
                   QStringLiteral("accepting takes up the suggestions that fit"));

        SheetSync second;
        second.track = "t";
        second.place(2, "one", 10, Source::tapped);
        second.place(4, "two", 20, Source::tapped);
        const LyricSheet s0("[Verse]\n\none\nfiller\ntwo");
        std::optional<std::string> text;
        for (const LyricLine& line : s0.lines)
            if (line.id == 2) text = syncText(line);
        // A line put in above moves "one" to 3 and "two" to 5. The ties follow their text and keep
        // their times. In the shortened sheet "two" is gone, so its tie is dropped, while "one"
        // stays at 2.
        const SheetSync edited = second.resolved(LyricSheet("[Verse]\n\nnew line\none\nfiller\ntwo"));
        const SheetSync shortened = second.resolved(LyricSheet("[Verse]\n\none\nfiller"));
        run_.check(text == "one" && linesOf(edited.anchors) == std::vector<int>{3, 5} &&
                       timesOf(edited.anchors) == std::vector<double>{10, 20} &&
                       linesOf(shortened.anchors) == std::vector<int>{2},
                   QStringLiteral(
                       "lined-up lines are found again after the text is edited, and dropped when they are "
                       "gone"),
                   [&] { return tied(edited.anchors) + QLatin1Char(' ') + tied(shortened.anchors); });
        // The new track starts 12 s into the old one. "one" at 10 s would be at -2, before its
        // start, and is dropped; "two" at 20 s comes to 8.
        const SheetSync cut = second.cut(12, std::string("new"));
        run_.check(cut.track == "new" && linesOf(cut.anchors) == std::vector<int>{4} &&
                       timesOf(cut.anchors) == std::vector<double>{8},
                   QStringLiteral("a track cut from another keeps the lines that are still in it"));

        {
            // Between the points the sheet moves 200 in 10 s, 20 a second. From 100 at 10 s that
            // gives 50 at 7.5 s and 0 at 5 s; onward from 300 at 20 s it gives 400 at 25 s and
            // 500, the end, at 30 s.
            const std::optional<RhythmTrack> map = SyncMap::make({{10, 100}, {20, 300}}, {0, 500}, 60);
            run_.check(map && near(map->y(15), 200, 0.01) && near(map->y(5), 0, 0.01) &&
                           near(map->y(30), 500, 0.01) && near(map->y(7.5), 50, 0.01) &&
                           near(map->time(400), 25, 0.01),
                       QStringLiteral(
                           "the sheet goes evenly from one lined-up line to the next, and on at that pace "
                           "either side"),
                       [&] { return mapOf(map); });
        }
        {
            // A single point gives no pace, so it comes from the whole: 500 over 100 s is 5 a
            // second. Ten seconds after 250 is 300, and thirty seconds before it is 100.
            const std::optional<RhythmTrack> map = SyncMap::make({{30, 250}}, {0, 500}, 100);
            run_.check(map && near(map->y(30), 250, 0.01) && near(map->y(40), 300, 0.01) &&
                           near(map->y(0), 100, 0.01),
                       QStringLiteral("one line lined up, the rest keeps the pace of the track's length"),
                       [&] { return mapOf(map); });
        }
        {
            const std::optional<RhythmTrack> none = SyncMap::make({}, {0, 500}, 60);
            // The point at 5 s is left out, being earlier in time but farther down the sheet than
            // the one at 10 s. The 5 in the expected times isn't that point: the other two give 20
            // a second, which reaches the top, 0, at 5 s and the end, 500, at 30 s.
            const std::optional<RhythmTrack> map =
                SyncMap::make({{10, 100}, {5, 200}, {20, 300}}, {0, 500}, 60);
            run_.check(!none && map && map->times == std::vector<double>{5, 10, 20, 30},
                       QStringLiteral("no points is no map, and a point out of step is left out"));
        }
    }

    // "nil" means the alignment wasn't carried out and "[]" that it found no lines. alignment()
    // expects one of these in each of its last two checks.
    static QString aligned(const std::optional<SyncAligner::Result>& result) {
        if (!result) return QStringLiteral("nil");
        QStringList parts;
        for (const SyncAligner::Line& l : result->lines)
            parts << QString::number(l.line) + QLatin1Char('@') + number(l.audioTime);
        return QStringLiteral("[") + parts.join(QLatin1Char(',')) + QStringLiteral("] match ") +
               number(result->match);
    }

    // Builds a made-up recording from the sheet's own chords, so the right answer is known, then
    // tries a track unrelated to the sheet and a sheet too short to align.
    void alignment() {
        const LyricSheet sheet("[G]one [D]two\n[Em]three [C]four\n[G]five [D]six\n[Em]seven [C]eight");
        const std::vector<SyncAligner::SheetChord> c = SyncAligner::chords(sheet);
        // Two chords heard before the song starts, at 0 and 2 s. The first line must still be
        // found at 4 s, not at the start of the track.
        std::vector<SyncAligner::TrackChord> heard = {{0, {6, true}}, {2, {6, true}}};
        for (size_t i = 0; i < c.size(); ++i) {
            // Two semitones up, wrapping round at 12, with minor chords staying minor. The track
            // is then in another key, but the steps between its chords are those of the sheet.
            const HeardChord up{(c[i].chord.root + 2) % 12, c[i].chord.minor};
            // Each chord is heard twice, 2 s apart, so a repeat must not be taken for the next
            // chord. Chord i starts at 4i + 4 s.
            heard.push_back({4.0 * double(i) + 4, up});
            heard.push_back({4.0 * double(i) + 6, up});
        }
        {
            std::vector<bool> opens;
            for (const SyncAligner::SheetChord& chord : c)
                opens.push_back(chord.open);
            const std::optional<SyncAligner::Result> result = SyncAligner::align(c, heard);
            // Each line has two chords, so lines start with chords 0, 2, 4 and 6, at 4, 12, 20 and
            // 28 s. The flag open marks those first chords, hence the alternating values in the
            // check.
            const std::vector<SyncAligner::Line> want = {{0, 4}, {1, 12}, {2, 20}, {3, 28}};
            run_.check(opens == std::vector<bool>{true, false, true, false, true, false, true, false} &&
                           result && result->lines == want && result->match == 1,
                       QStringLiteral(
                           "the sheet's chords are found in the track in another key, and each line starts "
                           "where its first chord does"),
                       [&] { return aligned(result); });
        }
        {
            // The chords come from a formula, not from random numbers, so each run gets the same
            // ones. A result without lines is expected here, not a missing result: the alignment
            // was tried and nothing was good enough to suggest.
            std::vector<SyncAligner::TrackChord> noise;
            for (int k = 0; k < 16; ++k)
                noise.push_back({2.0 * k, {(5 * k + 1) % 12, k % 3 == 0}});
            const std::optional<SyncAligner::Result> result = SyncAligner::align(c, noise);
            run_.check(result && result->lines.empty(),
                       QStringLiteral("a track that doesn't follow the sheet gives no suggestions"),
                       [&] { return aligned(result); });
        }
        // The track is the one that matched before, so the refusal can come just from the number
        // of chords. Taking the smaller of 3 and the size keeps the range valid if the sheet gave
        // fewer.
        const std::vector<SyncAligner::SheetChord> few(c.begin(), c.begin() + std::min<size_t>(3, c.size()));
        run_.check(!SyncAligner::align(few, heard),
                   QStringLiteral("and a sheet with too few chords isn't tried"));
    }

    SelfCheck& run_;
    // Borrowed from all(), and null before the model is made and after the last group.
    AppModel* model_ = nullptr;
    QString folder_;
    // The captured clip's file, set by clipNames(). Its record is stored in clips() and given a
    // new date in clipList().
    QString clipPath_;
    // A clip with a time stamp for a name and no stored record, set by clips() and used again in
    // clipList().
    QString stampPath_;
};

} // namespace

// The checks run on a temporary object that lives until all() returns. What remains afterwards is
// the results in run and the files in the folder.
void sheetModelChecks(SelfCheck& run) {
    ModelChecks(run).all();
}

} // namespace fv::DevTools
