// The phone remote against hostile peers on the loopback network, the real server under the model, with
// the figures these peers were first seen with: a phone that never reads, a name of 300,000 characters, a
// neighbour's idle connections and wrong codes, a flood of wrong hellos, and chords no sheet can hold.
// Phones at 127.0.0.2 and on are strangers; 127.0.0.1 is this computer.
#include "AudioLog.h"
#include "ModelTestSupport.h"
#include "core/AppModel.h"
#include "remote/RemoteServer.h"
#include "remote/RemoteTestSupport.h"
#include "settings/AudioSettings.h"
#include "sheet/LyricSheet.h"

#include <gtest/gtest.h>

#include <list>

namespace {

using namespace fv;
using namespace fv::remote;
using fv::test::CategoryLog;
using fv::test::DeafPhone;
using fv::test::FakeAdvertiser;
using fv::test::Phone;
using fv::test::sharedEngine;
using fv::test::spinUntil;

class RemoteHostileTest : public ::testing::Test {
protected:
    void TearDown() override {
        model.reset();
        vn_engine_stop(sharedEngine());
        fv::test::drainEvents();
    }

    // A persisting model whose remote runs the real server with the code 1234.
    AppModel& make() {
        AppServices s;
        s.createEngine = [] { return sharedEngine(); };
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.musicFolder = dir.filePath(QStringLiteral("Music"));
        s.clock = std::make_shared<fv::test::ManualClock>();
        s.midi = std::make_shared<MIDIService>();
        s.remoteCodeNumber = [] { return 1234; };
        s.computerName = [] { return QStringLiteral("Studio"); };
        s.makeRemoteServer = [](const QString& name, const QString& code) {
            return std::make_unique<RemoteServer>(name, code, std::make_unique<FakeAdvertiser>());
        };
        model = std::make_unique<AppModel>(true, s);
        EXPECT_TRUE(model->remote && model->remote->listening());
        return *model;
    }
    quint16 port() const { return model->remote->port(); }
    // The first line a hello from this phone gets: "welcome" or "denied".
    std::string answer(Phone& phone, const std::string& code, const std::string& device = "Phone") {
        if (!phone.connected()) return "not connected";
        const std::size_t before = phone.lines.size();
        phone.hello(code, device);
        if (!phone.waitLines(before + 1)) return "no answer";
        return phone.kind(before);
    }
    std::string answerFrom(int stranger, const std::string& code, const std::string& device = "Phone") {
        Phone phone(port(), QHostAddress::LocalHost,
                    stranger == 1 ? QHostAddress(QHostAddress::LocalHost) : Phone::stranger(stranger));
        return answer(phone, code, device);
    }

    QTemporaryDir dir;
    std::unique_ptr<AppModel> model;
};

// Seen at first: Fretvane queued without limit for a paired phone that never read, 10.6 MB after 120 s
// of 8 commands a second. Now such a phone is dropped once 1 MB waits for it, and may pair again; a phone
// that reads gets every state.
TEST_F(RemoteHostileTest, APhoneThatNeverReadsIsDroppedAndMayPairAgain) {
    AppModel& m = make();
    DeafPhone deaf(port());
    ASSERT_TRUE(deaf.connected());
    ASSERT_TRUE(deaf.hello("1234", "Deaf"));
    Phone good(port());
    ASSERT_EQ(answer(good, "1234", "Good"), "welcome");
    ASSERT_TRUE(spinUntil([&] { return m.remoteClients() == QStringList({"Deaf", "Good"}); }));

    const std::string toggle = R"({"toggle":{"key":"gate.on"}})";
    int64_t tick = 0;
    qint64 offered = 0, longest = 0, largestState = 0;
    int states = 0;
    while (offered < 10'600'000 && m.remoteClients().contains(QStringLiteral("Deaf"))) {
        deaf.sendLine(toggle);
        fv::test::drainEvents();
        m.set(2, float(states % 2)); // a change of state even when the command was over the rate
        const qint64 size = qint64(LineFramer::encode(server::State{m.remoteState()})->size());
        m.pushRemote(tick += 3);
        offered += size;
        largestState = std::max(largestState, size);
        ++states;
        longest = std::max(longest, m.remote->longestQueue());
    }
    EXPECT_EQ(m.remoteClients(), QStringList{"Good"})
        << offered << " bytes of " << states << " states offered, and the deaf phone is still paired";
    EXPECT_LE(longest, 1'000'000 + 2 * largestState);

    // The reading phone saw every state, the last one as the model holds it.
    m.pushRemote(tick += 3);
    ASSERT_TRUE(m.lastRemoteState);
    ASSERT_TRUE(spinUntil([&] {
        return !good.lines.empty() && good.kind(good.lines.size() - 1) == "state" &&
               std::get<server::State>(good.message(good.lines.size() - 1)).state == *m.lastRemoteState;
    }));
    EXPECT_TRUE(good.open());

    Phone back(port());
    EXPECT_EQ(answer(back, "1234", "Deaf"), "welcome");
    ASSERT_TRUE(spinUntil([&] { return m.remoteClients() == QStringList({"Deaf", "Good"}); }));
}

// Seen at first: a 300,000-character name pushed every value of the settings window off its edge.
TEST_F(RemoteHostileTest, ANameComesInWithoutControlsAndAtMost64Characters) {
    AppModel& m = make();
    Phone phone(port());
    const std::string name = "Evil\x01\n\u2028" + std::string(300'000, 'W');
    ASSERT_EQ(answer(phone, "1234", name), "welcome");
    const QString shown = QStringLiteral("Evil") + QString(60, QLatin1Char('W'));
    ASSERT_TRUE(spinUntil([&] { return m.remoteClients() == QStringList{shown}; }));
    EXPECT_EQ(AudioSettings::connectedText(m.remoteClients()).text, shown);
}

// Seen at first: 8 idle connections renewed every 20 s kept every phone out, and 12 wrong codes from 4
// other addresses within a minute made the right code from a fresh address "denied" for 60 s.
TEST_F(RemoteHostileTest, ANeighbourNeverKeepsTheOwnersPhoneOut) {
    AppModel& m = make();
    // The owner's phone paired once, from 127.0.0.20, and left.
    {
        Phone owner(port(), QHostAddress::LocalHost, Phone::stranger(20));
        ASSERT_EQ(answer(owner, "1234", "Owner"), "welcome");
    }
    ASSERT_TRUE(spinUntil([&] { return m.remoteClients().isEmpty(); }));

    {
        // Eight idle connections from one neighbour, renewed as each one's time runs out, and eight from
        // eight others: a phone that never paired still comes in, as do the owner's and this computer.
        for (const bool oneNeighbour : {true, false}) {
            ASSERT_TRUE(spinUntil([&] { return m.remote->connectionCount() == 0; }));
            std::list<Phone> idle;
            for (int i = 0; i < 8; ++i) {
                ASSERT_TRUE(idle.emplace_back(port(), QHostAddress::LocalHost,
                                              Phone::stranger(oneNeighbour ? 2 : 2 + i))
                                .connected());
                ASSERT_TRUE(spinUntil([&] { return m.remote->connectionCount() == i + 1; }));
            }
            EXPECT_EQ(answerFrom(20, "1234", "Owner"), "welcome");
            EXPECT_EQ(answerFrom(1, "1234", "Desk"), "welcome");
            for (Phone& p : idle)
                EXPECT_TRUE(p.open()) << "a trusted phone took no stranger's place";
            // (Once paired, an address is trusted: each round's new phone has an address of its own.)
            EXPECT_EQ(answerFrom(oneNeighbour ? 30 : 31, "1234", "New phone"), "welcome");
            EXPECT_TRUE(idle.front().waitClosed()) << "the oldest idle connection made room";
            idle.pop_front();
            for (Phone& p : idle)
                EXPECT_TRUE(p.open());
        }
    }
    ASSERT_TRUE(spinUntil([&] { return m.remote->connectionCount() == 0; }));

    // Four neighbours try three codes each: each is locked out, nobody else is.
    for (int neighbour = 11; neighbour <= 14; ++neighbour) {
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(answerFrom(neighbour, "0000"), "denied");
        EXPECT_EQ(answerFrom(neighbour, "1234"), "denied") << "127.0.0." << neighbour << " is locked out";
    }
    EXPECT_EQ(m.remoteWrongCodes(), 12);
    EXPECT_EQ(answerFrom(15, "1234", "New phone"), "welcome");
    // Settings says so.
    const auto said = AudioSettings::wrongCodesText(m.remoteWrongCodes());
    ASSERT_TRUE(said);
    EXPECT_EQ(said->text, QStringLiteral("Wrong codes tried: 12. If they weren't yours, make a new code."));
    EXPECT_EQ(said->tone, AudioSettings::Tone::warn);

    // Thirty wrong codes from strangers within a minute: strangers are turned away unheard, the owner's
    // phone and this computer are not.
    for (const int neighbour : {16, 17, 18, 19, 21, 22})
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(answerFrom(neighbour, "0000"), "denied");
    EXPECT_EQ(m.remoteWrongCodes(), 30);
    EXPECT_EQ(answerFrom(23, "1234"), "denied");
    EXPECT_EQ(answerFrom(20, "1234", "Owner"), "welcome");
    EXPECT_EQ(answerFrom(15, "1234", "New phone"), "welcome");
    EXPECT_EQ(answerFrom(1, "1234", "Desk"), "welcome");

    // A new code starts the count again.
    m.regenerateRemoteCode();
    EXPECT_EQ(m.remoteWrongCodes(), 0);
    EXPECT_FALSE(AudioSettings::wrongCodesText(m.remoteWrongCodes()));
}

// Seen at first: one connection sending wrong hellos wrote 32,459 refusals into the log in 20 s.
TEST_F(RemoteHostileTest, WrongHellosAreLoggedOncePerAddressWithACount) {
    CategoryLog log("com.fretvane.Fretvane.remote");
    AppModel& m = make();
    std::string flood;
    for (int i = 0; i < 2'000; ++i)
        flood += *encodeJSON(client::Hello{"0000", "Spam", 1}) + "\n";
    int answered = 0;
    for (int round = 0; round < 5; ++round) {
        Phone p(port(), QHostAddress::LocalHost, Phone::stranger(2));
        ASSERT_TRUE(p.connected());
        p.write(flood);
        ASSERT_TRUE(p.waitClosed());
        answered += int(p.lines.size());
    }
    EXPECT_GT(answered, 5);
    EXPECT_EQ(log.count("Remote pairing refused"), 1);
    EXPECT_EQ(log.count("locked out"), 1);
    EXPECT_EQ(log.count("more refusals"), 0);
    // The rest is counted, and said when the remote stops at the latest.
    m.remoteEnabled = false;
    ASSERT_EQ(log.count("more refusals from 127.0.0.2"), 1);
    for (const QString& line : log.all()) {
        if (line.contains(QLatin1String("more refusals"))) {
            EXPECT_EQ(line.section(QLatin1Char(' '), 1, 1).toInt(), answered - 1) << line.toStdString();
        }
    }
}

// Seen at first: a NUL ("C\u0000") stored in the chord book, a line break ("Am\n7") drawn on two lines.
TEST_F(RemoteHostileTest, ChordsThatNoSheetCanHoldAreRefused) {
    AppModel& m = make();
    Phone phone(port());
    ASSERT_EQ(answer(phone, "1234"), "welcome");
    struct Row {
        const char* what;
        std::string chord;
        bool taken;
    };
    const std::string forty = "C" + std::string(39, 'x');
    const Row rows[] = {
        {"a NUL", std::string("C\0", 2), false},
        {"a line break", "Am\n7", false},
        {"a carriage return", "Am\r", false},
        {"a tab", "E\t7", false},
        {"an escape", "G\x1B", false},
        {"a line separator", "Am\u2028", false},
        {"a delete", "D\x7F", false},
        {"a C1 control", "D\u0085", false},
        {"a bracket", "C[x]", false},
        {"a brace", "G}", false},
        {"41 characters", forty + "x", false},
        {"a chord", "F#m7", true},
        {"an unknown quality, kept as written", "Bbadd13", true},
        {"40 characters", forty, true},
    };
    for (const Row& row : rows) {
        phone.sendLine(*encodeJSON(client::ChordAdd{row.chord}));
        phone.sendLine(*encodeJSON(client::ChordShow{row.chord}));
        phone.sendLine(*encodeJSON(client::ChordFingering{row.chord, {-1, 3, 2, 0, 1, 0}}));
    }
    phone.sendLine(*encodeJSON(client::ChordAdd{"Bb13"})); // the end of the rows
    ASSERT_TRUE(spinUntil([&] {
        const auto& chords = m.chordBook.chords();
        return !chords.empty() && chords.back().text() == "Bb13";
    }));
    std::vector<std::string> book;
    for (const Chord& c : m.chordBook.chords())
        book.push_back(c.text());
    for (const Row& row : rows)
        EXPECT_EQ(std::find(book.begin(), book.end(), Chord::parse(row.chord)->text()) != book.end(),
                  row.taken)
            << row.what;
    for (const auto& [chord, frets] : m.chordBook.fingerings())
        EXPECT_TRUE(fitsChordMark(chord)) << chord;
}

} // namespace
