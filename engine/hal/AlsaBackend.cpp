#include "hal/AlsaBackend.h"

#include "hal/AlsaInternal.h"
#include "hal/PulseMonitor.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace vn::hal {

namespace {

constexpr double kCommonRates[] = {44100, 48000, 88200, 96000, 176400, 192000};

// The sound server's sockets: PipeWire's own and the PulseAudio protocol (which PipeWire serves too).
std::string runtimeDir() {
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    return dir && *dir ? dir : "";
}

bool pipewireRuns() {
    const char* remote = std::getenv("PIPEWIRE_RUNTIME_DIR");
    const std::string dir = remote && *remote ? remote : runtimeDir();
    std::error_code ec;
    return !dir.empty() && std::filesystem::exists(dir + "/pipewire-0", ec);
}

bool pulseRuns() {
    if (const char* server = std::getenv("PULSE_SERVER"); server && *server) return true;
    const std::string dir = runtimeDir();
    std::error_code ec;
    return !dir.empty() && std::filesystem::exists(dir + "/pulse/native", ec);
}

std::string firstLine(const char* text) {
    if (!text) return {};
    std::string s(text);
    const size_t nl = s.find('\n');
    return nl == std::string::npos ? s : s.substr(0, nl);
}

// What probing one direction of a PCM found.
AlsaSide probe(const std::string& pcmName, snd_pcm_stream_t stream, bool card, int* openError) {
    AlsaSide side;
    snd_pcm_t* pcm = nullptr;
    *openError = snd_pcm_open(&pcm, pcmName.c_str(), stream, SND_PCM_NONBLOCK);
    if (*openError < 0) return side;
    side.exists = true;
    side.probed = true;
    snd_pcm_hw_params_t* hw;
    snd_pcm_hw_params_alloca(&hw);
    if (snd_pcm_hw_params_any(pcm, hw) < 0) {
        snd_pcm_close(pcm);
        side.exists = false;
        return side;
    }
    unsigned minCh = 0, maxCh = 0;
    snd_pcm_hw_params_get_channels_min(hw, &minCh);
    snd_pcm_hw_params_get_channels_max(hw, &maxCh);
    // A card's device has as many channels as its widest mode; a plugin or a sound server that mixes
    // any count down gets a stereo pair. Channel maps say what the device really carries: the one of
    // that width, or else the widest it offers.
    const unsigned wanted = card && maxCh <= 32 ? maxCh : std::clamp(2u, minCh, maxCh);
    snd_pcm_chmap_query_t** maps = snd_pcm_query_chmaps(pcm);
    const snd_pcm_chmap_t* chosen = nullptr;
    for (snd_pcm_chmap_query_t** m = maps; m && *m; ++m)
        if ((*m)->map.channels == wanted) chosen = &(*m)->map;
    if (!chosen)
        for (snd_pcm_chmap_query_t** m = maps; m && *m; ++m) {
            const unsigned n = (*m)->map.channels;
            if (n >= minCh && n <= maxCh && (!chosen || n > chosen->channels)) chosen = &(*m)->map;
        }
    unsigned channels = chosen ? chosen->channels : wanted;
    side.channels = static_cast<int32_t>(channels);
    for (unsigned c = 0; c < channels; ++c) {
        const char* n =
            chosen ? snd_pcm_chmap_long_name(static_cast<snd_pcm_chmap_position>(chosen->pos[c])) : nullptr;
        side.names.push_back(n && chosen->pos[c] != SND_CHMAP_UNKNOWN && chosen->pos[c] != SND_CHMAP_NA ? n
                                                                                                        : "");
    }
    if (maps) snd_pcm_free_chmaps(maps);
    snd_pcm_hw_params_set_channels(pcm, hw, channels);
    for (snd_pcm_format_t f : kFormats)
        if (snd_pcm_hw_params_test_format(pcm, hw, f) == 0) {
            side.format = f;
            break;
        }
    if (side.format == SND_PCM_FORMAT_UNKNOWN) {
        snd_pcm_format_mask_t* mask;
        snd_pcm_format_mask_alloca(&mask);
        snd_pcm_hw_params_get_format_mask(hw, mask);
        for (int f = 0; f <= SND_PCM_FORMAT_LAST; ++f)
            if (snd_pcm_format_mask_test(mask, static_cast<snd_pcm_format_t>(f))) {
                side.offeredBits = snd_pcm_format_physical_width(static_cast<snd_pcm_format_t>(f));
                break;
            }
    }
    for (double r : kCommonRates)
        if (snd_pcm_hw_params_test_rate(pcm, hw, static_cast<unsigned>(r), 0) == 0)
            side.rates.push_back({r, r});
    snd_pcm_uframes_t pmin = 0, pmax = 0;
    int dir = 0;
    snd_pcm_hw_params_get_period_size_min(hw, &pmin, &dir);
    snd_pcm_hw_params_get_period_size_max(hw, &pmax, &dir);
    side.periods.minimum = static_cast<int32_t>(std::clamp<snd_pcm_uframes_t>(pmin, 16, 8192));
    side.periods.maximum =
        static_cast<int32_t>(std::clamp<snd_pcm_uframes_t>(pmax, side.periods.minimum, 8192));
    snd_pcm_close(pcm);
    return side;
}

// Follows a PCM definition through its slaves: true when it ends in a null PCM, which has no clock.
bool endsInNull(snd_config_t* node, snd_config_t* pcms, int depth = 0) {
    if (!node || depth > 8) return false;
    if (snd_config_get_type(node) == SND_CONFIG_TYPE_STRING) {
        const char* name = nullptr;
        snd_config_get_string(node, &name);
        if (!name) return false;
        if (std::string(name) == "null") return true;
        snd_config_t* def = nullptr;
        return pcms && snd_config_search(pcms, name, &def) >= 0 && endsInNull(def, pcms, depth + 1);
    }
    snd_config_t* type = nullptr;
    const char* t = nullptr;
    if (snd_config_search(node, "type", &type) < 0 || snd_config_get_string(type, &t) < 0 || !t) return false;
    if (std::string(t) == "null") return true;
    snd_config_t* slave = nullptr;
    if (snd_config_search(node, "slave.pcm", &slave) >= 0) return endsInNull(slave, pcms, depth + 1);
    // Two directions on two PCMs: unclocked when the playback side is (or the capture side alone).
    if (snd_config_search(node, "playback.pcm", &slave) >= 0) return endsInNull(slave, pcms, depth + 1);
    if (snd_config_search(node, "capture.pcm", &slave) >= 0) return endsInNull(slave, pcms, depth + 1);
    if (snd_config_search(node, "slave", &slave) >= 0 && snd_config_get_type(slave) == SND_CONFIG_TYPE_STRING)
        return endsInNull(slave, pcms, depth + 1);
    return false;
}

struct Candidate {
    std::string uid, name;
    Transport transport = Transport::Other;
    bool unclocked = false, server = false;
    int card = -1, device = -1;           // a card's PCM: the card's index and the device's number
    bool playback = true, capture = true; // which directions to look for
    int32_t serverChannels = 0;           // a server's own sink or source: as the server runs it
    double serverRate = 0;
    bool pulse = false; // leads only to the pulse protocol: pulseName on the server ("" = its default)
    std::string pulseName;
    bool serverDefault = false; // the server's default sink or source, where its "default" PCM leads
};

// PCMs with device hints in the user's own configuration files.
void userPcms(std::vector<Candidate>& out) {
    std::vector<std::string> files;
    if (const char* path = std::getenv("ALSA_CONFIG_PATH"); path && *path) {
        std::string list = path;
        size_t start = 0;
        while (start <= list.size()) {
            const size_t end = std::min(list.find(':', start), list.size());
            if (end > start) files.push_back(list.substr(start, end - start));
            start = end + 1;
        }
    } else {
        files.push_back("/etc/asound.conf");
        if (const char* home = std::getenv("HOME"); home && *home)
            files.push_back(std::string(home) + "/.asoundrc");
        const char* xdg = std::getenv("XDG_CONFIG_HOME");
        const char* home = std::getenv("HOME");
        if (xdg && *xdg)
            files.push_back(std::string(xdg) + "/alsa/asoundrc");
        else if (home && *home)
            files.push_back(std::string(home) + "/.config/alsa/asoundrc");
    }
    for (const std::string& file : files) {
        snd_config_t* top = nullptr;
        snd_input_t* in = nullptr;
        if (snd_config_top(&top) < 0) continue;
        if (snd_input_stdio_open(&in, file.c_str(), "r") < 0) {
            snd_config_delete(top);
            continue;
        }
        const int loaded = snd_config_load(top, in);
        snd_input_close(in);
        snd_config_t* pcms = nullptr;
        if (loaded >= 0 && snd_config_search(top, "pcm", &pcms) >= 0 &&
            snd_config_get_type(pcms) == SND_CONFIG_TYPE_COMPOUND) {
            snd_config_iterator_t i, next;
            snd_config_for_each(i, next, pcms) {
                snd_config_t* def = snd_config_iterator_entry(i);
                const char* id = nullptr;
                snd_config_get_id(def, &id);
                snd_config_t* hint = nullptr;
                if (!id || snd_config_search(def, "hint", &hint) < 0) continue;
                snd_config_t* show = nullptr;
                if (snd_config_search(hint, "show", &show) >= 0 && snd_config_get_bool(show) == 0) continue;
                Candidate c;
                c.uid = id;
                snd_config_t* desc = nullptr;
                const char* text = nullptr;
                if (snd_config_search(hint, "description", &desc) >= 0 &&
                    snd_config_get_string(desc, &text) >= 0)
                    c.name = firstLine(text);
                if (c.name.empty()) c.name = c.uid;
                snd_config_t* ioid = nullptr;
                const char* io = nullptr;
                if (snd_config_search(hint, "ioid", &ioid) >= 0 && snd_config_get_string(ioid, &io) >= 0 &&
                    io) {
                    c.playback = std::string(io) == "Output";
                    c.capture = std::string(io) == "Input";
                }
                c.unclocked = endsInNull(def, pcms);
                snd_config_t* type = nullptr;
                const char* t = nullptr;
                snd_config_search(def, "type", &type);
                if (type) snd_config_get_string(type, &t);
                const std::string kind = t ? t : "";
                if (c.uid.rfind("bluealsa", 0) == 0 || kind == "bluealsa")
                    c.transport = Transport::Bluetooth;
                else if (c.unclocked || kind == "pulse" || kind == "pipewire")
                    c.transport = Transport::Virtual;
                out.push_back(std::move(c));
            }
        }
        snd_config_delete(top);
    }
}

// Every card's PCM devices, by the card's id (stable across boots) and the device's number.
void cardPcms(std::vector<Candidate>& out) {
    int card = -1;
    while (snd_card_next(&card) == 0 && card >= 0) {
        snd_ctl_t* ctl = nullptr;
        const std::string hw = "hw:" + std::to_string(card);
        if (snd_ctl_open(&ctl, hw.c_str(), SND_CTL_NONBLOCK) < 0) continue;
        snd_ctl_card_info_t* info;
        snd_ctl_card_info_alloca(&info);
        if (snd_ctl_card_info(ctl, info) < 0) {
            snd_ctl_close(ctl);
            continue;
        }
        const std::string id = snd_ctl_card_info_get_id(info);
        const std::string cardName = snd_ctl_card_info_get_name(info);
        const std::string driver = snd_ctl_card_info_get_driver(info);
        Transport transport = Transport::Other;
        if (driver == "Loopback")
            transport = Transport::Virtual;
        else if (driver == "HDA-Intel" || driver.rfind("sof", 0) == 0 || driver.rfind("snd_soc", 0) == 0)
            transport = Transport::BuiltIn;
        std::vector<Candidate> ofCard;
        int dev = -1;
        while (snd_ctl_pcm_next_device(ctl, &dev) == 0 && dev >= 0) {
            Candidate c;
            c.uid = "hw:CARD=" + id + ",DEV=" + std::to_string(dev);
            c.transport = transport;
            c.card = card;
            snd_pcm_info_t* pcmInfo;
            snd_pcm_info_alloca(&pcmInfo);
            snd_pcm_info_set_device(pcmInfo, static_cast<unsigned>(dev));
            snd_pcm_info_set_subdevice(pcmInfo, 0);
            std::string pcmName;
            for (snd_pcm_stream_t s : {SND_PCM_STREAM_PLAYBACK, SND_PCM_STREAM_CAPTURE}) {
                snd_pcm_info_set_stream(pcmInfo, s);
                const bool has = snd_ctl_pcm_info(ctl, pcmInfo) >= 0;
                (s == SND_PCM_STREAM_PLAYBACK ? c.playback : c.capture) = has;
                if (has && pcmName.empty()) pcmName = snd_pcm_info_get_name(pcmInfo);
            }
            c.name = pcmName.empty() ? cardName : cardName + ", " + pcmName;
            c.device = dev;
            ofCard.push_back(std::move(c));
        }
        snd_ctl_close(ctl);
        // Two devices of one card with one name (the loopback card's two sides) are told apart by number.
        for (Candidate& c : ofCard) {
            const auto same = std::count_if(ofCard.begin(), ofCard.end(),
                                            [&](const Candidate& o) { return o.name == c.name; });
            if (same > 1) c.name += " (device " + std::to_string(c.device) + ")";
        }
        for (Candidate& c : ofCard)
            out.push_back(std::move(c));
    }
}

bool pcmDefined(const char* name) {
    snd_config_update();
    snd_config_t* def = nullptr;
    return snd_config && snd_config_search(snd_config, (std::string("pcm.") + name).c_str(), &def) >= 0;
}

// Whether a PCM is defined as the pulse plugin itself, going to the server's default sink and source or
// to the one its DEVICE argument names.
bool pulseTyped(const char* name) {
    snd_config_update();
    snd_config_t* def = nullptr;
    snd_config_t* type = nullptr;
    const char* t = nullptr;
    if (!snd_config || snd_config_search(snd_config, (std::string("pcm.") + name).c_str(), &def) < 0 ||
        snd_config_get_type(def) != SND_CONFIG_TYPE_COMPOUND || snd_config_search(def, "type", &type) < 0 ||
        snd_config_get_string(type, &t) < 0 || !t || std::string(t) != "pulse")
        return false;
    snd_config_t* other = nullptr;
    const char* device = nullptr;
    if (snd_config_search(def, "device", &other) >= 0 &&
        (snd_config_get_string(other, &device) < 0 || !device || std::string(device) != "$DEVICE"))
        return false;
    return snd_config_search(def, "server", &other) < 0;
}

// The sound server's PCMs, when a server runs and ALSA knows how to reach it.
void serverPcms(std::vector<Candidate>& out) {
    const bool pipewire = pipewireRuns() && pcmDefined("pipewire");
    const bool pulse = pulseRuns() && pcmDefined("pulse");
    if (!pipewire && !pulse) return;
    auto add = [&](const char* uid, const char* name) {
        Candidate c;
        c.uid = uid;
        c.name = name;
        // The server's own PCM is the device a player means on a desktop: it reaches the card the
        // server holds. Only the server's loopbacks and null sinks are virtual.
        c.transport = Transport::Other;
        c.server = true;
        c.pulse = pulseRuns() && pulseTyped(uid);
        out.push_back(std::move(c));
    };
    // "default" belongs to the list only when it leads to the server, not to a plain card.
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) >= 0) {
        const snd_pcm_type_t type = snd_pcm_type(pcm);
        snd_pcm_close(pcm);
        if (type != SND_PCM_TYPE_HW) add("default", "Default (sound server)");
    }
    if (pipewire) add("pipewire", "PipeWire Sound Server");
    if (pulse) add("pulse", "PulseAudio Sound Server");
}

// The sound server's own null sinks and remap or filter sources, each a device of its own through the
// ALSA plugin's DEVICE argument: an output-only device per sink, an input-only one per source.
void serverDevices(const std::vector<PulseWatch::ServerDevice>& listed, std::vector<Candidate>& out) {
    if (!pcmDefined("pulse")) return;
    const bool direct = pulseTyped("pulse");
    for (const PulseWatch::ServerDevice& d : listed) {
        // The name goes into a PCM name: one with a character the argument syntax reads would open
        // another device (or none), so such a device is left out.
        const bool plain = !d.name.empty() && std::all_of(d.name.begin(), d.name.end(), [](char ch) {
            return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '-' || ch == '.';
        });
        if (!plain) continue;
        Candidate c;
        c.uid = "pulse:DEVICE=" + d.name;
        c.name = firstLine(d.description.c_str());
        if (c.name.empty()) c.name = d.name;
        c.transport = Transport::Virtual;
        c.server = true;
        c.playback = d.sink;
        c.capture = !d.sink;
        c.serverChannels = std::clamp<int32_t>(d.channels, 1, 32);
        c.serverRate = d.rate;
        c.pulse = direct;
        c.pulseName = d.name;
        c.serverDefault = d.serverDefault;
        out.push_back(std::move(c));
    }
}

} // namespace

// ---- The machine's devices ----

bool AlsaBackend::machineCanPlay(std::string* why) {
    std::vector<Candidate> found;
    cardPcms(found);
    for (const Candidate& c : found)
        if (c.playback) {
            if (why) *why = "the sound card " + c.name + " can play";
            return true;
        }
    if (pipewireRuns() || pulseRuns()) {
        if (why) *why = "a sound server runs";
        return true;
    }
    if (why) *why = "no sound card and no sound server";
    return false;
}

AlsaBackend::AlsaBackend() {
    // Each PCM is used by one thread at a time (opened and closed by the control thread, run by its IO
    // thread in between), so ALSA's own locking of plugin PCMs would only put a mutex on the IO thread.
    // A user's explicit setting stands.
    setenv("LIBASOUND_THREAD_SAFE", "0", 0);
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    notifyFd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (notifyFd_ >= 0) {
        // Cards come and go as their control devices do; without any card yet, /dev/snd itself appears.
        std::error_code ec;
        const char* dir = std::filesystem::exists("/dev/snd", ec) ? "/dev/snd" : "/dev";
        notifyWatch_ = inotify_add_watch(notifyFd_, dir, IN_CREATE | IN_DELETE);
    }
    watcher_ = std::thread([this] { watchLoop(); });
    // The sound server's own outputs and inputs coming and going change the list as cards do, and so
    // does the server itself going away or coming (back), even when none ran at first.
    auto watch = std::make_unique<PulseWatch>();
    auto changed = [](void* self) {
        auto* backend = static_cast<AlsaBackend*>(self);
        backend->serverChanged_ = true;
        backend->wake();
    };
    watch->start(changed, this);
    serverWatch_ = std::move(watch);
}

AlsaBackend::~AlsaBackend() {
    std::vector<IoId> running;
    {
        std::lock_guard lock(mutex_);
        for (auto& [id, io] : ios_)
            running.push_back(id);
    }
    for (IoId id : running)
        destroyIo(id);
    serverWatch_.reset();
    quit_ = true;
    wake();
    watcher_.join();
    if (notifyFd_ >= 0) close(notifyFd_);
    if (wakeFd_ >= 0) close(wakeFd_);
}

AlsaBackend::Device* AlsaBackend::device(ObjectId id) {
    auto it = devices_.find(id);
    return it == devices_.end() ? nullptr : it->second.get();
}

AlsaBackend::Device* AlsaBackend::byUid(const std::string& uid) {
    Device* found = nullptr;
    for (auto& [id, d] : devices_)
        if (d->uid == uid && d->present) found = d.get();
    return found;
}

std::vector<AlsaBackend::Device*> AlsaBackend::members(Device& d) {
    if (!d.aggregate) return {&d};
    std::vector<Device*> out;
    for (ObjectId m : d.members)
        if (Device* member = device(m)) out.push_back(member);
    return out;
}

void AlsaBackend::addStreams(Device& d) {
    for (AlsaSide* side : {&d.in, &d.out})
        if (side->exists && side->stream == kNoObject) {
            side->stream = newId();
            streams_[side->stream] = {d.id, side == &d.in ? Scope::Input : Scope::Output};
        }
}

bool ioHolds(const std::map<IoId, std::unique_ptr<AlsaBackend::Io>>& ios, ObjectId device);

void AlsaBackend::refresh() {
    std::vector<Candidate> found;
    cardPcms(found);
    // The server's PCMs are not opened to look while the server does not answer its watch (it took the
    // connection and says nothing, or stopped answering a listing): the plugin's connect would wait on
    // a hung server for ever. Such a server keeps the devices it had, as they were. A server that is
    // gone refuses a connection at once, and its PCMs then fail to open.
    const bool up = serverWatch_ && serverWatch_->connected();
    bool answered = false;
    std::vector<PulseWatch::ServerDevice> listed;
    if (serverWatch_) listed = serverWatch_->virtualDevices(&answered);
    const bool hung = (up && !answered) || (serverWatch_ && serverWatch_->connecting());
    if (!hung) serverPcms(found);
    serverDevices(listed, found);
    userPcms(found);
    std::set<ObjectId> seen;
    for (Candidate& c : found) {
        Device* d = nullptr;
        for (auto& [id, existing] : devices_)
            if (!existing->aggregate && existing->uid == c.uid) d = existing.get();
        if (!d) {
            auto fresh = std::make_unique<Device>();
            fresh->id = newId();
            d = fresh.get();
            devices_[d->id] = std::move(fresh);
        }
        if (seen.count(d->id)) continue; // a name defined twice: the first wins
        seen.insert(d->id);
        d->uid = c.uid;
        d->name = c.name;
        d->transport = c.transport;
        d->unclocked = c.unclocked;
        d->server = c.server;
        d->pulse = c.pulse;
        d->pulseName = c.pulseName;
        d->card = c.card;
        d->serverRate = c.serverRate;
        d->serverDefault = c.serverDefault;
        d->present = true;
        // A device that is running here, or held by another program, keeps what was last seen of it.
        const bool running = ioHolds(ios_, d->id);
        for (auto [side, wanted, stream] : {std::tuple{&d->in, c.capture, SND_PCM_STREAM_CAPTURE},
                                            std::tuple{&d->out, c.playback, SND_PCM_STREAM_PLAYBACK}}) {
            if (!wanted) {
                *side = AlsaSide{};
                continue;
            }
            if (running && side->exists) continue;
            if (c.serverChannels > 0) {
                // The server said what it is: opening it to look would only cost a connection (or a
                // stall, on a busy server) and could drop the device for a moment. The plugin converts
                // any rate and sample format.
                AlsaSide told;
                told.exists = told.probed = true;
                told.channels = c.serverChannels;
                told.names.assign(static_cast<size_t>(c.serverChannels), "");
                for (double r : kCommonRates)
                    told.rates.push_back({r, r});
                told.format = SND_PCM_FORMAT_FLOAT_LE;
                told.stream = side->stream;
                *side = std::move(told);
                continue;
            }
            if (hung && d->card < 0) {
                if (!side->exists) *side = AlsaSide{}; // not seen before: not listed until it answers
                continue;
            }
            int error = 0;
            AlsaSide fresh = probe(d->uid, stream, d->card >= 0, &error);
            if (!fresh.exists && error == -EBUSY && d->card >= 0) {
                if (side->probed) continue; // keep the last look
                fresh.exists = true;        // a card's device we never saw free: a stereo guess
                fresh.channels = 2;
                fresh.rates = {{44100, 44100}, {48000, 48000}};
                fresh.format = SND_PCM_FORMAT_S32_LE;
            } else if (!fresh.exists && error == -EBUSY && side->exists) {
                continue;
            }
            fresh.stream = side->stream;
            *side = std::move(fresh);
        }
        addStreams(*d);
    }
    for (auto& [id, d] : devices_)
        if (!d->aggregate && !seen.count(id) && !(hung && d->server)) d->present = false;
    listed_ = true;
}

std::vector<ObjectId> AlsaBackend::devices() {
    std::lock_guard lock(mutex_);
    refresh();
    std::vector<ObjectId> out;
    for (auto& [id, d] : devices_)
        if (d->present && (d->aggregate || d->in.channels > 0 || d->out.channels > 0)) out.push_back(id);
    return out;
}

bool AlsaBackend::reachedByDefault(ObjectId id, Scope scope) {
    std::lock_guard lock(mutex_);
    const Device* d = device(id);
    return d && d->present && d->serverDefault &&
           (scope == Scope::Input ? d->in.channels : d->out.channels) > 0;
}

ObjectId AlsaBackend::defaultDevice(Scope scope) {
    std::lock_guard lock(mutex_);
    if (!listed_) refresh();
    auto usable = [&](const Device& d) {
        return d.present && !d.aggregate && (scope == Scope::Input ? d.in.channels : d.out.channels) > 0;
    };
    // The sound server when one runs ("default" first: it follows whichever server the system uses),
    // then the first card's device 0, then whatever comes first.
    for (const char* uid : {"default", "pipewire", "pulse"})
        if (Device* d = byUid(uid); d && usable(*d)) return d->id;
    for (auto& [id, d] : devices_)
        if (usable(*d) && d->card >= 0 && d->uid.size() > 6 &&
            d->uid.compare(d->uid.size() - 6, 6, ",DEV=0") == 0)
            return id;
    for (auto& [id, d] : devices_)
        if (usable(*d)) return id;
    return kNoObject;
}

std::string AlsaBackend::uid(ObjectId id) {
    std::lock_guard lock(mutex_);
    const Device* d = device(id);
    return d && d->present ? d->uid : std::string();
}

std::string AlsaBackend::name(ObjectId id) {
    std::lock_guard lock(mutex_);
    const Device* d = device(id);
    return d && d->present ? d->name : std::string();
}

Transport AlsaBackend::transport(ObjectId id) {
    std::lock_guard lock(mutex_);
    const Device* d = device(id);
    return d ? d->transport : Transport::Other;
}

std::vector<int32_t> AlsaBackend::channelLayout(ObjectId id, Scope scope) {
    std::lock_guard lock(mutex_);
    Device* d = device(id);
    if (!d || !d->present) return {};
    std::vector<int32_t> out;
    for (Device* m : members(*d)) {
        const AlsaSide& side = scope == Scope::Input ? m->in : m->out;
        if (side.channels > 0) out.push_back(side.channels);
    }
    if (scope == Scope::Input && d->computerAudio) out.push_back(2);
    return out;
}

std::string AlsaBackend::channelName(ObjectId id, Scope scope, int32_t channel) {
    std::lock_guard lock(mutex_);
    Device* d = device(id);
    if (!d || channel < 0) return {};
    for (Device* m : members(*d)) {
        const AlsaSide& side = scope == Scope::Input ? m->in : m->out;
        if (channel < side.channels)
            return static_cast<size_t>(channel) < side.names.size() ? side.names[static_cast<size_t>(channel)]
                                                                    : "";
        channel -= side.channels;
    }
    return {};
}

std::optional<double> AlsaBackend::nominalRate(ObjectId id) {
    std::lock_guard lock(mutex_);
    Device* d = device(id);
    if (!d || !d->present) return std::nullopt;
    std::vector<Device*> m = members(*d);
    if (m.empty()) return std::nullopt;
    return preferredRate(*m.front());
}

Status AlsaBackend::setNominalRate(ObjectId id, double rate) {
    std::lock_guard lock(mutex_);
    Device* d = device(id);
    if (!d || !d->present) return Status::NoObject;
    std::vector<Device*> m = members(*d);
    auto offers = [&](const Device& dev) {
        if (refusedRates_.count({dev.uid, rate})) return false;
        const AlsaSide& side = dev.out.exists ? dev.out : dev.in;
        return std::any_of(side.rates.begin(), side.rates.end(), [&](const RateRange& r) {
            return r.minimum - 0.5 <= rate && rate <= r.maximum + 0.5;
        });
    };
    if (m.empty() || !offers(*m.front())) return Status::Unsupported;
    // The clock takes the rate; every other member follows when it can, so that less is resampled.
    for (Device* member : m)
        if (offers(*member) && preferredRate(*member) != rate) {
            member->rate = rate;
            rateMoved_.push_back(member->id);
        }
    // Whoever listens to a device's rate hears of the move, as from a device that changed it itself.
    if (!rateMoved_.empty()) {
        for (auto& [other, g] : devices_)
            if (g->aggregate &&
                std::find(g->members.begin(), g->members.end(), m.front()->id) != g->members.end() &&
                g->members.front() == m.front()->id)
                rateMoved_.push_back(other);
        wake();
    }
    return Status::Ok;
}

std::vector<RateRange> AlsaBackend::availableRates(ObjectId id) {
    std::lock_guard lock(mutex_);
    Device* d = device(id);
    if (!d) return {};
    std::vector<Device*> m = members(*d);
    if (m.empty()) return {};
    std::vector<RateRange> out;
    const AlsaSide& side = m.front()->out.exists ? m.front()->out : m.front()->in;
    for (const RateRange& r : side.rates)
        if (!refusedRates_.count({m.front()->uid, r.minimum})) out.push_back(r);
    return out;
}

FrameRange AlsaBackend::bufferFrameRange(ObjectId id) {
    std::lock_guard lock(mutex_);
    Device* d = device(id);
    if (!d) return {};
    std::vector<Device*> m = members(*d);
    if (m.empty()) return {};
    return m.front()->out.exists ? m.front()->out.periods : m.front()->in.periods;
}

Status AlsaBackend::setBufferFrames(ObjectId id, int32_t frames) {
    std::lock_guard lock(mutex_);
    Device* d = device(id);
    if (!d) return Status::NoObject;
    std::vector<Device*> m = members(*d);
    if (m.empty()) return Status::NoObject;
    const FrameRange range = m.front()->out.exists ? m.front()->out.periods : m.front()->in.periods;
    if (frames < range.minimum || frames > range.maximum) return Status::Unsupported;
    m.front()->frames = frames;
    return Status::Ok;
}

std::optional<int32_t> AlsaBackend::bufferFrames(ObjectId id) {
    std::lock_guard lock(mutex_);
    Device* d = device(id);
    if (!d) return std::nullopt;
    std::vector<Device*> m = members(*d);
    if (m.empty()) return std::nullopt;
    return m.front()->frames;
}

std::vector<ObjectId> AlsaBackend::streams(ObjectId id, Scope scope) {
    std::lock_guard lock(mutex_);
    Device* d = device(id);
    if (!d || !d->present) return {};
    if (d->aggregate) return scope == Scope::Input ? d->inStreams : d->outStreams;
    const AlsaSide& side = scope == Scope::Input ? d->in : d->out;
    if (side.channels <= 0) return {};
    return {side.stream};
}

std::optional<StreamFormat> AlsaBackend::streamFormat(ObjectId stream) {
    std::lock_guard lock(mutex_);
    auto it = streams_.find(stream);
    if (it == streams_.end()) return std::nullopt;
    Device* d = device(it->second.first);
    if (!d) return std::nullopt;
    if (d->aggregate) {
        // An aggregate's streams are its members' own, and the computer's audio arrives as float.
        auto& list = it->second.second == Scope::Input ? d->inStreams : d->outStreams;
        const auto at = std::find(list.begin(), list.end(), stream) - list.begin();
        int32_t index = 0;
        for (Device* m : members(*d)) {
            const AlsaSide& side = it->second.second == Scope::Input ? m->in : m->out;
            if (side.channels <= 0) continue;
            if (index++ == at) {
                d = m;
                break;
            }
        }
        if (d->aggregate) return StreamFormat{true, true, 32, 2};
    }
    const AlsaSide& side = it->second.second == Scope::Input ? d->in : d->out;
    StreamFormat f;
    f.channels = side.channels;
    if (side.format == SND_PCM_FORMAT_UNKNOWN) {
        // Nothing this backend converts: say what it is instead of float.
        f.isFloat = false;
        f.bitsPerChannel = side.offeredBits;
    }
    return f;
}

Latency AlsaBackend::latency(ObjectId id, Scope scope) {
    std::lock_guard lock(mutex_);
    Device* d = device(id);
    if (!d) return {};
    std::vector<Device*> m = members(*d);
    if (m.empty()) return {};
    const int32_t period = m.front()->frames;
    const double clockRate = preferredRate(*m.front());
    const Io* live = nullptr;
    for (auto& [ioId, io] : ios_)
        if (io->started && !io->host && io->device == id && !io->streams.empty()) live = io.get();
    Latency out;
    // Playback keeps two periods queued behind the one being written; a bridged member adds its
    // ring's fill and the resampler's filter (as the bridge sizes them: both periods and a margin).
    for (Device* member : m) {
        const AlsaSide& side = scope == Scope::Input ? member->in : member->out;
        if (side.channels <= 0) continue;
        const int32_t own =
            member == m.front()
                ? period
                : std::clamp(static_cast<int32_t>(std::lround(period * preferredRate(*member) / clockRate)),
                             side.periods.minimum, side.periods.maximum);
        uint32_t frames = scope == Scope::Output ? static_cast<uint32_t>(2 * own) : 0;
        if (member != m.front()) frames += static_cast<uint32_t>(own + period + 64 + 32);
        if (member == m.front() && live) {
            // What the running device granted and says: the frames queued ahead of a write (the
            // buffer, plus the server's own latency where ALSA's plugin tells it), and on the input the
            // device period gathered before a slice is heard. The slice itself the engine counts.
            const int32_t slice = live->period;
            if (scope == Scope::Output) {
                const int32_t queued = live->outDelay.load(std::memory_order_relaxed);
                frames =
                    static_cast<uint32_t>(std::max((queued >= 0 ? queued : live->grantedBuffer) - slice, 0));
            } else {
                const int32_t held = std::max(live->inDelay.load(std::memory_order_relaxed), 0);
                frames = static_cast<uint32_t>(std::max(live->devicePeriod - slice + held, 0));
            }
        }
        out.device = std::max(out.device, frames);
    }
    return out;
}

// ---- Aggregates ----

Status AlsaBackend::createAggregate(const AggregateDescription& description, ObjectId* out) {
    std::lock_guard lock(mutex_);
    auto g = std::make_unique<Device>();
    g->aggregate = true;
    g->uid = description.uid;
    g->name = description.name;
    g->transport = Transport::Other;
    for (const auto& m : description.members) {
        Device* d = byUid(m.uid);
        if (!d || d->aggregate) continue;
        g->members.push_back(d->id);
    }
    if (g->members.empty()) return Status::BadArgument;
    Device* clock = device(g->members.front());
    g->rate = clock->rate;
    g->frames = clock->frames;
    // The computer's audio is the sound server's monitor of its default output: a rig that plays to the
    // server itself would hear itself in it, so such an aggregate gets none.
    if (description.computerAudioUid == kComputerAudioUid) {
        if (!(pulseRuns() || pipewireRuns()))
            std::fprintf(stderr,
                         "fretvane: no sound server runs, so there is no computer audio to capture\n");
        else if (clock->server)
            std::fprintf(stderr,
                         "fretvane: computer audio refused: the rig plays to the sound server's own "
                         "output and would capture itself; pick the card's own device for the output\n");
        else
            g->computerAudio = true;
    }
    g->id = newId();
    for (Device* m : members(*g)) {
        for (Scope scope : {Scope::Input, Scope::Output}) {
            const AlsaSide& side = scope == Scope::Input ? m->in : m->out;
            if (side.channels <= 0) continue;
            const ObjectId s = newId();
            (scope == Scope::Input ? g->inStreams : g->outStreams).push_back(s);
            streams_[s] = {g->id, scope};
        }
    }
    if (g->computerAudio) {
        const ObjectId s = newId();
        g->inStreams.push_back(s);
        streams_[s] = {g->id, Scope::Input};
    }
    *out = g->id;
    devices_[g->id] = std::move(g);
    return Status::Ok;
}

Status AlsaBackend::destroyAggregate(ObjectId aggregate) {
    std::lock_guard lock(mutex_);
    Device* g = device(aggregate);
    if (!g || !g->aggregate) return Status::NoObject;
    for (ObjectId s : g->inStreams)
        streams_.erase(s);
    for (ObjectId s : g->outStreams)
        streams_.erase(s);
    devices_.erase(aggregate);
    return Status::Ok;
}

std::string AlsaBackend::computerAudioUid() {
    return pulseRuns() || pipewireRuns() ? kComputerAudioUid : "";
}

// ---- Faults ----

void AlsaBackend::holdBusy(const std::string& uid, bool busy) {
    std::lock_guard lock(mutex_);
    if (busy)
        busy_.insert(uid);
    else
        busy_.erase(uid);
}

void AlsaBackend::refuseRate(const std::string& uid, double rate) {
    std::lock_guard lock(mutex_);
    refusedRates_.insert({uid, rate});
}

// ---- Listeners and the watcher thread ----

Status AlsaBackend::addListener(ObjectId object, Event event, ListenerFn fn, void* context) {
    std::lock_guard lock(mutex_);
    if (!fn) return Status::BadArgument;
    if (object != kSystemObject && !device(object)) return Status::NoObject;
    return listeners_.add(object, event, fn, context);
}

Status AlsaBackend::removeListener(ObjectId object, Event event, ListenerFn fn, void* context) {
    return listeners_.remove(object, event, fn, context, watcher_.get_id());
}

void AlsaBackend::deliver(ObjectId object, const std::vector<Event>& events) {
    listeners_.deliver(object, events);
}

void AlsaBackend::wake() {
    const uint64_t one = 1;
    if (wakeFd_ >= 0) [[maybe_unused]]
        const auto n = ::write(wakeFd_, &one, sizeof one);
}

} // namespace vn::hal
