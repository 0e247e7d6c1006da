#include "gp/GPSong.h"
#include "gp/GPText.h"

#include <gtest/gtest.h>

using namespace fv;

namespace {

std::string decode(std::string_view bytes, std::vector<std::string> languages) {
    return GPText::decode(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), languages);
}

GPTrack track(size_t strings, bool percussion = false, bool playsANote = false) {
    GPTrack t;
    t.strings.assign(strings, 40);
    t.isPercussion = percussion;
    t.bars.resize(2);
    if (playsANote) {
        GPNote n;
        n.string = 1;
        n.fret = 3;
        t.bars[1].push_back(GPBeat{1, {n}, {}, {}});
    }
    return t;
}

} // namespace

TEST(GPText, EncodingsFollowThePreferredLanguages) {
    const std::string nihon = "\x93\xFA\x96\x7B"; // "日本" in Shift_JIS
    EXPECT_EQ(decode(nihon, {"ja-JP"}), "日本");
    EXPECT_EQ(decode(nihon, {"en-US", "ja"}), "日本");
    EXPECT_EQ(decode(nihon, {"en-US"}), "\u201C\u00FA\u2013{"); // Windows-1252
    EXPECT_EQ(decode(nihon, {}), "\u201C\u00FA\u2013{");

    // Shift_JIS goes first whatever the order, GB 18030 only with Chinese.
    EXPECT_EQ(decode(nihon, {"zh-Hans-CN", "ja-JP"}), "日本");
    const std::string jita = "\xBC\xAA\xCB\xFB"; // "吉他" in GB 18030; not valid Shift_JIS
    EXPECT_EQ(decode(jita, {"zh-Hans-CN"}), "吉他");
    EXPECT_EQ(decode(jita, {"ja-JP", "zh-Hans-CN"}), "吉他");
    EXPECT_EQ(decode(jita, {"ja-JP"}), "\u00BC\u00AA\u00CB\u00FB");
    // Half-width katakana in Shift_JIS win over GB 18030 when both languages are preferred.
    const std::string both = "\xD6\xD0\xCE\xC4";
    EXPECT_EQ(decode(both, {"zh-Hans-CN", "ja-JP"}), "ﾖﾐﾎﾄ");
    EXPECT_EQ(decode(both, {"zh-Hans-CN"}), "中文");
}

TEST(GPText, AsciiAndUTF8ComeFirstAndControlsStay) {
    EXPECT_EQ(decode("Riff\n\tA\0B", {"ja"}), "Riff\n\tA");
    EXPECT_EQ(decode(std::string_view("A\0B", 3), {}), std::string("A\0B", 3));
    // Valid UTF-8 that is also valid Shift_JIS reads as UTF-8.
    EXPECT_EQ(decode("\xC3\xA9t\xC3\xA9", {"ja-JP"}), "été");
    // Latin 1 takes the bytes Windows-1252 leaves undefined.
    EXPECT_EQ(decode("\x81", {}), "\u0081");
    EXPECT_EQ(decode("Caf\xE9", {}), "Café");
}

TEST(GPSong, FrettedTracksAndTheDefault) {
    GPSong song;
    song.bars.resize(2);
    song.tracks = {track(6, true, true),   track(2, false, true),
                   track(13, false, true), track(3),
                   track(12, false, true), track(6)};
    EXPECT_EQ(song.fretted(), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(song.defaultTrack(), 4); // the first fretted track that plays

    song.tracks[4].bars[1].clear();
    EXPECT_EQ(song.defaultTrack(), 3); // all silent: the first fretted track

    song.tracks = {track(6, true, true)};
    EXPECT_TRUE(song.fretted().empty());
    EXPECT_EQ(song.defaultTrack(), std::nullopt);
}

TEST(GPSong, HasChords) {
    GPTrack t = track(6, false, true);
    EXPECT_FALSE(t.hasChords());
    t.bars[0].push_back(GPBeat{1, {}, "Am7", {}});
    EXPECT_TRUE(t.hasChords());
}
