// The stem model: its settings and layout from the file's metadata, the chunked separation and its blend
// on a fake network with fixed gains, and the real runtime module on the committed tiny models.
#include "stems/ModelSeparator.h"
#include "stems/InstalledStemModels.h"
#include "stems/StemMix.h"

#include <gtest/gtest.h>

#include <functional>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>
#include <map>
#include <numbers>

namespace {

using fv::ModelSeparator;
using fv::SeparationError;
using fv::StemModelFault;
using fv::Stems;
using fv::StemTensor;
using Layout = ModelSeparator::Layout;

// A network of fixed gains: each output is its gains (one per block) times the input, cut to `frames`
// frames when set. It remembers where each chunk it saw started, read from a track whose left channel
// counts the frames.
class GainNetwork final : public fv::StemNetwork {
public:
    // The number of gains sets how many blocks the output has: four gains make the four stereo
    // blocks of a stacked output, one gain makes a single stem.
    struct Output {
        std::string name;
        std::vector<float> gains;
    };
    // With `frames` at 0 an output is as long as its input chunk. A set value must not exceed the
    // chunk, because run() would then read the left channel on into the right and the right past
    // the end.
    explicit GainNetwork(std::vector<Output> outputs, int64_t frames = 0)
        : outputs_(std::move(outputs)), frames_(frames) {}

    // The input is planar: all left values of the chunk, then all right ones, so frame k of a
    // channel sits at channel * c + k. An empty string means success; a text is the reason the run
    // failed.
    std::string run(const std::vector<float>& input, const std::vector<int64_t>& shape,
                    std::vector<StemTensor>& outputs) override {
        // A failing run returns before it is recorded, so firstLefts counts just the runs that
        // gave outputs.
        if (!failure.empty()) return failure;
        const int64_t c = shape.back();
        // Samples reach the network divided by 32768, so multiplying gives the 16-bit value back.
        // On a counting track the chunk that starts at frame 768 arrives with 0.0234375 first and
        // is recorded as 768.
        firstLefts.push_back(std::lround(input[0] * 32768.0f));
        const int64_t frames = frames_ > 0 ? frames_ : c;
        outputs.clear();
        for (const Output& spec : outputs_) {
            // The shape has four dimensions, {1, blocks, 2, frames}, also for a per-stem output
            // that the metadata describes as 1,2,1024. The values follow that order: block by
            // block, and within a block the left channel before the right.
            StemTensor out{spec.name, {1, int64_t(spec.gains.size()), 2, frames}, {}};
            for (const float gain : spec.gains)
                for (int64_t channel = 0; channel < 2; ++channel)
                    for (int64_t k = 0; k < frames; ++k)
                        out.values.push_back(gain * input[size_t(channel * c + k)]);
            outputs.push_back(std::move(out));
        }
        return {};
    }

    // Grows by one entry with each successful run and is not cleared between separations. Tests
    // that separate twice with one network must add up the chunks of both, and tests that need a
    // fresh count make a new fake.
    std::vector<long> firstLefts;
    // While this is set, run() fails with it. A test can set it after loading, since the model
    // shares this network object.
    std::string failure;

private:
    std::vector<Output> outputs_;
    int64_t frames_;
};

// Opens every path as the same file: its metadata (a JSON object), input and network.
class FakeRuntime final : public fv::StemRuntime {
public:
    // Returns a copy of `file`, so models loaded from one FakeRuntime share the same network
    // object. The thread count isn't used beyond the check that at least one is asked for.
    fv::StemNetworkFile open(const std::string&, int threads) override {
        EXPECT_GE(threads, 1);
        return file;
    }
    fv::StemNetworkFile file;
};

// Writes each value as a JSON string, numbers and shapes too, since the loader refuses metadata
// whose values aren't all strings. A test that needs such metadata has to write it out by hand, as
// Refusals does.
std::string json(std::map<std::string, std::string> values) {
    QJsonObject object;
    for (const auto& [key, value] : values)
        object[QString::fromStdString(key)] = QString::fromStdString(value);
    return QJsonDocument(object).toJson().toStdString();
}

// One output of four stereo blocks. With no "stems" entry the blocks take the default names drums,
// bass, other and vocals, in that order.
const std::string kStacked4 = json({{"input_shape", "1,2,1024"}, {"outputs", "sources:1,4,2,1024"}});
// Two named outputs and a rate of 48,000 Hz. A track at another rate is resampled on its way
// through this model, so tests that want untouched frames make their track at 48,000.
const std::string kPerStem = json({{"input_shape", "1,2,1024"},
                                   {"outputs", "Vocals:1,2,1024;Accompaniment:1,2,1024"},
                                   {"sample_rate", "48000"}});
// One gain per block of kStacked4: drums, bass, other, vocals. They all differ, so a stem read
// from the wrong block shows up as a wrong level.
const std::vector<float> kGains = {0.5f, 0.25f, 0.125f, 0.0625f};

// Gives null for a refusal, a fault or a separator of another class, so callers check the result
// before they use it.
std::shared_ptr<const ModelSeparator> loaded(const fv::StemModelLoad& load) {
    const auto* model = std::get_if<std::shared_ptr<const fv::StemSeparator>>(&load);
    if (!model) return nullptr;
    // The load result holds the base class; the tests need the derived one to read the layout,
    // rate, chunk and other details.
    return std::dynamic_pointer_cast<const ModelSeparator>(*model);
}

// The network is the very object the model runs, kept here so that a test can read firstLefts or
// set a failure once the model has loaded.
struct Fake {
    std::shared_ptr<GainNetwork> network;
    std::shared_ptr<const ModelSeparator> model;
};

// The runtime lives only as long as this call, while the network lives on through the shared
// pointers. The check is an EXPECT because googletest's ASSERT macros need a function that returns
// void.
Fake fakeModel(const std::string& metadata, std::vector<GainNetwork::Output> outputs, int64_t frames = 0) {
    FakeRuntime runtime;
    auto network = std::make_shared<GainNetwork>(std::move(outputs), frames);
    runtime.file = {network, {}, metadata, "mix"};
    Fake fake{network, loaded(ModelSeparator::load(QStringLiteral("/models/fake.pt"), runtime))};
    EXPECT_TRUE(fake.model);
    return fake;
}

// The output has no name although the metadata calls it "sources"; a stacked model still takes it.
// An output with a different name is not taken, see OutputsThatFallShort. Each call builds a new
// network, so its record of chunks starts empty.
Fake stacked4() {
    return fakeModel(kStacked4, {{"", kGains}});
}

// Two tones, 440 Hz on the left and 330 Hz on the right; `change` alters the samples before they're held.
fv::TrackAudio track(int64_t frames, double rate = 44100,
                     const std::function<void(std::vector<int16_t>&)>& change = {}) {
    fv::TrackAudio t;
    t.path = QStringLiteral("/tracks/t.wav");
    t.rate = rate;
    // Samples are interleaved, left before right, two for each frame. The two channels carry
    // different tones, so mixing them up would change the result.
    std::vector<int16_t> samples(size_t(2 * frames));
    for (int64_t i = 0; i < frames; ++i) {
        const double time = double(i) / rate;
        samples[size_t(2 * i)] = int16_t(std::lround(9000 * std::sin(2 * std::numbers::pi * 440 * time)));
        samples[size_t(2 * i + 1)] = int16_t(std::lround(7000 * std::sin(2 * std::numbers::pi * 330 * time)));
    }
    // `change` may also alter the length, as the lead test does when it adds an unpaired sample.
    // It has to run before hold(), which takes the vector over.
    if (change) change(samples);
    t.hold(std::move(samples));
    return t;
}

// The left channel counts the frames, so a network can tell where a chunk starts.
fv::TrackAudio countingTrack(int64_t frames) {
    // The count is cast to 16 bits: frame 32767 is the highest value and frame 32768 reads as
    // -32768. Expected starts must be cast the same way once a track is longer than that. The
    // right channel keeps its 330 Hz tone.
    return track(frames, 44100, [frames](std::vector<int16_t>& samples) {
        for (int64_t i = 0; i < frames; ++i)
            samples[size_t(2 * i)] = int16_t(i);
    });
}

// For separations that should succeed. On an error it reports the error's description and returns
// no stems, so a later at() throws and fails the test as well. The description is read only when
// the check fails; on success std::get would throw there.
Stems separated(const ModelSeparator& model, const fv::TrackAudio& t) {
    auto result = model.separate(t, nullptr);
    EXPECT_TRUE(std::holds_alternative<Stems>(result))
        << std::get<SeparationError>(result).description().toStdString();
    return std::holds_alternative<Stems>(result) ? std::get<Stems>(result) : Stems{};
}

// Every sample of `stem` is `gain` × the track's, within one 16-bit step.
void expectScaled(const std::vector<int16_t>& stem, const fv::TrackAudio& t, double gain) {
    // Clearing the lowest bit drops an unpaired last sample: a track of 18,001 samples must give a
    // stem of 18,000.
    ASSERT_EQ(stem.size(), t.samples.size() & ~size_t(1));
    // The difference is rounded before it is compared, so 1.49 still passes and 1.5 does not. With
    // a gain of 0.0625 a sample of 9,000 asks for 562.5, and a stem sample of 563 counts as off by
    // one.
    int worst = 0;
    for (size_t i = 0; i < stem.size(); ++i)
        worst = std::max(worst, int(std::lround(std::abs(stem[i] - gain * t.samples[i]))));
    EXPECT_LE(worst, 1) << "gain " << gain;
}

// Runs the loader over metadata it must accept. The layout names the blocks in the model's own
// order, which ties block numbers to stems, while stems() has an order of its own: drums, bass,
// other, vocals comes back as vocals, bass, drums, other. In these cases a lead follows at the end
// when there are vocals and no guitar.
TEST(ModelSeparatorLoad, LayoutAndStemsFromTheMetadata) {
    struct Case {
        const char* what;
        std::string metadata;
        std::string inputName;
        Layout layout;
        QStringList stems;
        double rate;
        int64_t chunk;
    };
    // The block order assumed for four blocks. It is also the fallback when the "stems" entry has
    // a different number of names than the output has blocks.
    const Layout stackedDefaults{Layout::Kind::stacked, {}, "sources", {"drums", "bass", "other", "vocals"}};
    // Rates of exactly 8,000 and 192,000 are accepted, and a rate that is no number, such as
    // "fast", falls back to 44,100. An output may leave its length open with -1, which the input
    // may not; Refusals has the values just outside these limits.
    const Case cases[] = {
        {"stacked, default names",
         kStacked4,
         "mix",
         stackedDefaults,
         {"vocals", "bass", "drums", "other", "lead"},
         44100,
         1024},
        {"per stem by lower-cased name",
         kPerStem,
         "audio",
         {Layout::Kind::perStem, {{"vocals", "Vocals"}, {"accompaniment", "Accompaniment"}}, {}, {}},
         {"vocals", "accompaniment", "lead"},
         48000,
         1024},
        {"six blocks have a guitar, so no lead",
         json({{"input_shape", "2,4096"}, {"outputs", "s:6,2,4096"}}),
         "x",
         {Layout::Kind::stacked, {}, "s", {"drums", "bass", "other", "vocals", "guitar", "piano"}},
         {"vocals", "guitar", "bass", "piano", "drums", "other"},
         44100,
         4096},
        {"two blocks",
         json({{"input_shape", "1,2,1024"}, {"outputs", "s:1,2,2,1024"}}),
         "x",
         {Layout::Kind::stacked, {}, "s", {"vocals", "other"}},
         {"vocals", "other", "lead"},
         44100,
         1024},
        {"three blocks are numbered",
         json({{"input_shape", "1,2,1024"}, {"outputs", "s:3,2,1024"}}),
         "x",
         {Layout::Kind::stacked, {}, "s", {"stem1", "stem2", "stem3"}},
         {"stem1", "stem2", "stem3"},
         44100,
         1024},
        {"named blocks, trimmed and lower-cased, empties dropped",
         json({{"input_shape", "1,2,1024"},
               {"outputs", "s:1,4,2,1024"},
               {"stems", " Vocals\t, ,drums,BASS,\tkeys "},
               {"sample_rate", "22050.5"}}),
         "x",
         {Layout::Kind::stacked, {}, "s", {"vocals", "drums", "bass", "keys"}},
         {"vocals", "bass", "drums", "keys", "lead"},
         22050.5,
         1024},
        {"names that don't fit the blocks are not used",
         json({{"input_shape", "1,2,1024"}, {"outputs", "s:1,4,2,1024"}, {"stems", "vocals,other"}}),
         "x",
         {Layout::Kind::stacked, {}, "s", stackedDefaults.names},
         {"vocals", "bass", "drums", "other", "lead"},
         44100,
         1024},
        {"no vocals, no lead; an unusable rate",
         json({{"input_shape", "1,2,2048"},
               {"outputs", "Drums:1,2,2048;keys:1,2,2048"},
               {"sample_rate", "fast"}}),
         "x",
         {Layout::Kind::perStem, {{"drums", "Drums"}, {"keys", "keys"}}, {}, {}},
         {"drums", "keys"},
         44100,
         2048},
        {"the lowest rate, and an output that leaves a dimension open",
         json({{"input_shape", "1,2,1024"}, {"outputs", "vocals:1,2,-1"}, {"sample_rate", "8000"}}),
         "x",
         {Layout::Kind::perStem, {{"vocals", "vocals"}}, {}, {}},
         {"vocals", "lead"},
         8000,
         1024},
        {"the highest rate and the longest chunk",
         json({{"input_shape", "2,4194304"}, {"outputs", "s:2,2,4194304"}, {"sample_rate", "192000"}}),
         "x",
         {Layout::Kind::stacked, {}, "s", {"vocals", "other"}},
         {"vocals", "other", "lead"},
         192000,
         4194304},
        {"one block is a stem of its own",
         json({{"input_shape", "1,2,1024"}, {"outputs", "mix:1,1,2,1024"}}),
         "x",
         {Layout::Kind::perStem, {{"mix", "mix"}}, {}, {}},
         {"mix"},
         44100,
         1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeRuntime runtime;
        // A network without outputs is enough here, because the expected layout, stems and rate
        // all come from the metadata.
        runtime.file = {
            std::make_shared<GainNetwork>(std::vector<GainNetwork::Output>{}), {}, c.metadata, c.inputName};
        // The name has a dot and a space in it: only the last extension goes, so the model is
        // called "Big Model.v2".
        const auto model = loaded(ModelSeparator::load(QStringLiteral("/models/Big Model.v2.pt"), runtime));
        ASSERT_TRUE(model);
        EXPECT_EQ(model->layout(), c.layout);
        EXPECT_EQ(model->stems(), c.stems);
        // Holds for these cases because none of the models brings a stem called "lead" of its own;
        // a lead in the list is one the separator adds.
        EXPECT_EQ(model->addsLead(), c.stems.contains("lead"));
        EXPECT_EQ(model->rate(), c.rate);
        EXPECT_EQ(model->chunk(), c.chunk);
        EXPECT_EQ(model->inputName(), QString::fromStdString(c.inputName));
        EXPECT_EQ(model->name(), "Big Model.v2");
        EXPECT_EQ(model->id(), "model:Big Model.v2:0"); // no such file: no modification time
    }
}

// Two kinds of failure are kept apart. A file that opens but whose metadata doesn't fit gives a
// SeparationError with a message for the user; a file the runtime can't open gives a
// StemModelFault with the runtime's own text.
TEST(ModelSeparatorLoad, Refusals) {
    const QString noInput = "The model takes no audio input.";
    const QString notStereo = "The model's input isn't stereo audio of a fixed length.";
    const QString noOutput = "The model gives no audio back.";
    const QString unreadable = "The model's metadata.json can't be read.";
    const QString tooBig = "The model's chunks are too big.";
    const QString tooMany = "The model gives too many stems.";
    const QString badRate = "The model's sample rate isn't between 8,000 and 192,000 Hz.";
    const std::string outputs = "s:1,2,1024";
    // One output more than 32, to be refused with the same message as a single output of 33
    // blocks.
    std::string manyOutputs;
    for (int i = 0; i < 33; ++i)
        manyOutputs += "stem" + std::to_string(i) + ":1,2,1024;";
    struct Case {
        std::string metadata;
        std::string inputName;
        QString message;
    };
    // The limits come from pairs around them. A chunk of 1023 is refused and 1024 accepted;
    // 4194305 is too big and 4194304 fits. The total counts too: eight stereo blocks of 4194304
    // are 67,108,864 values, and with the input's 8,388,608 that is too much, though each
    // dimension is allowed. A dimension too long for 64 bits counts as unreadable, so that model
    // has no audio input. A stem named twice is found after lower-casing: "vocals" and "Vocals"
    // collide.
    const Case cases[] = {
        {json({{"input_shape", "2,512"}, {"outputs", outputs}}), "x", notStereo},
        {json({{"input_shape", "1,1,2,4096"}, {"outputs", outputs}}), "x", notStereo},
        {json({{"input_shape", "1,2,1023"}, {"outputs", outputs}}), "x", notStereo},
        {json({{"input_shape", "1,3,1024"}, {"outputs", outputs}}), "x", notStereo},
        {json({{"input_shape", "-1,2,1024"}, {"outputs", outputs}}), "x", notStereo},
        {json({{"input_shape", "1,2,1024"}, {"outputs", outputs}}), "", noInput},  // its input is no array
        {json({{"outputs", outputs}}), "x", noInput},                              // no shape
        {json({{"input_shape", "1,2,many"}, {"outputs", outputs}}), "x", noInput}, // unreadable shape
        {R"({"input_shape": [1, 2, 1024], "outputs": "s:1,2,1024"})", "x", unreadable}, // not all strings
        {"", "x", "The model has no metadata.json."},
        {"not json", "x", unreadable},
        {"[\"input_shape\", \"1,2,1024\"]", "x", unreadable},
        // Bounds on what one chunk takes: a dimension, the input and outputs together, the stems.
        {json({{"input_shape", "1,2,400000000"}, {"outputs", outputs}}), "x", tooBig},
        {json({{"input_shape", "1,2,4194305"}, {"outputs", outputs}}), "x", tooBig},
        {json({{"input_shape", "1,2,1024"}, {"outputs", "a:1,2,1024;b:1,2,4194305"}}), "x", tooBig},
        {json({{"input_shape", "1,2,4194304"}, {"outputs", "s:1,8,2,4194304"}}), "x", tooBig},
        {json({{"input_shape", "99999999999999999999,2,1024"}, {"outputs", outputs}}), "x", noInput},
        {json({{"input_shape", "4194304,2,4194304"}, {"outputs", outputs}}), "x", tooBig},
        {json({{"input_shape", "1,2,1024"}, {"outputs", "s:1,33,2,1024"}}), "x", tooMany},
        {json({{"input_shape", "1,2,1024"}, {"outputs", manyOutputs}}), "x", tooMany},
        // Rates no audio is made at.
        {json({{"input_shape", "1,2,1024"}, {"outputs", outputs}, {"sample_rate", "0.001"}}), "x", badRate},
        {json({{"input_shape", "1,2,1024"}, {"outputs", outputs}, {"sample_rate", "0"}}), "x", badRate},
        {json({{"input_shape", "1,2,1024"}, {"outputs", outputs}, {"sample_rate", "7999.9"}}), "x", badRate},
        {json({{"input_shape", "1,2,1024"}, {"outputs", outputs}, {"sample_rate", "192001"}}), "x", badRate},
        {json({{"input_shape", "1,2,1024"}, {"outputs", outputs}, {"sample_rate", "-44100"}}), "x", badRate},
        {json({{"input_shape", "1,2,1024"}, {"outputs", outputs}, {"sample_rate", "inf"}}), "x", badRate},
        {json({{"input_shape", "1,2,1024"}}), "x", noOutput},
        {json({{"input_shape", "1,2,1024"}, {"outputs", "a:1,2,1024;b:1,x"}}), "x", noOutput},
        {json({{"input_shape", "1,2,1024"}, {"outputs", ":1,2,1024"}}), "x", noOutput},
        {json({{"input_shape", "1,2,1024"},
               {"outputs", "s:1,4,2,1024"},
               {"stems", "drums,bass,vocals,Vocals"}}),
         "x", "The model names a stem twice."},
    };
    for (const Case& c : cases) {
        // The cases have no titles, so the metadata itself identifies the one that failed.
        SCOPED_TRACE(c.metadata);
        FakeRuntime runtime;
        runtime.file = {
            std::make_shared<GainNetwork>(std::vector<GainNetwork::Output>{}), {}, c.metadata, c.inputName};
        const fv::StemModelLoad load = ModelSeparator::load(QStringLiteral("/models/m.pt"), runtime);
        // This has to be an ASSERT: std::get on the next line throws if the load gave anything
        // else.
        ASSERT_TRUE(std::holds_alternative<SeparationError>(load));
        EXPECT_EQ(std::get<SeparationError>(load), SeparationError::model(c.message));
    }

    FakeRuntime broken;
    // The file has an error and no network. The loader must report the error before it looks at
    // the metadata, which is empty here and would otherwise give the message about a missing
    // metadata.json.
    broken.file.error = "PytorchStreamReader failed reading zip archive";
    const fv::StemModelLoad load = ModelSeparator::load(QStringLiteral("/models/m.pt"), broken);
    ASSERT_TRUE(std::holds_alternative<StemModelFault>(load));
    EXPECT_EQ(std::get<StemModelFault>(load).description, "PytorchStreamReader failed reading zip archive");
}

// Case is ignored, and a value that isn't known, the empty one included, means all units. A model
// without the entry gets the same default, which the last check shows.
TEST(ModelSeparatorLoad, ComputeUnitsInLowerCase) {
    using Units = ModelSeparator::ComputeUnits;
    const std::pair<const char*, Units> cases[] = {{"CPU_AND_GPU", Units::cpuAndGPU},
                                                   {"cpu_only", Units::cpuOnly},
                                                   {"Cpu_And_Neural_Engine", Units::cpuAndNeuralEngine},
                                                   {"gpu", Units::all},
                                                   {"", Units::all}};
    for (const auto& [value, units] : cases)
        EXPECT_EQ(ModelSeparator::computeUnitsOf(value), units) << value;
    const Fake withUnits = fakeModel(
        json({{"input_shape", "1,2,1024"}, {"outputs", "v:1,2,1024"}, {"compute_units", "CPU_AND_GPU"}}), {});
    EXPECT_EQ(withUnits.model->computeUnits(), Units::cpuAndGPU);
    EXPECT_EQ(stacked4().model->computeUnits(), Units::all);
}

// The id ends in the file's modification time in whole seconds. The stem cache builds its keys
// from the separator's id, so a model replaced under the same name gets a new id and doesn't pick
// up stems the old one made.
TEST(ModelSeparatorLoad, TheIdFollowsTheFilesModificationTime) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Stems v1.pt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("model");
    // The text must be on disk before the time is set. Left in the buffer, it would be written at
    // close() and move the modification time to now.
    file.flush();
    ASSERT_TRUE(
        file.setFileTime(QDateTime::fromSecsSinceEpoch(1'700'000'000), QFileDevice::FileModificationTime));
    file.close();
    FakeRuntime runtime;
    runtime.file = {std::make_shared<GainNetwork>(std::vector<GainNetwork::Output>{}), {}, kStacked4, "mix"};
    const auto first = loaded(ModelSeparator::load(path, runtime));
    const auto second = loaded(ModelSeparator::load(path, runtime));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->id(), "model:Stems v1:1700000000");
    EXPECT_EQ(second->id(), first->id());

    QFile touched(path);
    // Qt sets a file's time only while the file is open. Append opens it without emptying it, so
    // the time is the one thing that changes.
    ASSERT_TRUE(touched.open(QIODevice::Append));
    ASSERT_TRUE(
        touched.setFileTime(QDateTime::fromSecsSinceEpoch(1'700'000'100), QFileDevice::FileModificationTime));
    touched.close();
    EXPECT_EQ(loaded(ModelSeparator::load(path, runtime))->id(), "model:Stems v1:1700000100");
}

// Folders come in the order given, each sorted by itself, so "b.pt" of the user's folder stands
// before "c.pt" of the application's. Inside a folder, case is ignored and digits compare as
// numbers, which puts A9 before a10.
TEST(ModelSeparatorLoad, InstalledModelsUserFolderFirstInFileManagerOrder) {
    QTemporaryDir user;
    QTemporaryDir app;
    // Two endings to accept, "pt" and "PT", and three names to leave out: a hidden file, another
    // type, and one where ".pt" isn't last. The files are empty, so the listing must go by name
    // without trying to load them.
    for (const char* name : {"b.pt", "a10.pt", "A9.PT", ".hidden.pt", "notes.txt", "model.pt.bak"}) {
        QFile file(user.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // A folder whose name ends in ".pt" must not be taken for a model.
    ASSERT_TRUE(QDir(user.path()).mkdir("folder.pt"));
    for (const char* name : {"z.pt", "c.pt"}) {
        QFile file(app.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The folder in the middle doesn't exist. It adds nothing, and the folder after it is still
    // listed.
    const QStringList found = ModelSeparator::installed({user.path(), user.filePath("missing"), app.path()});
    EXPECT_EQ(found, QStringList({user.filePath("A9.PT"), user.filePath("a10.pt"), user.filePath("b.pt"),
                                  app.filePath("c.pt"), app.filePath("z.pt")}));
    EXPECT_EQ(ModelSeparator::folder("/data/Fretvane"), "/data/Fretvane/Models");
}

// Chunks of 1024 start 768 frames apart, so neighbours share 256 frames. The last chunk is moved
// back to end at the last frame: with 3000 frames the next step would be 2304, which would run to
// 3328, so it starts at 3000 - 1024 = 1976. A track no longer than a chunk, even an empty one,
// still gets one chunk at 0.
TEST(ModelSeparatorSeparate, ChunkStarts) {
    struct Case {
        int64_t frames;
        int64_t chunk;
        std::vector<int64_t> starts;
    };
    const Case cases[] = {
        {3000, 1024, {0, 768, 1536, 1976}},
        {1024, 1024, {0}},
        {500, 1024, {0}},
        {0, 1024, {0}},
        {1792, 1024, {0, 768}}, // the second chunk ends at the last frame
        {1793, 1024, {0, 768, 769}},
        {5000, 4096, {0, 904}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ModelSeparator::chunkStarts(c.frames, c.chunk), c.starts) << c.frames << " frames";
}

// Dividing by 32768 is exact in binary, so the scale gives back the value written in the table.
// 0.49999997 is there for rounding done by adding a half: in float that sum becomes 1, where the
// right answer is 0. Full scale isn't symmetric: 1.0 clamps to 32767, while -1.0 is exactly
// -32768. NaN becomes silence.
TEST(ModelSeparatorSeparate, SamplesRoundHalfAwayAndClamp) {
    const std::vector<std::pair<float, int16_t>> cases = {
        {0.5f / 32768, 1},        {-0.5f / 32768, -1}, {1.49f / 32768, 1}, {-2.5f / 32768, -3},
        {0.49999997f / 32768, 0}, {1.0f, 32767},       {-1.0f, -32768},    {3.0f, 32767},
        {-7.0f, -32768},          {std::nanf(""), 0},  {INFINITY, 32767},  {-INFINITY, -32768}};
    std::vector<float> values;
    for (const auto& c : cases)
        values.push_back(c.first);
    // toSamples() fills the buffer it is given, so the buffer must have its full length
    // beforehand.
    std::vector<int16_t> samples(values.size());
    fv::StemMix::toSamples(values, 32768.0f, samples);
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(samples[i], cases[i].second) << cases[i].first;
}

TEST(ModelSeparatorSeparate, EveryFrameIsWeightedAndTheChunksStartWhereTheyShould) {
    // All gains are 1, so whatever the blend does wrong appears as a difference from the track.
    // Frames 0 to 767 lie in one chunk only, while 1976 to 2559 lie in the third and the fourth,
    // 584 frames instead of the usual 256.
    const Fake fake = fakeModel(kStacked4, {{"sources", {1.0f, 1.0f, 1.0f, 1.0f}}});
    // 3000 frames stay below the 16-bit wrap, so the recorded values are the chunk starts
    // themselves.
    const fv::TrackAudio t = countingTrack(3000);
    const Stems stems = separated(*fake.model, t);
    EXPECT_EQ(fake.network->firstLefts, std::vector<long>({0, 768, 1536, 1976}));
    // Blended back with weights that never vanish, a gain of 1 gives the track itself.
    for (const char* name : {"drums", "bass", "other", "vocals"})
        EXPECT_EQ(stems.at(name), std::vector<int16_t>(t.samples.begin(), t.samples.end())) << name;
    // Only the length is checked; what the lead contains is tested on its own further down.
    EXPECT_EQ(stems.at("lead").size(), t.samples.size());
}

TEST(ModelSeparatorSeparate, EachStemIsItsGainTimesTheTrack) {
    const Fake fake = stacked4();
    for (const int64_t frames : {44100, 700}) { // a track shorter than a chunk is one zero-padded chunk
        SCOPED_TRACE(frames);
        const fv::TrackAudio t = track(frames);
        const Stems stems = separated(*fake.model, t);
        EXPECT_EQ(stems.size(), 5u);
        expectScaled(stems.at("drums"), t, 0.5);
        expectScaled(stems.at("bass"), t, 0.25);
        expectScaled(stems.at("other"), t, 0.125);
        expectScaled(stems.at("vocals"), t, 0.0625);
    }
    // The network saw both tracks. 44,100 frames take 58 chunks, the last one moved back to start
    // at 43,076, and the 700 frames take one more, 59 in all.
    EXPECT_EQ(fake.network->firstLefts.size(), ModelSeparator::chunkStarts(44100, 1024).size() + 1);

    const Fake perStem = fakeModel(kPerStem, {{"Vocals", {0.5f}}, {"Accompaniment", {0.25f}}});
    // Made at the model's own 48,000 Hz, so no resampling blurs the comparison with the gains.
    const fv::TrackAudio t = track(4410, 48000);
    const Stems stems = separated(*perStem.model, t);
    expectScaled(stems.at("vocals"), t, 0.5);
    expectScaled(stems.at("accompaniment"), t, 0.25);
}

// The number of chunks tells whether the track was resampled. One second is 44,100 frames or 58
// chunks as it stands, and 48,000 frames or 63 chunks at the model's rate. Rates 0.4 Hz to either
// side must leave the frames alone.
TEST(ModelSeparatorSeparate, ResamplesOnlyBeyondHalfAHertz) {
    struct Case {
        double modelRate;
        int64_t framesInside;
    };
    for (const Case c : {Case{48000, 48000}, Case{44100.4, 44100}, Case{44099.6, 44100}}) {
        SCOPED_TRACE(c.modelRate);
        const std::string metadata = json({{"input_shape", "1,2,1024"},
                                           {"outputs", "v:1,2,1024"},
                                           {"sample_rate", std::to_string(c.modelRate)}});
        const Fake fake = fakeModel(metadata, {{"v", {0.5f}}});
        const fv::TrackAudio t = countingTrack(44100);
        const Stems stems = separated(*fake.model, t);
        // The last chunk ends at the last frame the model sees.
        const auto starts = ModelSeparator::chunkStarts(c.framesInside, 1024);
        ASSERT_EQ(fake.network->firstLefts.size(), starts.size());
        // Whatever rate the model works at, a stem comes back at the track's length, because the
        // mix takes it from the track sample by sample.
        EXPECT_EQ(stems.at("v").size(), t.samples.size());
        // The last chunk starts at frame 43,076, which the counting track holds as 43,076 - 65,536
        // = -22,460. Such equality can't be asked of resampled frames.
        if (c.framesInside == 44100) {
            // Not resampled: the model sees the track's own frames (the count wraps at 16 bits).
            EXPECT_EQ(fake.network->firstLefts.back(), int16_t(starts.back()));
            expectScaled(stems.at("v"), t, 0.5);
        }
    }
    // Resampled there and back, a 440 Hz tone comes back as itself, at half the level.
    const Fake fake =
        fakeModel(json({{"input_shape", "1,2,1024"}, {"outputs", "v:1,2,1024"}, {"sample_rate", "48000"}}),
                  {{"v", {0.5f}}});
    const fv::TrackAudio t = track(44100);
    const std::vector<int16_t> v = separated(*fake.model, t).at("v");
    double error = 0;
    // Leaves out 2000 samples, 1000 frames, at each end, where resampling has neighbours on one
    // side only. The sum on the left of the comparison keeps a short stem from wrapping the
    // unsigned size below zero.
    for (size_t i = 2000; i + 2000 < v.size(); ++i)
        error = std::max(error, std::abs(v[i] - 0.5 * t.samples[i]));
    EXPECT_LT(error, 60); // within about -45 dB of the tone
}

// 3000 frames make four chunks. Progress is 0.02 before the first and gains 0.22 after each,
// giving 0.24, 0.46, 0.68 and 0.9; the lead fills the rest up to 1.
TEST(ModelSeparatorSeparate, ProgressAndAStopAtEachReport) {
    const fv::TrackAudio t = track(3000);
    std::vector<double> reports;
    const Fake fake = stacked4();
    auto all = fake.model->separate(t, [&](double f) {
        reports.push_back(f);
        return true;
    });
    ASSERT_TRUE(std::holds_alternative<Stems>(all));
    // Five reports around the chunks, at least one from the lead, and the closing 1.0. How many
    // the lead makes is left open.
    ASSERT_GE(reports.size(), 7u);
    const std::vector<double> first = {0.02, 0.02 + 0.88 * 0.25, 0.02 + 0.88 * 0.5, 0.02 + 0.88 * 0.75, 0.9};
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_DOUBLE_EQ(reports[i], first[i]) << i;
    for (size_t i = first.size(); i + 1 < reports.size(); ++i) { // the lead's own progress
        EXPECT_GE(reports[i], 0.9);
        EXPECT_LE(reports[i], 1.0);
        EXPECT_GE(reports[i], reports[i - 1]);
    }
    EXPECT_EQ(reports.back(), 1.0);

    // A "stop" at report r: the chunks run so far, and whether the separation ends cancelled.
    for (size_t r = 0; r < reports.size(); ++r) {
        SCOPED_TRACE(r);
        // A new fake for each stop, so that firstLefts counts the chunks of this run alone.
        const Fake stopped = stacked4();
        size_t calls = 0;
        // Says no exactly once, at report r, and yes to anything after it. If the separation went
        // on asking, calls would pass r + 1 and the check below would fail.
        auto result = stopped.model->separate(t, [&](double) { return calls++ != r; });
        // Reports 0 to 4 surround the chunks and the last one closes the separation; a stop at any
        // of these cancels it. Those in between belong to the lead, where a stop costs the lead
        // but not the separation.
        const bool inLead = r >= first.size() && r + 1 < reports.size();
        EXPECT_EQ(std::holds_alternative<SeparationError>(result), !inLead);
        if (!inLead) {
            EXPECT_EQ(std::get<SeparationError>(result), SeparationError::cancelled());
            // Report 0 comes before any chunk and report r after chunk r, so a stop at r leaves r
            // chunks run. The closing report comes after all four, hence the limit.
            EXPECT_EQ(stopped.network->firstLefts.size(), std::min<size_t>(r, 4));
            EXPECT_EQ(calls, r + 1); // nothing is asked after a stop
        } else {
            // A stop inside the lead leaves the lead silent; the rest stands. (The centre's own last
            // report comes when it is done, too late to stop it.)
            const Stems& stems = std::get<Stems>(result);
            EXPECT_EQ(stems.at("lead") == std::vector<int16_t>(t.samples.size(), 0), reports[r] < 1.0);
            expectScaled(stems.at("drums"), t, 0.5);
        }
    }
}

TEST(ModelSeparatorSeparate, TheLeadIsTheCentreOfTheTrackWithoutItsVocals) {
    const Fake fake = fakeModel(kPerStem, {{"Vocals", {0.25f}}, {"Accompaniment", {0.75f}}});
    // An unpaired last sample: stems drop it, the lead keeps the length.
    fv::TrackAudio t = track(9000, 48000, [](std::vector<int16_t>& samples) { samples.push_back(1234); });
    const Stems stems = separated(*fake.model, t);
    // 18,001 samples in, 18,000 out: the vocals lose the unpaired sample and no longer match the
    // track's length, which decides how the lead is made below.
    ASSERT_EQ(stems.at("vocals").size(), t.samples.size() - 1);
    EXPECT_EQ(stems.at("lead").size(), t.samples.size());
    // Vocals one sample short of the track are not taken out first.
    auto whole = fv::CenterSeparator::centre(t.samples, t.rate, nullptr);
    ASSERT_TRUE(std::holds_alternative<std::vector<int16_t>>(whole));
    EXPECT_EQ(stems.at("lead"), std::get<std::vector<int16_t>>(whole));

    // The same track without the extra sample. Now the vocals are as long as the track and are
    // taken out before the centre is looked for.
    t = track(9000, 48000);
    const Stems even = separated(*fake.model, t);
    // Repeats by hand what the separator should do, so the lead can be compared sample for sample.
    // The difference can't leave the 16-bit range, as the vocals are a quarter of the track with
    // the same sign.
    std::vector<int16_t> rest(t.samples.begin(), t.samples.end());
    for (size_t i = 0; i < rest.size(); ++i)
        rest[i] = int16_t(rest[i] - even.at("vocals")[i]);
    auto centre = fv::CenterSeparator::centre(rest, t.rate, nullptr);
    ASSERT_TRUE(std::holds_alternative<std::vector<int16_t>>(centre));
    EXPECT_EQ(even.at("lead"), std::get<std::vector<int16_t>>(centre));

    // Both channels alike: no centre to find, so the lead is silence and no error.
    fv::TrackAudio mono = track(9000, 48000, [](std::vector<int16_t>& samples) {
        for (size_t i = 0; i < samples.size(); i += 2)
            samples[i + 1] = samples[i];
    });
    const Stems monoStems = separated(*fake.model, mono);
    // The built-in separator fails on a mono track when it is used by itself. As one part of a
    // model's separation the same finding must not lose the other stems, so the lead stays silent
    // instead.
    EXPECT_EQ(monoStems.at("lead"), std::vector<int16_t>(mono.samples.size(), 0));
    expectScaled(monoStems.at("vocals"), mono, 0.25);
}

// The loader sees only what the metadata promises, so these models all load and the trouble
// appears in separate(). Outputs of the wrong size, or none that can be used, are errors; one
// missing output among several is not.
TEST(ModelSeparatorSeparate, OutputsThatFallShort) {
    const fv::TrackAudio t = track(3000);
    {
        SCOPED_TRACE("an output of 512 frames");
        // The metadata honestly says 512 frames, and the model still loads. The error comes when
        // the output is compared with the input of 1024.
        const Fake fake = fakeModel(json({{"input_shape", "1,2,1024"}, {"outputs", "vocals:1,2,512"}}),
                                    {{"vocals", {1.0f}}}, 512);
        EXPECT_EQ(std::get<SeparationError>(fake.model->separate(t, nullptr)),
                  SeparationError::model("The model's output isn't the size of its input."));
    }
    {
        SCOPED_TRACE("a stacked output with too few blocks");
        // Three blocks where the metadata promised four. The wrong size refuses the whole
        // separation, with no stems from the three that are there.
        const Fake fake = fakeModel(kStacked4, {{"sources", {1.0f, 1.0f, 1.0f}}});
        EXPECT_EQ(std::get<SeparationError>(fake.model->separate(t, nullptr)),
                  SeparationError::model("The model's output isn't the size of its input."));
    }
    {
        SCOPED_TRACE("no stacked output");
        // The values are right but the name is neither "sources" nor empty, so the output is not
        // taken for the stacked one.
        const Fake fake = fakeModel(kStacked4, {{"other", kGains}});
        EXPECT_EQ(std::get<SeparationError>(fake.model->separate(t, nullptr)),
                  SeparationError::model("The model gave nothing back."));
    }
    {
        SCOPED_TRACE("one of two outputs missing: that stem is silent");
        const Fake fake =
            fakeModel(json({{"input_shape", "1,2,1024"}, {"outputs", "vocals:1,2,1024;other:1,2,1024"}}),
                      {{"vocals", {0.5f}}});
        const Stems stems = separated(*fake.model, t);
        expectScaled(stems.at("vocals"), t, 0.5);
        // The stem is present at full length and filled with zeros, so a mix that takes it out
        // changes nothing.
        EXPECT_EQ(stems.at("other"), std::vector<int16_t>(t.samples.size(), 0));
    }
    {
        SCOPED_TRACE("the network fails");
        const Fake fake = stacked4();
        // Set after loading, through the network the model shares. A failing network makes
        // separate() throw instead of returning a SeparationError, so callers have to be ready for
        // both.
        fake.network->failure = "forward failed";
        EXPECT_THROW(fake.model->separate(t, nullptr), std::runtime_error);
    }
}

// The real runtime module on the committed models (made by tests/data/stems/make_models.py).
#ifdef FV_STEM_RUNTIME_MODULE
const QString kModels = QStringLiteral(FV_TEST_DATA "/stems/");

// The result holds either the runtime or a text saying why it couldn't be opened. On a text the
// failure is recorded first, then std::get throws and ends the test, so no caller goes on with a
// missing runtime.
fv::StemRuntime& realRuntime() {
    auto runtime = fv::InstalledStemModels::runtime(QStringLiteral(FV_STEM_RUNTIME_MODULE));
    if (auto* error = std::get_if<QString>(&runtime)) ADD_FAILURE() << error->toStdString();
    return *std::get<fv::StemRuntime*>(runtime);
}

// Checks that the real module hands over the metadata and input name as FakeRuntime does. The
// expectations for stacked4.pt and perstem.pt match kStacked4 and kPerStem, which lets the next
// test compare their results.
TEST(StemRuntimeModule, LoadsTheCommittedModels) {
    fv::StemRuntime& runtime = realRuntime();
    const auto stacked = loaded(ModelSeparator::load(kModels + "stacked4.pt", runtime));
    ASSERT_TRUE(stacked);
    EXPECT_EQ(stacked->layout(),
              (Layout{Layout::Kind::stacked, {}, "sources", {"drums", "bass", "other", "vocals"}}));
    EXPECT_EQ(stacked->stems(), QStringList({"vocals", "bass", "drums", "other", "lead"}));
    EXPECT_EQ(stacked->inputName(), "mix");
    EXPECT_EQ(stacked->rate(), 44100);
    EXPECT_EQ(stacked->chunk(), 1024);

    const auto perStem = loaded(ModelSeparator::load(kModels + "perstem.pt", runtime));
    ASSERT_TRUE(perStem);
    EXPECT_EQ(perStem->layout().outputs,
              (std::map<QString, QString>{{"vocals", "Vocals"}, {"accompaniment", "Accompaniment"}}));
    EXPECT_EQ(perStem->stems(), QStringList({"vocals", "accompaniment", "lead"}));
    EXPECT_EQ(perStem->rate(), 48000);
    EXPECT_EQ(perStem->computeUnits(), ModelSeparator::ComputeUnits::cpuAndGPU);

    // The same refusals as in Refusals, now from files on disk. They are SeparationErrors: the
    // runtime could open these files, and it was the loader that turned them down.
    const std::pair<const char*, QString> refused[] = {
        {"narrow.pt", "The model's input isn't stereo audio of a fixed length."},
        {"deep.pt", "The model's input isn't stereo audio of a fixed length."},
        {"silent.pt", "The model gives no audio back."},
        {"twice.pt", "The model names a stem twice."},
        {"number.pt", "The model takes no audio input."},
    };
    for (const auto& [file, message] : refused) {
        const fv::StemModelLoad load = ModelSeparator::load(kModels + file, runtime);
        ASSERT_TRUE(std::holds_alternative<SeparationError>(load)) << file;
        EXPECT_EQ(std::get<SeparationError>(load), SeparationError::model(message)) << file;
    }

    QTemporaryDir dir;
    QFile text(dir.filePath("notes.pt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a model\n");
    // Closed before loading, so that the text is on disk when the runtime opens the file.
    text.close();
    const fv::StemModelLoad load = ModelSeparator::load(text.fileName(), runtime);
    ASSERT_TRUE(std::holds_alternative<StemModelFault>(load));
    const QString description = std::get<StemModelFault>(load).description;
    EXPECT_FALSE(description.isEmpty());
    // The description must fit on one line, however many lines the runtime's own error has.
    EXPECT_FALSE(description.contains('\n')) << description.toStdString();
}

// Compares whole sets of stems for equality, the lead included, so the real network has to give
// the same values as the fake one and not merely close ones.
TEST(StemRuntimeModule, SeparatesAsTheFakeNetworkDoes) {
    fv::StemRuntime& runtime = realRuntime();
    // At 44,100 Hz this suits stacked4.pt as it is, while perstem.pt works at 48,000, so the
    // second comparison also goes through resampling both ways.
    const fv::TrackAudio t = track(5000);
    const auto stacked = loaded(ModelSeparator::load(kModels + "stacked4.pt", runtime));
    ASSERT_TRUE(stacked);
    EXPECT_EQ(separated(*stacked, t), separated(*stacked4().model, t));

    const auto perStem = loaded(ModelSeparator::load(kModels + "perstem.pt", runtime));
    ASSERT_TRUE(perStem);
    const Fake fake = fakeModel(kPerStem, {{"Vocals", {0.5f}}, {"Accompaniment", {0.5f}}});
    EXPECT_EQ(separated(*perStem, t), separated(*fake.model, t));

    const auto partial = loaded(ModelSeparator::load(kModels + "partial.pt", runtime));
    ASSERT_TRUE(partial);
    // This model leaves out one of the outputs it declares, the same case as the missing output in
    // OutputsThatFallShort.
    const Stems stems = separated(*partial, t);
    expectScaled(stems.at("vocals"), t, 0.5);
    EXPECT_EQ(stems.at("other"), std::vector<int16_t>(t.samples.size(), 0));

    const auto shortOutput = loaded(ModelSeparator::load(kModels + "short.pt", runtime));
    ASSERT_TRUE(shortOutput);
    EXPECT_EQ(std::get<SeparationError>(shortOutput->separate(t, nullptr)),
              SeparationError::model("The model's output isn't the size of its input."));
}

TEST(StemRuntimeModule, TheInstalledModelsService) {
    QTemporaryDir user;
    ASSERT_TRUE(QFile::copy(kModels + "stacked4.pt", user.filePath("stacked4.pt")));
    const fv::InstalledStemModels models({user.path()}, QStringLiteral(FV_STEM_RUNTIME_MODULE));
    ASSERT_EQ(models.installed(), QStringList({user.filePath("stacked4.pt")}));
    const auto model = loaded(models.load(models.installed().first()));
    ASSERT_TRUE(model);
    // Only the beginning is compared, because the id ends in the modification time of the copy
    // just made.
    EXPECT_TRUE(model->id().startsWith("model:stacked4:"));

    // A missing runtime module doesn't stop the service from being made. It shows when a model is
    // loaded, as a fault, even though the model file itself is there and good.
    const fv::InstalledStemModels missing({user.path()}, user.filePath("libnothing.so"));
    const fv::StemModelLoad load = missing.load(user.filePath("stacked4.pt"));
    ASSERT_TRUE(std::holds_alternative<StemModelFault>(load));
    // Only the start of the text is fixed here; what follows may differ from one system to
    // another.
    EXPECT_TRUE(
        std::get<StemModelFault>(load).description.startsWith("the stem model runtime can't be opened"));
}
#endif

} // namespace
