// The listener's advertisement through the Avahi daemon. Avahi's callbacks run on its poll thread; what
// they report is handed to the main thread. Without a daemon the client waits for one, so the
// advertisement appears when the daemon starts, and a daemon that leaves takes only the advertisement.
#include "core/QueuedCall.h"
#include "remote/Advertiser.h"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/thread-watch.h>

#include <QObject>

#include <string>

namespace fv {

namespace {

// Avahi's longest service name, cut at a character boundary.
std::string serviceName(const QString& name) {
    std::string s = name.toStdString();
    constexpr std::size_t kMax = 63;
    if (s.size() <= kMax) return s;
    std::size_t end = kMax;
    // Steps back while the first byte to be dropped continues a UTF-8 character. With an "é" in
    // bytes 62 and 63, byte 63 is such a continuation, so the cut moves to 62 and the whole letter
    // goes.
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80)
        --end;
    return s.substr(0, end);
}

// The name, port, group and flags need no lock: advertise() sets the name and port before the poll
// exists, and once the poll runs only Avahi's callbacks touch these fields, until the destructor
// has stopped it.
class AvahiAdvertiser final : public Advertiser {
public:
    ~AvahiAdvertiser() override {
        // Stopping the poll first ends the callbacks, which use this object and its group. The
        // poll is freed last because the client is attached to it.
        if (poll_) avahi_threaded_poll_stop(poll_);
        if (client_) avahi_client_free(client_); // frees the entry group with it
        if (poll_) avahi_threaded_poll_free(poll_);
    }

    void advertise(const QString& name, quint16 port) override {
        // Only one advertisement per object: once there is a poll, later calls do nothing, even if
        // the client could not be made.
        if (poll_) return;
        name_ = serviceName(name.isEmpty() ? QStringLiteral("Fretvane") : name);
        port_ = port;
        poll_ = avahi_threaded_poll_new();
        if (!poll_) {
            note(QStringLiteral("Remote not advertised: Avahi could not start"));
            return;
        }
        int error = 0;
        // May call clientChanged before it returns, when client_ is still null. That is why the
        // callbacks work with the client handed to them and not with the member.
        client_ = avahi_client_new(avahi_threaded_poll_get(poll_), AVAHI_CLIENT_NO_FAIL, clientChanged, this,
                                   &error);
        if (!client_) {
            note(QStringLiteral("Remote not advertised (%1); phones can still connect by address")
                     .arg(QString::fromUtf8(avahi_strerror(error))));
            return;
        }
        // Started after the client exists; from here on the callbacks come on the poll's own
        // thread.
        avahi_threaded_poll_start(poll_);
    }

private:
    // ---- Avahi's thread (or inside avahi_client_new on the main thread) ----

    static void clientChanged(AvahiClient* client, AvahiClientState state, void* userdata) {
        auto* self = static_cast<AvahiAdvertiser*>(userdata);
        switch (state) {
        case AVAHI_CLIENT_S_RUNNING:
            self->register_(client);
            break;
        case AVAHI_CLIENT_S_COLLISION:
        case AVAHI_CLIENT_S_REGISTERING:
            // Emptied but kept, so that register_ adds the service again at the next running
            // state; with its entry still in place it would return early.
            if (self->group_) avahi_entry_group_reset(self->group_);
            break;
        case AVAHI_CLIENT_CONNECTING:
            // No daemon yet, or the daemon left: the listener serves on, phones connect by address.
            self->dropGroup();
            // Noted once per wait. The flag is cleared when an advertisement is established, so a
            // daemon that leaves later is noted again.
            if (!self->waitingNoted_) {
                self->waitingNoted_ = true;
                self->note(QStringLiteral("Remote not advertised: no Avahi daemon is running; phones can "
                                          "still connect by address"));
            }
            self->removed();
            break;
        case AVAHI_CLIENT_FAILURE:
            self->dropGroup();
            self->note(QStringLiteral("Remote not advertised: %1")
                           .arg(QString::fromUtf8(avahi_strerror(avahi_client_errno(client)))));
            self->removed();
            break;
        }
    }

    static void groupChanged(AvahiEntryGroup* group, AvahiEntryGroupState state, void* userdata) {
        auto* self = static_cast<AvahiAdvertiser*>(userdata);
        switch (state) {
        case AVAHI_ENTRY_GROUP_ESTABLISHED: {
            self->waitingNoted_ = false;
            self->established_ = true;
            // Copied here on Avahi's thread, since a later collision may change name_ before the
            // main thread runs the report.
            const QString name = QString::fromStdString(self->name_);
            self->post([name](Advertiser& a) {
                if (a.onAdded) a.onAdded(name);
            });
            break;
        }
        case AVAHI_ENTRY_GROUP_COLLISION:
            // Another host has the name. The new one must be in name_ before register_ reads it.
            self->rename();
            self->register_(avahi_entry_group_get_client(group));
            break;
        case AVAHI_ENTRY_GROUP_FAILURE:
            self->note(QStringLiteral("Remote advertisement failed: %1")
                           .arg(QString::fromUtf8(
                               avahi_strerror(avahi_client_errno(avahi_entry_group_get_client(group))))));
            break;
        default:
            break;
        }
    }

    void register_(AvahiClient* client) {
        if (!group_) group_ = avahi_entry_group_new(client, groupChanged, this);
        if (!group_) return;
        // A group that already holds the service is left alone, so a repeated running state
        // doesn't add it twice.
        if (!avahi_entry_group_is_empty(group_)) return;
        // Handles names already taken on this machine, which are reported at once; a clash on the
        // network comes later through groupChanged. The limit of 20 keeps the callback from
        // looping without end.
        for (int tries = 0; tries < 20; ++tries) {
            const int ret = avahi_entry_group_add_service(
                group_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0), name_.c_str(),
                kRemoteServiceType, nullptr, nullptr, port_, nullptr);
            if (ret == AVAHI_ERR_COLLISION) {
                rename();
                avahi_entry_group_reset(group_);
                continue;
            }
            if (ret < 0) {
                note(QStringLiteral("Remote advertisement failed: %1")
                         .arg(QString::fromUtf8(avahi_strerror(ret))));
                return;
            }
            // Nothing is published before the commit, and whether it succeeded is learned in
            // groupChanged.
            avahi_entry_group_commit(group_);
            return;
        }
    }

    void rename() {
        // Gives a fresh string, such as "Desk #2" for "Desk", that must be released with
        // avahi_free. The new name is kept for later registrations.
        char* alternative = avahi_alternative_service_name(name_.c_str());
        name_ = alternative;
        avahi_free(alternative);
    }

    void dropGroup() {
        if (group_) avahi_entry_group_free(group_);
        // Cleared so that register_ makes a new group for the next connection.
        group_ = nullptr;
    }

    void removed() {
        // Reports a loss only after a success, so onRemoved doesn't come without an onAdded before
        // it.
        if (!established_) return;
        established_ = false;
        post([](Advertiser& a) {
            if (a.onRemoved) a.onRemoved();
        });
    }

    void note(const QString& message) {
        post([message](Advertiser& a) {
            if (a.onNote) a.onNote(message);
        });
    }

    // The job receives the advertiser when it runs, so the callbacks are read on the main thread,
    // where their owner sets them, and not on Avahi's.
    template <class F> void post(F f) {
        callQueued(&context_, [this, f = std::move(f)] { f(*this); });
    }

    // Lives on the main thread; queued reports die with it.
    QObject context_;
    AvahiThreadedPoll* poll_ = nullptr;
    AvahiClient* client_ = nullptr;
    AvahiEntryGroup* group_ = nullptr;
    std::string name_;
    quint16 port_ = 0;
    bool waitingNoted_ = false;
    bool established_ = false;
};

} // namespace

std::unique_ptr<Advertiser> makeAvahiAdvertiser() {
    return std::make_unique<AvahiAdvertiser>();
}

} // namespace fv
