// Reader of the binary Guitar Pro formats of major versions 3, 4 and 5: one forward pass that keeps
// what the song model holds and steps over everything else by the sizes the format fixes.
#pragma once

#include "gp/GPSong.h"
#include "gp/GuitarProError.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace fv {

class GPBinaryReader {
public:
    // Limits; breaking one makes the file `damaged`.
    static constexpr int kMaxNoticeLines = 1000;
    static constexpr int kMaxBars = 10'000;
    static constexpr int kMaxTracks = 256;
    static constexpr int kMaxStrings = 7;
    static constexpr int kMaxBeatsPerVoice = 2048;
    static constexpr int kMaxBendPoints = 64;

    // `preferredLanguages` decide which East Asian encodings text fields may be read in (see GPText).
    GPBinaryReader(std::span<const uint8_t> bytes, std::vector<std::string> preferredLanguages);

    GPResult<GPSong> read();

private:
    struct BeatEffects {
        bool tapped = false, vibrato = false, harmonic = false;
    };
    using TieFrets = std::array<int, kMaxStrings + 1>; // by string number; -1 = none yet

    GPSong song();
    void version();
    uint8_t byte();
    int signedByte();
    int shortValue();
    int32_t intValue();
    void skip(uint64_t count);
    std::string text(int64_t size, int64_t length);
    void skipText(int64_t size);
    std::string byteSizeString(int64_t size);
    void skipByteSizeString(int64_t size);
    std::string intByteSizeString();
    void skipIntByteSizeString();
    void skipIntSizeString();
    GPBarHeader barHeader(int index, const GPBarHeader& previous);
    GPTrack track(int index);
    std::vector<GPBeat> voice(int track, const GPSong& song);
    GPBeat beat(int track, int strings);
    std::optional<std::string> chord();
    BeatEffects beatEffects();
    void mixTable();
    GPNote note(int string, int track);
    std::pair<double, bool> bend();
    void noteEffects(GPNote& note);
    std::vector<int> endings(uint8_t value, int major);

    std::span<const uint8_t> bytes_;
    std::vector<std::string> languages_;
    uint64_t position_ = 0;
    int major_ = 5;
    int minor_ = 500;
    std::vector<TieFrets> tieFrets_;
};

} // namespace fv
