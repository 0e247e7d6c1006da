// The stem model runtime on LibTorch: opens TorchScript files with their "metadata.json" and runs their
// forward method on the CPU, one chunk at a time.
#include "stems/StemRuntime.h"

#include <ATen/Parallel.h>
#include <torch/script.h>

#include <algorithm>
#include <mutex>

namespace {

// LibTorch's messages carry a stack and a hint after the first line.
std::string described(const std::exception& e) {
    // Cut to one line for showing to the user. The text is never empty, because an empty string
    // from `run` means success.
    std::string text = e.what();
    if (const auto* error = dynamic_cast<const c10::Error*>(&e)) text = error->what_without_backtrace();
    if (const size_t end = text.find('\n'); end != std::string::npos) text.resize(end);
    return text.empty() ? std::string("an unknown error") : text;
}

void store(const std::string& name, const torch::Tensor& tensor, std::vector<fv::StemTensor>& outputs,
           size_t& used) {
    // Converted to floats lying in one unbroken block, so that the copy below can read numel()
    // values straight from the data pointer.
    const torch::Tensor values = tensor.to(torch::kFloat32).contiguous();
    // Slots from an earlier call are overwritten and keep their storage; the vector grows only
    // when this call has more outputs. `used` counts the slots filled so far.
    if (outputs.size() <= used) outputs.emplace_back();
    fv::StemTensor& out = outputs[used++];
    out.name = name;
    out.shape.assign(values.sizes().begin(), values.sizes().end());
    const float* data = values.data_ptr<float>();
    out.values.assign(data, data + values.numel());
}

class TorchNetwork final : public fv::StemNetwork {
public:
    TorchNetwork(torch::jit::Module module, int threads) : module_(std::move(module)), threads_(threads) {}

    void useThreads(int threads) override {
        const std::lock_guard lock(mutex_);
        // Only stored here: the next `run` applies it. The lock makes this wait for a run in
        // progress.
        threads_ = std::max(1, threads);
    }

    std::string run(const std::vector<float>& input, const std::vector<int64_t>& shape,
                    std::vector<fv::StemTensor>& outputs) override {
        // Held for the whole run, so calls on one network take turns and the thread count can't
        // change halfway.
        const std::lock_guard lock(mutex_);
        try {
            // The thread count belongs to the calling thread; setting it costs, so only when it differs.
            if (at::get_num_threads() != threads_) at::set_num_threads(threads_);
            const c10::InferenceMode inference;
            // The tensor borrows the input's memory without copying, so `input` must stay
            // unchanged until forward returns, and `shape` must multiply out to its number of
            // values.
            const torch::Tensor in =
                torch::from_blob(const_cast<float*>(input.data()), shape, torch::kFloat32);
            const c10::IValue result = module_.forward({in});
            size_t used = 0;
            // A lone tensor is stored under an empty name; a dictionary gives one output per
            // string key that holds a tensor, and its other items are skipped.
            if (result.isTensor()) {
                store(std::string(), result.toTensor(), outputs, used);
            } else if (result.isGenericDict()) {
                for (const auto& item : result.toGenericDict())
                    if (item.key().isString() && item.value().isTensor())
                        store(item.key().toStringRef(), item.value().toTensor(), outputs, used);
            }
            // Drops slots left over from an earlier call: with four there and two filled now, two
            // remain.
            outputs.resize(used);
            return {};
        } catch (const std::exception& e) {
            // A failure may come after some outputs were stored, so none are left to be taken for
            // a full result.
            outputs.clear();
            return described(e);
        }
    }

private:
    std::mutex mutex_;
    torch::jit::Module module_;
    int threads_;
};

class TorchRuntime final : public fv::StemRuntime {
public:
    fv::StemNetworkFile open(const std::string& path, int threads) override {
        fv::StemNetworkFile file;
        try {
            // The key names the extra file that the loader is to read into this map.
            torch::jit::ExtraFilesMap extra{{"metadata.json", ""}};
            torch::jit::Module module = torch::jit::load(path, torch::kCPU, extra);
            // Puts layers such as dropout and batch normalisation into their inference behaviour.
            module.eval();
            file.metadata = extra["metadata.json"];
            if (const auto forward = module.find_method("forward")) {
                // For forward(self, x: Tensor) the second argument is x, and "x" becomes the input
                // name. This must be read before the module is moved into the network below.
                const auto& arguments = forward->function().getSchema().arguments();
                // The first argument is the module itself.
                if (arguments.size() > 1 && arguments[1].type()->kind() == c10::TypeKind::TensorType)
                    file.inputName = arguments[1].name();
            }
            file.network = std::make_shared<TorchNetwork>(std::move(module), std::max(1, threads));
        } catch (const std::exception& e) {
            file.error = described(e);
        }
        return file;
    }
};

} // namespace

// C linkage keeps the name unmangled and the visibility exports it, so it can be looked up by
// name. The runtime is a static object that callers must not delete.
extern "C" __attribute__((visibility("default"))) fv::StemRuntime* fv_stem_runtime() {
    static TorchRuntime runtime;
    return &runtime;
}
