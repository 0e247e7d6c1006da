#include "remote/RemoteServer.h"

#include "core/Log.h"

#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace fv {

using namespace remote;
using Clock = std::chrono::steady_clock;

namespace {

// The most a read takes at once; the socket buffers no more, so a fast peer waits for the next pass.
constexpr qint64 kReadChunk = 65'536;

// A name from the network as one log line: no control characters.
QString printable(const QString& s) {
    QString out = s.left(200);
    for (QChar& c : out)
        if (c.category() == QChar::Other_Control) c = QChar(u'?');
    return out;
}

// The peer's address with an IPv4 address inside IPv6 unwrapped, so both forms count as one.
QHostAddress plain(const QHostAddress& address) {
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(v4) : address;
}

} // namespace

RemoteServer::RemoteServer(QString macName, QString code, std::unique_ptr<Advertiser> advertiser,
                           RemoteLimits limits)
    : macName_(std::move(macName)), code_(code.toStdString()), advertiser_(std::move(advertiser)),
      limits_(limits) {}

RemoteServer::~RemoteServer() {
    onClientsChanged = nullptr;
    onMessage = nullptr;
    stop();
}

void RemoteServer::setCode(const QString& code) {
    code_ = code.toStdString();
}

bool RemoteServer::listening() const {
    return listener_ && listener_->isListening();
}

quint16 RemoteServer::port() const {
    return listener_ ? listener_->serverPort() : 0;
}

bool RemoteServer::hasPairedClient() const {
    return std::any_of(clients_.begin(), clients_.end(), [](const auto& c) { return c.second->paired; });
}

int RemoteServer::unpairedCount() const {
    return int(
        std::count_if(clients_.begin(), clients_.end(), [](const auto& c) { return !c.second->paired; }));
}

void RemoteServer::start() {
    if (listener_) return;
    auto* listener = new QTcpServer(this);
    // The kernel's queue of connections not yet taken; the limits below close the rest at once.
    listener->setMaxPendingConnections(limits_.maxConnections);
    if (!listener->listen(QHostAddress::Any, 0)) {
        qCCritical(logRemote, "Couldn't start the remote listener: %s",
                   qUtf8Printable(listener->errorString()));
        delete listener;
        return;
    }
    listener_ = listener;
    connect(listener, &QTcpServer::newConnection, this, &RemoteServer::accept);
    connect(listener, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        qCCritical(logRemote, "Remote listener failed: %s", qUtf8Printable(listener_->errorString()));
    });
    qCInfo(logRemote, "Remote listener ready on port %hu", listener->serverPort());

    if (!advertiser_) advertiser_ = makeAvahiAdvertiser();
    advertiser_->onAdded = [this](const QString& name) {
        advertised_ = true;
        qCInfo(logRemote, "Remote advertised on the network as %s.%s.local", qUtf8Printable(name),
               kRemoteServiceType);
    };
    advertiser_->onRemoved = [this] {
        if (!advertised_) return;
        advertised_ = false;
        qCInfo(logRemote, "Remote advertisement removed");
    };
    advertiser_->onNote = [](const QString& message) { qCInfo(logRemote, "%s", qUtf8Printable(message)); };
    advertiser_->advertise(macName_, listener->serverPort());
}

void RemoteServer::stop() {
    if (listener_) {
        listener_->close();
        listener_->deleteLater();
        listener_ = nullptr;
        advertiser_.reset();
        if (advertised_) qCInfo(logRemote, "Remote advertisement removed");
        advertised_ = false;
    }
    auto clients = std::move(clients_);
    clients_.clear();
    for (auto& [socket, client] : clients) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    publishClients();
}

bool RemoteServer::isLocalPeer(const QHostAddress& peer, const QList<QNetworkAddressEntry>& interfaces) {
    const QHostAddress address = plain(peer);
    if (address.isNull()) return false;
    if (address.isLoopback()) return true;
    for (const QNetworkAddressEntry& entry : interfaces) {
        const QHostAddress own = plain(entry.ip());
        if (own.protocol() != address.protocol() || entry.prefixLength() < 0) continue;
        if (address.isInSubnet(own, entry.prefixLength())) return true;
    }
    return false;
}

void RemoteServer::accept() {
    while (QTcpSocket* socket = listener_ ? listener_->nextPendingConnection() : nullptr) {
        const QHostAddress peer = plain(socket->peerAddress());
        QList<QNetworkAddressEntry> interfaces;
        for (const QNetworkInterface& i : QNetworkInterface::allInterfaces())
            if (i.flags() & QNetworkInterface::IsUp) interfaces += i.addressEntries();
        const bool local = isLocalPeer(peer, interfaces);
        if (!local || int(clients_.size()) >= limits_.maxConnections ||
            unpairedCount() >= limits_.maxUnpaired) {
            if (!local)
                qCInfo(logRemote, "Remote connection from %s refused: not on the local network",
                       qUtf8Printable(peer.toString()));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto client = std::make_unique<Client>();
        client->socket = socket;
        client->address = peer.toString();
        socket->setReadBufferSize(kReadChunk);
        clients_[socket] = std::move(client);

        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { receive(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { remove(socket); });
        connect(socket, &QTcpSocket::errorOccurred, this,
                [this, socket](QAbstractSocket::SocketError) { remove(socket); });
        // A connection that never pairs does not keep its place.
        QTimer::singleShot(limits_.unpairedTimeout, this, [this, socket] {
            const auto it = clients_.find(socket);
            if (it != clients_.end() && !it->second->paired) remove(socket);
        });
        if (socket->bytesAvailable() > 0) receive(socket);
    }
}

void RemoteServer::receive(QTcpSocket* socket) {
    const auto it = clients_.find(socket);
    if (it == clients_.end()) return;
    Client& client = *it->second;
    const QByteArray bytes = socket->read(kReadChunk);
    if (bytes.isEmpty()) return;
    for (const std::string& line : client.framer.append(std::string_view(bytes.constData(), bytes.size()))) {
        auto decoded = decodeClient(line);
        if (!decoded) continue; // dropped without reply or log
        handle(client, std::move(*decoded.message));
        // The handler may have closed or stopped everything.
        if (!clients_.count(socket)) return;
    }
    if (socket->bytesAvailable() > 0) QTimer::singleShot(0, this, [this, socket] { receive(socket); });
}

bool RemoteServer::withinRate(Client& client) {
    const auto now = Clock::now();
    if (now - client.windowStart >= std::chrono::seconds(1)) {
        client.windowStart = now;
        client.commands = 0;
        client.floodLogged = false;
    }
    if (++client.commands <= limits_.commandsPerSecond) return true;
    if (!client.floodLogged) {
        client.floodLogged = true;
        qCInfo(logRemote, "Remote commands from %s dropped: more than %d a second",
               qUtf8Printable(printable(client.name)), limits_.commandsPerSecond);
    }
    return false;
}

void RemoteServer::handle(Client& client, RemoteClientMessage message) {
    if (client.paired && !withinRate(client)) return;
    if (const auto* h = std::get_if<client::Hello>(&message)) {
        hello(client, *h);
        return;
    }
    if (client.paired && onMessage) onMessage(message);
}

bool RemoteServer::codeMatches(const std::string& offered) const {
    // Every byte is looked at whatever the first difference, so the time taken tells nothing.
    const std::size_t n = std::max(offered.size(), code_.size());
    unsigned difference = offered.size() != code_.size();
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char a = i < offered.size() ? offered[i] : 0;
        const unsigned char b = i < code_.size() ? code_[i] : 0;
        difference |= unsigned(a ^ b);
    }
    return difference == 0 && !code_.empty();
}

bool RemoteServer::refusedWithoutComparing(const QString& address, Clock::time_point now) {
    while (!wrongCodes_.empty() && now - wrongCodes_.front() >= limits_.wrongCodeWindow)
        wrongCodes_.pop_front();
    if (int(wrongCodes_.size()) >= limits_.wrongCodesPerWindow) return true;
    const auto it = addresses_.find(address);
    return it != addresses_.end() && now < it->second.lockedUntil;
}

void RemoteServer::countWrongCode(const QString& address, Clock::time_point now) {
    wrongCodes_.push_back(now);
    // Forget addresses whose lock-outs are long over.
    for (auto it = addresses_.begin(); it != addresses_.end();) {
        if (it->first != address && now >= it->second.lockedUntil &&
            now - it->second.lastWrong > limits_.longestLockout)
            it = addresses_.erase(it);
        else
            ++it;
    }
    AddressRecord& record = addresses_[address];
    record.lastWrong = now;
    if (++record.wrong < limits_.wrongCodesPerAddress) return;
    record.wrong = 0;
    auto lockout = limits_.lockout;
    for (int i = 0; i < record.strikes && lockout < limits_.longestLockout; ++i)
        lockout *= 2;
    lockout = std::min(lockout, limits_.longestLockout);
    ++record.strikes;
    record.lockedUntil = now + lockout;
    qCInfo(logRemote, "Remote pairing from %s locked out for %lld s after repeated wrong codes",
           qUtf8Printable(address),
           static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(lockout).count()));
}

void RemoteServer::hello(Client& client, const client::Hello& hello) {
    const auto now = Clock::now();
    const QString device = QString::fromStdString(hello.device);
    const bool locked = refusedWithoutComparing(client.address, now);
    if (!locked && codeMatches(hello.code)) {
        addresses_.erase(client.address);
        client.paired = true;
        client.name = device;
        qCInfo(logRemote, "Remote paired: %s", qUtf8Printable(printable(device)));
        send(client, server::Welcome{macName_.toStdString(), kProtocolVersion});
        publishClients();
        return;
    }
    if (!locked) countWrongCode(client.address, now);
    qCInfo(logRemote, "Remote pairing refused for %s", qUtf8Printable(printable(device)));
    send(client, server::Denied{std::string(kDeniedReason)});
    // Closed even if a right hello pairs it meanwhile, and even if the server is gone by then.
    QTimer::singleShot(limits_.deniedClose, client.socket, [socket = QPointer<QTcpSocket>(client.socket)] {
        if (socket) socket->disconnectFromHost();
    });
}

void RemoteServer::send(Client& client, const RemoteServerMessage& message) {
    if (const auto bytes = LineFramer::encode(message))
        client.socket->write(bytes->data(), qint64(bytes->size()));
}

void RemoteServer::broadcast(const RemoteServerMessage& message) {
    const auto bytes = LineFramer::encode(message);
    if (!bytes) return;
    for (auto& [socket, client] : clients_)
        if (client->paired) socket->write(bytes->data(), qint64(bytes->size()));
}

void RemoteServer::closePaired() {
    std::vector<QTcpSocket*> paired;
    for (auto& [socket, client] : clients_)
        if (client->paired) paired.push_back(socket);
    for (QTcpSocket* socket : paired)
        remove(socket);
}

void RemoteServer::remove(QTcpSocket* socket) {
    const auto it = clients_.find(socket);
    if (it == clients_.end()) return;
    clients_.erase(it);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    publishClients();
}

void RemoteServer::publishClients() {
    if (!onClientsChanged) return;
    QStringList names;
    for (const auto& [socket, client] : clients_)
        if (client->paired) names << client->name;
    std::sort(names.begin(), names.end());
    onClientsChanged(names);
}

} // namespace fv
