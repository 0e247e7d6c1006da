// A phone remote by hand: finds the desktop through "_fretvane._tcp" (or takes HOST:PORT), pairs with a
// code, prints every line the desktop sends and sends every line typed on standard input.
//
//   remote_client --code 0042 [--device NAME] [HOST:PORT]
//   then type lines such as {"toggle":{"key":"gate.on"}} or {"stepPreset":{"_0":1}}
#include "remote/Advertiser.h"
#include "remote/RemoteProtocol.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/error.h>
#include <avahi-common/simple-watch.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTcpSocket>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

struct Found {
    std::string name;
    std::string host;
    uint16_t port = 0;
};

// The state both Avahi callbacks share through their userdata pointer. It lives on the stack of
// browse(), which frees the client before returning, so no callback can outlive it.
struct Browse {
    AvahiSimplePoll* poll = nullptr;
    std::optional<Found> found;
};

// Answers one resolver. The first success fills in the result and stops the poll; a later one
// finds it set and changes nothing.
void resolved(AvahiServiceResolver* r, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event,
              const char* name, const char*, const char*, const char* host, const AvahiAddress* address,
              uint16_t port, AvahiStringList*, AvahiLookupResultFlags, void* userdata) {
    auto* b = static_cast<Browse*>(userdata);
    if (event == AVAHI_RESOLVER_FOUND && !b->found) {
        char text[AVAHI_ADDRESS_STR_MAX];
        avahi_address_snprint(text, sizeof text, address);
        // The host kept is the numeric address, not the advertised host name, so connecting needs
        // no further name lookup.
        b->found = Found{name, text, port};
        std::fprintf(stderr, "found \"%s\" on %s (%s) port %u\n", name, host, text, port);
        avahi_simple_poll_quit(b->poll);
    }
    // Freed on success and failure alike, since browsed() keeps no pointer to the resolvers it
    // makes.
    avahi_service_resolver_free(r);
}

void browsed(AvahiServiceBrowser* browser, AvahiIfIndex interface, AvahiProtocol protocol,
             AvahiBrowserEvent event, const char* name, const char* type, const char* domain,
             AvahiLookupResultFlags, void* userdata) {
    auto* b = static_cast<Browse*>(userdata);
    // A service can be reported once for each interface and protocol, and each report gets its own
    // resolver; whichever answers first decides.
    if (event == AVAHI_BROWSER_NEW)
        avahi_service_resolver_new(avahi_service_browser_get_client(browser), interface, protocol, name, type,
                                   domain, AVAHI_PROTO_UNSPEC, AvahiLookupFlags(0), resolved, b);
    if (event == AVAHI_BROWSER_FAILURE) avahi_simple_poll_quit(b->poll);
}

// The first desktop the network advertises within a few seconds.
std::optional<Found> browse() {
    Browse b;
    b.poll = avahi_simple_poll_new();
    int error = 0;
    AvahiClient* client =
        avahi_client_new(avahi_simple_poll_get(b.poll), AvahiClientFlags(0), nullptr, nullptr, &error);
    if (!client) {
        std::fprintf(stderr, "cannot browse: %s (give HOST:PORT instead)\n", avahi_strerror(error));
        avahi_simple_poll_free(b.poll);
        return std::nullopt;
    }
    AvahiServiceBrowser* browser =
        avahi_service_browser_new(client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, fv::kRemoteServiceType,
                                  nullptr, AvahiLookupFlags(0), browsed, &b);
    // At most 50 turns of up to 100 ms, so about five seconds. A turn ends early when there is an
    // event, so the wait can be shorter. A nonzero result means a callback asked to quit or the
    // poll failed.
    for (int slices = 0; slices < 50 && !b.found && browser; ++slices)
        if (avahi_simple_poll_iterate(b.poll, 100) != 0) break;
    // Taken down in the reverse order of making: the browser belongs to the client, and the client
    // runs on the poll. Freeing the client also releases resolvers that have not answered yet.
    if (browser) avahi_service_browser_free(browser);
    avahi_client_free(client);
    avahi_simple_poll_free(b.poll);
    return b.found;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::string code, device = "remote_client", where;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--code" && i + 1 < args.size())
            code = args[++i].toStdString();
        else if (args[i] == "--device" && i + 1 < args.size())
            device = args[++i].toStdString();
        else if (args[i] == "--help" || args[i] == "-h") {
            std::puts("usage: remote_client --code CODE [--device NAME] [HOST:PORT]");
            return 0;
        } else
            where = args[i].toStdString();
    }

    std::string host;
    uint16_t port = 0;
    if (!where.empty()) {
        // The last colon is the one before the port, since an IPv6 host has colons of its own.
        // Such a host is written in brackets, which are taken off below because the socket wants
        // the bare address.
        const auto colon = where.rfind(':');
        if (colon == std::string::npos) {
            std::fprintf(stderr, "give the desktop as HOST:PORT\n");
            return 2;
        }
        host = where.substr(0, colon);
        if (host.size() > 2 && host.front() == '[' && host.back() == ']')
            host = host.substr(1, host.size() - 2);
        port = uint16_t(std::stoi(where.substr(colon + 1)));
    } else if (const auto found = browse()) {
        host = found->host;
        port = found->port;
    } else {
        std::fprintf(stderr, "no desktop found on the network\n");
        return 1;
    }

    QTcpSocket socket;
    // One framer serves the whole connection, because TCP may deliver part of a line, or several
    // lines, in one read.
    fv::remote::LineFramer framer;
    QObject::connect(&socket, &QTcpSocket::connected, [&] {
        std::fprintf(stderr, "connected to %s port %u\n", host.c_str(), port);
        // The greeting with the code is written as soon as the connection stands; without --code
        // none is sent and a pairing line has to be typed.
        if (!code.empty()) {
            const auto hello = fv::remote::LineFramer::encode(fv::remote::client::Hello{code, device, 1});
            socket.write(hello->data(), qint64(hello->size()));
        }
    });
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] {
        const QByteArray bytes = socket.readAll();
        // std::endl flushes each line, so it shows at once even when the output is piped. The
        // tool's own messages about the connection go to standard error.
        for (const std::string& line : framer.append(std::string_view(bytes.constData(), bytes.size())))
            std::cout << line << std::endl;
    });
    QObject::connect(&socket, &QTcpSocket::disconnected, [&] {
        std::fprintf(stderr, "the desktop closed the connection\n");
        app.exit(0);
    });
    QObject::connect(&socket, &QTcpSocket::errorOccurred, [&](QAbstractSocket::SocketError) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(socket.errorString()));
        app.exit(1);
    });

    // Watching standard input from the event loop lets typing and the socket share one thread,
    // with neither blocking the other.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    // Holds the unfinished end of the input between reads until its line feed arrives.
    std::string typed;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            // At its end, standard input stays readable and would fire without pause, so the
            // notifier is turned off first. The socket then sends what is still waiting before it
            // closes, and its disconnected signal ends the program.
            input.setEnabled(false);
            socket.disconnectFromHost();
            return;
        }
        typed.append(buffer, std::size_t(n));
        // The erase stands in the loop's step so that the continue for an empty line runs it too.
        // From "a\n\nb" this sends "a", drops the empty line and keeps "b" for the next read.
        for (std::size_t lf; (lf = typed.find('\n')) != std::string::npos; typed.erase(0, lf + 1)) {
            const std::string line = typed.substr(0, lf);
            if (line.empty()) continue;
            // This only warns: the line is sent as typed even if it does not decode.
            if (!fv::remote::decodeClient(line)) std::fprintf(stderr, "(the desktop will drop this line)\n");
            // The search cut off the line feed, so it is put back, and counted in the length, to
            // end the line for the receiver.
            socket.write((line + "\n").c_str(), qint64(line.size() + 1));
        }
    });

    // Returns at once, and the outcome arrives as signals inside exec(), so the handlers above
    // have to be connected first.
    socket.connectToHost(QString::fromStdString(host), port);
    return app.exec();
}
