// The offline analyses behind the flat C interface.
#include "analysis/CenterSeparator.h"
#include "analysis/ChordAnalysis.h"
#include "analysis/Resampler.h"
#include "vn_engine.h"

#include <new>

struct vn_chord_analysis {
    vn::ChordAnalysis result;
};

extern "C" {

vn_chord_analysis* vn_analyze_chords(const int16_t* samples, int64_t frames, double rate,
                                     vn_progress_fn progress, void* context) {
    auto* analysis = new (std::nothrow) vn_chord_analysis;
    if (!analysis) return nullptr;
    try {
        if (vn::analyzeChords(samples, frames, rate, analysis->result, progress, context)) return analysis;
    } catch (...) {
        // Out of memory on a very long track: a failed analysis, as far as the caller can tell.
    }
    delete analysis;
    return nullptr;
}

void vn_chord_analysis_destroy(vn_chord_analysis* analysis) {
    delete analysis;
}

double vn_chord_analysis_bpm(const vn_chord_analysis* analysis) {
    return analysis->result.bpm;
}

int32_t vn_chord_analysis_beats_per_bar(const vn_chord_analysis* analysis) {
    return analysis->result.beatsPerBar;
}

int32_t vn_chord_analysis_flats(const vn_chord_analysis* analysis) {
    return analysis->result.flats;
}

double vn_chord_analysis_tuning(const vn_chord_analysis* analysis) {
    return analysis->result.tuning;
}

int32_t vn_chord_analysis_bar_count(const vn_chord_analysis* analysis) {
    return static_cast<int32_t>(analysis->result.bars.size());
}

void vn_chord_analysis_bar(const vn_chord_analysis* analysis, int32_t index, vn_chord_bar* out) {
    if (!out) return;
    *out = vn_chord_bar{};
    if (index >= 0 && index < vn_chord_analysis_bar_count(analysis)) *out = analysis->result.bars[index];
}

int32_t vn_separate_center(const int16_t* samples, int64_t frames, double rate, int16_t* out,
                           vn_progress_fn progress, void* context) {
    try {
        return vn::separateCenter(samples, frames, rate, out, progress, context);
    } catch (...) {
        return 0;
    }
}

void vn_resample(const float* input, int64_t inputFrames, double inputRate, float* output,
                 int64_t outputFrames, double outputRate, int32_t channels) {
    vn::resample(input, inputFrames, inputRate, output, outputFrames, outputRate, channels);
}

} // extern "C"
