// A phone on the loopback network for the remote's tests: a real TCP socket that reads the server's lines.
#pragma once

#include "ModelTestSupport.h"
#include "remote/Advertiser.h"
#include "remote/RemoteProtocol.h"

#include <QTcpSocket>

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

class Phone {
public:
    explicit Phone(quint16 port, const QHostAddress& host = QHostAddress::LocalHost) {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] {
            const QByteArray bytes = socket.readAll();
            for (std::string& line : framer.append(std::string_view(bytes.constData(), bytes.size())))
                lines.push_back(std::move(line));
        });
        socket.connectToHost(host, port);
    }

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

} // namespace fv::test
