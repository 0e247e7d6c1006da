// Writes small audio files, one per common format and a few longer ones, into the folder given: the
// track fuzzer's seeds.
#include "AudioFixtures.h"

#include <QDir>

#include <cmath>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_audio_seeds FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    struct Seed {
        const char* name;
        fixtures::AudioSpec spec;
    };
    const Seed seeds[] = {
        {"seed.wav", {"wav", "pcm_s16le", 8000, 2, 0.05}},
        {"seed-float.wav", {"wav", "pcm_f32le", 8000, 1, 0.05}},
        {"seed.flac", {"flac", "flac", 8000, 3, 0.05}},
        {"seed.mp3", {"mp3", "libmp3lame", 8000, 1, 0.1}},
        {"seed.m4a", {"ipod", "aac", 8000, 2, 0.1}},
        {"seed.ogg", {"ogg", "libvorbis", 8000, 1, 0.1}},
        {"seed.aiff", {"aiff", "pcm_s16be", 8000, 1, 0.05}},
        // Longer ones, up to the fuzzer's 16 KB.
        {"long.wav", {"wav", "pcm_s16le", 8000, 1, 1.0}},
        {"long.flac", {"flac", "flac", 8000, 1, 2.0}},
    };
    int written = 0;
    for (const Seed& s : seeds)
        if (fixtures::writeAudio(out.filePath(QString::fromLatin1(s.name)), s.spec, [](long f, int c) {
                return static_cast<float>(0.5 * std::sin(0.05 * static_cast<double>(f) * (c + 1)));
            }))
            ++written;
    return written > 0 ? 0 : 1;
}
