// The runtime that runs stem-separation networks, as the model sees it: a plain C++ interface without
// Qt or tensor-library types, so the library behind it can live in a module of its own that is opened
// only when a model is loaded (see StemRuntime/ at the top of the tree). Both sides are built together,
// with the same compiler and standard library.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fv {

// One output of a run: its name ("" for a network that returns a single unnamed array), its shape and
// its values as 32-bit floats, row-major.
struct StemTensor {
    std::string name;
    std::vector<int64_t> shape;
    std::vector<float> values;
};

// One loaded network. `run` may be called from any thread; calls on one network take turns.
class StemNetwork {
public:
    virtual ~StemNetwork() = default;
    // Runs the network once on `input` of `shape` and fills `outputs` (reusing its buffers). Returns an
    // empty text on success, else the runtime's description of the failure.
    virtual std::string run(const std::vector<float>& input, const std::vector<int64_t>& shape,
                            std::vector<StemTensor>& outputs) = 0;
    // The threads the runs from now on may use, at least 1.
    virtual void useThreads(int threads) { (void)threads; }
};

// What opening a network file gives.
struct StemNetworkFile {
    std::shared_ptr<StemNetwork> network; // null when the file didn't open
    std::string error;                    // why not, the runtime's description
    std::string metadata;                 // the file's "metadata.json", empty when it has none
    // The name of the network's first input when that input is an array; empty when it takes none.
    std::string inputName;
};

class StemRuntime {
public:
    virtual ~StemRuntime() = default;
    // Opens a network file. `threads` bounds the threads a run may use. Main thread.
    virtual StemNetworkFile open(const std::string& path, int threads) = 0;
};

} // namespace fv

// The one symbol the runtime module exports: its runtime, which lives as long as the process.
extern "C" {
using FvStemRuntimeEntry = fv::StemRuntime* (*)();
}
#define FV_STEM_RUNTIME_ENTRY "fv_stem_runtime"
