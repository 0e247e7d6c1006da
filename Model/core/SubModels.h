// The small observable models that change at the tick's pace, so that a value that moves 30 times a
// second redraws only the controls that show it.
#pragma once

#include "core/Observable.h"

#include <QString>

#include <functional>
#include <optional>

namespace fv {

// The level meters the tick feeds, in the order of the views' meter channels.
enum class MeterChannel { input, outputL, outputR, meetingVoice, meetingRig, meetingSend };

// Meter lights and levels. The levels and `cpu` are rewritten every tick and read by the meter views
// directly, so they are plain values; only the lights and counts, which change rarely, are observed.
class MeterModel {
public:
    Observed<bool> inputClip{false};
    Observed<bool> gateOpen{false};
    Observed<int> cpuPercent{0};
    Observed<int> overloads{0};
    Observed<bool> droppingOut{false};

    float inputDb = -120;
    float outLDb = -120;
    float outRDb = -120;
    float voiceDb = -120;
    float rigSendDb = -120;
    float sendDb = -120;
    float cpu = 0; // smoothed processing load, 1 = the whole buffer period

    // Where the tick hands each level, in dB, 30 times a second: the meter views' feed, set by the view
    // layer, so that a level redraws its meters alone without going through observation.
    std::function<void(MeterChannel, float db)> feed;
};

// Looper, backing track, recorder, capture and progression as the transport shows them.
class TransportModel {
public:
    Observed<int32_t> looperState{0};
    Observed<double> looperPosition{0};
    Observed<double> looperLength{0};
    Observed<double> looperMax{60};
    Observed<bool> canUndo{false};
    Observed<bool> canRedo{false};

    Observed<bool> trackLoaded{false};
    Observed<bool> trackPlaying{false};
    Observed<bool> trackLooping{true};
    Observed<double> trackPosition{0};
    Observed<double> trackLength{0};
    Observed<float> trackSpeed{1.0f};
    Observed<int> trackPitch{0};
    Observed<std::optional<double>> sectionMark;
    Observed<double> sectionStart{0};
    Observed<double> sectionEnd{0};

    Observed<bool> recording{false};
    Observed<double> recordSeconds{0};
    Observed<bool> progressionPlaying{false};
    Observed<bool> capturing{false};
    Observed<double> captureSeconds{0};

    Observed<bool> macAudioSignal{false};
    Observed<bool> midiBlink{false};
};

// The tuner's reading as shown.
class TunerModel {
public:
    static inline const QString kNoNote = QStringLiteral("\u2013");

    Observed<bool> hasPitch{false};
    Observed<QString> note{kNoNote};
    Observed<int> octave{0};
    Observed<float> cents{0};
    Observed<float> frequency{0};
    Observed<int> target{69};
    Observed<std::optional<int>> string;
    Observed<float> levelDb{-120};
};

} // namespace fv
