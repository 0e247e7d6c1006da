// Service advertisement of the remote's listener on the local network. The real one speaks to the Avahi
// daemon; tests hand in their own. Callbacks run on the main thread.
#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace fv {

inline constexpr const char* kRemoteServiceType = "_fretvane._tcp";

class Advertiser {
public:
    virtual ~Advertiser() = default;

    // Advertises `name` (or the alternative the network leaves free) on `port`; withdrawn when the
    // advertiser goes.
    virtual void advertise(const QString& name, quint16 port) = 0;

    // The advertisement is registered, under the name given.
    std::function<void(const QString& name)> onAdded;
    // The advertisement went (the daemon left).
    std::function<void()> onRemoved;
    // Something to note in the log that the server keeps serving through (no daemon, a failure).
    std::function<void(const QString& message)> onNote;
};

// The Avahi client on a threaded poll; without a daemon it waits for one and the listener serves on.
std::unique_ptr<Advertiser> makeAvahiAdvertiser();

} // namespace fv
