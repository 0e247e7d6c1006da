// A phone on the loopback network for the remote's tests: a real TCP socket that reads the server's lines.
#pragma once

#include "ModelTestSupport.h"
#include "remote/Advertiser.h"
#include "remote/RemoteProtocol.h"

#include <QNetworkProxy>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace fv::test {

class FakeAdvertiser : public Advertiser {
public:
    struct Calls {
        QString name;
        quint16 port = 0;
        int count = 0;
    };
    explicit FakeAdvertiser(std::shared_ptr<Calls> calls = std::make_shared<Calls>())
        : calls_(std::move(calls)) {}
    void advertise(const QString& name, quint16 port) override {
        calls_->name = name;
        calls_->port = port;
        ++calls_->count;
    }

private:
    std::shared_ptr<Calls> calls_;
};

// A phone that reads every line; `from` gives it an address of its own on the loopback network (127.0.0.2
// and on are strangers to the server, 127.0.0.1 is this computer).
class Phone {
public:
    explicit Phone(quint16 port, const QHostAddress& host = QHostAddress::LocalHost,
                   const QHostAddress& from = QHostAddress()) {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] {
            const QByteArray bytes = socket.readAll();
            for (std::string& line : framer.append(std::string_view(bytes.constData(), bytes.size())))
                lines.push_back(std::move(line));
        });
        // Straight onto the loopback network: no look-up of the system's proxy settings (Qt asks
        // libproxy on a thread of its own when a socket binds an address).
        socket.setProxy(QNetworkProxy::NoProxy);
        if (!from.isNull()) socket.bind(from);
        socket.connectToHost(host, port);
    }
    // A phone at 127.0.0.`n`.
    static QHostAddress stranger(int n) { return QHostAddress(QStringLiteral("127.0.0.%1").arg(n)); }

    bool connected() {
        return spinUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; });
    }
    void sendLine(const std::string& line) { write(line + "\n"); }
    void write(const std::string& bytes) {
        socket.write(bytes.data(), qint64(bytes.size()));
        socket.flush();
    }
    void hello(const std::string& code, const std::string& device = "Phone") {
        sendLine(*remote::encodeJSON(remote::client::Hello{code, device, 1}));
    }
    bool waitLines(std::size_t n, int timeoutMs = 10000) {
        return spinUntil([&] { return lines.size() >= n; }, timeoutMs);
    }
    bool waitClosed(int timeoutMs = 10000) {
        return spinUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
    }
    bool open() const { return socket.state() == QAbstractSocket::ConnectedState; }
    // The kind of line `i`, or "" when it does not decode.
    std::string kind(std::size_t i) const {
        const auto m = remote::decodeServer(lines.at(i));
        return m ? std::string(remote::kindName(*m.message)) : std::string();
    }
    remote::RemoteServerMessage message(std::size_t i) const {
        return *remote::decodeServer(lines.at(i)).message;
    }

    QTcpSocket socket;
    remote::LineFramer framer;
    std::vector<std::string> lines;
};

// A phone that writes but never reads: a plain socket with a small receive buffer, so that what the
// server sends soon waits on the server's side.
class DeafPhone {
public:
    explicit DeafPhone(quint16 port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int small = 4096;
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
    }
    ~DeafPhone() { ::close(fd_); }
    DeafPhone(const DeafPhone&) = delete;
    DeafPhone& operator=(const DeafPhone&) = delete;

    bool connected() const { return connected_; }
    bool sendLine(const std::string& line) {
        const std::string bytes = line + "\n";
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    }
    bool hello(const std::string& code, const std::string& device) {
        return sendLine(*remote::encodeJSON(remote::client::Hello{code, device, 1}));
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

} // namespace fv::test
