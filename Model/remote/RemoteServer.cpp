/*
 * Takes TCP connections from local peers, pairs them by a code and carries line-framed messages
 * both ways. A socket enters clients_ in accept, its bytes go through receive to handle, and from
 * there either to hello, which pairs or denies, or to onMessage once paired. Outgoing messages
 * pass through write, which counts what waits, while taken counts it down again. Connections leave
 * clients_ through remove or stop, and either frees the Client, so a Client reference must not be
 * used after a call that can reach them or a callback without looking the socket up again.
 */
#include "remote/RemoteServer.h"

#include "core/Log.h"
#include "text/Text.h"

#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace fv {

using namespace remote;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// The most a read takes at once; the socket buffers no more, so a fast peer waits for the next pass.
constexpr qint64 kReadChunk = 65'536;

// A name from the network as one log line: no control characters.
QString printable(const QString& s) {
    // Cut at 200 UTF-16 units, and control characters are replaced, not removed, so a line break
    // in a name can't begin a log line of its own.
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

// The line separator U+2028 and paragraph separator U+2029 are not in the control category, so
// they are named one by one.
bool dropsFromNames(QChar c) {
    return c.category() == QChar::Other_Control || c == QChar(0x2028) || c == QChar(0x2029);
}

} // namespace

RemoteServer::RemoteServer(QString macName, QString code, std::unique_ptr<Advertiser> advertiser,
                           RemoteLimits limits)
    : macName_(std::move(macName)), code_(code.toStdString()), advertiser_(std::move(advertiser)),
      limits_(limits) {}

// The callbacks are cleared first because stop ends in publishClients, which would otherwise call
// out to an owner that may be going away too.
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

// 0 when there is no listener; the port is known only once start has succeeded.
quint16 RemoteServer::port() const {
    return listener_ ? listener_->serverPort() : 0;
}

bool RemoteServer::hasPairedClient() const {
    return std::any_of(clients_.begin(), clients_.end(), [](const auto& c) { return c.second->paired; });
}

qint64 RemoteServer::longestQueue() const {
    qint64 most = 0;
    for (const auto& [socket, client] : clients_)
        most = std::max(most, client->waitingBytes);
    return most;
}

// Trust goes by address, so a second, still unpaired connection from a phone that paired before
// counts among the trusted ones.
int RemoteServer::unpairedCount(bool trustedOnes) const {
    return int(std::count_if(clients_.begin(), clients_.end(), [&](const auto& c) {
        return !c.second->paired && trusted(c.second->address) == trustedOnes;
    }));
}

// Counts the waiting connections per address, then picks from the address with the highest count,
// the lowest `opened` deciding ties. With five from one address and three from another, the oldest
// of the five goes. Null when none waits in that group, which remove takes as nothing to do.
QTcpSocket* RemoteServer::makesRoom(bool trustedOnes) const {
    std::map<QString, int> held;
    for (const auto& [socket, client] : clients_)
        if (!client->paired && trusted(client->address) == trustedOnes) ++held[client->address];
    const Client* chosen = nullptr;
    for (const auto& [socket, client] : clients_) {
        // An address missing from `held` belongs to the other group, trusted or stranger, and is
        // passed over.
        const auto it = held.find(client->address);
        if (client->paired || it == held.end()) continue;
        if (!chosen || it->second > held[chosen->address] ||
            (it->second == held[chosen->address] && client->opened < chosen->opened))
            chosen = client.get();
    }
    return chosen ? chosen->socket : nullptr;
}

void RemoteServer::start() {
    if (listener_) return;
    auto* listener = new QTcpServer(this);
    // The kernel's queue of connections not yet taken; the limits below close the rest at once.
    listener->setMaxPendingConnections(limits_.maxConnections);
    // Port 0 lets the system pick a free one. On failure listener_ stays null, so a later start
    // tries again.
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

    // stop destroys the advertiser, so a start after a stop makes a new one here, also when the
    // first was passed to the constructor.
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
    // Comes last: the port exists only after listen, and the callbacks must be in place before the
    // advertiser can report anything.
    advertiser_->advertise(macName_, listener->serverPort());
}

// Pairing history outlives a stop: known_, addresses_ and wrongCodes_ are left alone, so trust and
// lock-outs still hold after the next start.
void RemoteServer::stop() {
    if (listener_) {
        listener_->close();
        listener_->deleteLater();
        listener_ = nullptr;
        advertiser_.reset();
        if (advertised_) qCInfo(logRemote, "Remote advertisement removed");
        advertised_ = false;
    }
    flushLog(true);
    // The map is moved out and each socket disconnected from this object before abort, so no
    // signal from a closing socket reaches remove while the loop runs. The final publishClients
    // then reports an empty list.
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

QString RemoteServer::deviceName(const std::string& offered) {
    QString name = QString::fromUtf8(offered.data(), qsizetype(offered.size()));
    name.removeIf(dropsFromNames);
    // Enough for the characters kept even when each is a long cluster, cut between two code points.
    constexpr qsizetype kRoom = kMaxDeviceName * 16;
    // kRoom is 64 * 16 = 1024 UTF-16 units. If the last unit kept would be the first half of a
    // surrogate pair, the cut falls at 1023 so that no half pair remains.
    if (name.size() > kRoom) name.truncate(name[kRoom - 1].isHighSurrogate() ? kRoom - 1 : kRoom);
    const text::Chars characters = text::characters(name.toStdString());
    if (characters.size() <= std::size_t(kMaxDeviceName)) return name;
    return QString::fromStdString(text::join(characters, 0, kMaxDeviceName));
}

bool RemoteServer::trusted(const QString& address) const {
    const QHostAddress a(address);
    return a == QHostAddress(QHostAddress::LocalHost) || a == QHostAddress(QHostAddress::LocalHostIPv6) ||
           known_.count(address) > 0;
}

void RemoteServer::accept() {
    // listener_ is read again on each turn because remove and receive can run callbacks, and one
    // of those may have called stop.
    while (QTcpSocket* socket = listener_ ? listener_->nextPendingConnection() : nullptr) {
        const QHostAddress peer = plain(socket->peerAddress());
        QList<QNetworkAddressEntry> interfaces;
        for (const QNetworkInterface& i : QNetworkInterface::allInterfaces())
            if (i.flags() & QNetworkInterface::IsUp) interfaces += i.addressEntries();
        const bool local = isLocalPeer(peer, interfaces);
        const QString address = peer.toString();
        // The total limit comes first and holds for trusted peers too: at maxConnections the new
        // socket is closed and nobody makes room for it.
        if (!local || int(clients_.size()) >= limits_.maxConnections) {
            if (!local)
                logOnce(address, QStringLiteral("Remote connection from %1 refused: not on the local network")
                                     .arg(address));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Strangers waiting to pair never take the places of phones that paired before, and connections
        // that only wait make room for new ones: a phone says hello as soon as it is connected.
        const bool trustedPeer = trusted(address);
        // Strangers and trusted peers are counted apart, so a newcomer can only push out a waiting
        // connection of its own group.
        if (unpairedCount(trustedPeer) >= limits_.maxUnpaired) remove(makesRoom(trustedPeer));
        auto client = std::make_unique<Client>();
        client->socket = socket;
        client->address = address;
        client->opened = ++accepted_;
        socket->setReadBufferSize(kReadChunk);
        clients_[socket] = std::move(client);

        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket](qint64 n) { taken(socket, n); });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { receive(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { remove(socket); });
        connect(socket, &QTcpSocket::errorOccurred, this,
                [this, socket](QAbstractSocket::SocketError) { remove(socket); });
        // A connection that never pairs does not keep its place.
        // (A later connection may have its socket at the same address: the order tells them apart.)
        QTimer::singleShot(limits_.unpairedTimeout, this, [this, socket, opened = accepted_] {
            const auto it = clients_.find(socket);
            if (it != clients_.end() && it->second->opened == opened && !it->second->paired) remove(socket);
        });
        // Bytes that came in before readyRead was connected would not be signalled again, so they
        // are read here.
        if (socket->bytesAvailable() > 0) receive(socket);
    }
}

void RemoteServer::receive(QTcpSocket* socket) {
    const auto it = clients_.find(socket);
    if (it == clients_.end()) return;
    Client& client = *it->second;
    // One chunk at most per pass, so a peer that sends without pause can't hold the main thread.
    const QByteArray bytes = socket->read(kReadChunk);
    if (bytes.isEmpty()) return;
    for (const std::string& line : client.framer.append(std::string_view(bytes.constData(), bytes.size()))) {
        auto decoded = decodeClient(line);
        if (!decoded) continue; // dropped without reply or log
        handle(client, std::move(*decoded.message));
        // The handler may have closed or stopped everything.
        if (!clients_.count(socket)) return;
    }
    // readyRead is not emitted again for bytes already buffered, so the rest gets its own pass
    // from the event loop. By then the socket may have left clients_, which the lookup at the top
    // of receive catches.
    if (socket->bytesAvailable() > 0) QTimer::singleShot(0, this, [this, socket] { receive(socket); });
}

// A window opens with the first message that comes a second or more after the last one opened. At
// the default limit the first 100 messages in it pass and the 101st is dropped, though the
// connection stays open.
bool RemoteServer::withinRate(Client& client) {
    const auto now = Clock::now();
    if (now - client.windowStart >= std::chrono::seconds(1)) {
        client.windowStart = now;
        client.commands = 0;
    }
    if (++client.commands <= limits_.commandsPerSecond) return true;
    logOnce(client.address, QStringLiteral("Remote commands from %1 (%2) dropped: more than %3 a second")
                                .arg(printable(client.name), client.address)
                                .arg(limits_.commandsPerSecond));
    return false;
}

// Before pairing, only hello has an effect and everything else is dropped silently. A paired phone
// may say hello again, and that counts towards its rate as well.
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
    // Starts at 1 when the lengths differ, so the zeros that stand in for missing bytes can't turn
    // a shorter or longer code into a match. An empty code_ matches nothing, not even an empty
    // offer.
    unsigned difference = offered.size() != code_.size();
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char a = i < offered.size() ? offered[i] : 0;
        const unsigned char b = i < code_.size() ? code_[i] : 0;
        difference |= unsigned(a ^ b);
    }
    return difference == 0 && !code_.empty();
}

bool RemoteServer::refusedWithoutComparing(const QString& address, Clock::time_point now) {
    // Times are appended in order, so the expired ones are all at the front.
    while (!wrongCodes_.empty() && now - wrongCodes_.front() >= limits_.wrongCodeWindow)
        wrongCodes_.pop_front();
    // Trusted addresses skip the limit shared by strangers but not their own lock-out, which is
    // checked next.
    if (!trusted(address) && int(wrongCodes_.size()) >= limits_.wrongCodesPerWindow) return true;
    const auto it = addresses_.find(address);
    return it != addresses_.end() && now < it->second.lockedUntil;
}

void RemoteServer::countWrongCode(const QString& address, Clock::time_point now) {
    if (!trusted(address)) wrongCodes_.push_back(now);
    // Forget addresses whose lock-outs are long over.
    for (auto it = addresses_.begin(); it != addresses_.end();) {
        // The address being counted is kept whatever its age, so its strikes still lengthen the
        // lock-out below.
        if (it->first != address && now >= it->second.lockedUntil &&
            now - it->second.lastWrong > limits_.longestLockout)
            it = addresses_.erase(it);
        else
            ++it;
    }
    AddressRecord& record = addresses_[address];
    record.lastWrong = now;
    // With the default of 3, the first two wrong codes only count. The third locks the address out
    // and resets `wrong`, so the next lock-out takes three more.
    if (++record.wrong < limits_.wrongCodesPerAddress) return;
    record.wrong = 0;
    auto lockout = limits_.lockout;
    // By default the lock-outs run 60 s, 120 s, 240 s and so on; the seventh would be 3840 s and
    // is cut to 3600 s. Stopping once the longest is reached also keeps the doubling from
    // overflowing, however many strikes there are.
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
    const QString device = deviceName(hello.device);
    const bool locked = refusedWithoutComparing(client.address, now);
    // Compared even when locked out, only to tell the player that wrong codes arrive; the answer is the
    // same "denied" either way.
    const bool right = codeMatches(hello.code);
    if (!locked && right) {
        // A right code wipes the address's wrong codes and strikes, so a later lock-out starts
        // again from the shortest.
        addresses_.erase(client.address);
        known_.insert(client.address);
        client.paired = true;
        client.name = device;
        qCInfo(logRemote, "Remote paired: %s", qUtf8Printable(printable(device)));
        // Welcome is written before publishClients, so anything the callback broadcasts reaches
        // the phone after it.
        send(client, server::Welcome{macName_.toStdString(), kProtocolVersion});
        publishClients();
        return;
    }
    // Hellos during a lock-out aren't counted, so trying on neither extends it nor adds strikes.
    if (!locked) countWrongCode(client.address, now);
    logOnce(client.address,
            QStringLiteral("Remote pairing refused for %1 (%2)").arg(printable(device), client.address));
    // Copied because onWrongCode may close connections or stop the server, which frees `client`.
    // The lookup after the callback uses only this pointer.
    QTcpSocket* socket = client.socket;
    if (!right && onWrongCode) onWrongCode();
    if (!clients_.count(socket)) return;
    send(client, server::Denied{std::string(kDeniedReason)});
    // Closed even if a right hello pairs it meanwhile, and even if the server is gone by then.
    QTimer::singleShot(limits_.deniedClose, socket, [socket = QPointer<QTcpSocket>(socket)] {
        if (socket) socket->disconnectFromHost();
    });
}

bool RemoteServer::write(Client& client, const std::string& bytes) {
    const qint64 size = qint64(bytes.size());
    client.socket->write(bytes.data(), size);
    client.waiting.push_back(size);
    client.waitingBytes += size;
    // The size was just pushed, so the deque is not empty. A lone message of 1.5 million bytes
    // passes, since 1.5 million less the largest leaves 0; the limit applies to what waits besides
    // it.
    const qint64 largest = *std::max_element(client.waiting.begin(), client.waiting.end());
    if (client.waitingBytes - largest <= limits_.maxQueued) return true;
    logOnce(client.address, QStringLiteral("Remote connection from %1 dropped: %2 bytes wait for it unread")
                                .arg(client.address)
                                .arg(client.waitingBytes));
    return false;
}

void RemoteServer::taken(QTcpSocket* socket, qint64 bytes) {
    const auto it = clients_.find(socket);
    if (it == clients_.end()) return;
    Client& client = *it->second;
    // Written bytes are taken off the oldest message first. With 300 and 500 waiting, a report of
    // 400 removes the first and leaves 400 of the second.
    while (bytes > 0 && !client.waiting.empty()) {
        const qint64 part = std::min(bytes, client.waiting.front());
        client.waiting.front() -= part;
        client.waitingBytes -= part;
        bytes -= part;
        if (client.waiting.front() == 0) client.waiting.pop_front();
    }
}

// May remove the client, so callers must not touch the reference afterwards. A message that can't
// be encoded is skipped.
void RemoteServer::send(Client& client, const RemoteServerMessage& message) {
    if (const auto bytes = LineFramer::encode(message))
        if (!write(client, *bytes)) remove(client.socket);
}

void RemoteServer::broadcast(const RemoteServerMessage& message) {
    const auto bytes = LineFramer::encode(message);
    if (!bytes) return;
    // Connections to drop are collected first, because remove erases from the map this loop walks.
    std::vector<QTcpSocket*> dropped;
    for (auto& [socket, client] : clients_)
        if (client->paired && !write(*client, *bytes)) dropped.push_back(socket);
    for (QTcpSocket* socket : dropped)
        remove(socket);
}

void RemoteServer::logOnce(const QString& address, const QString& line) {
    // The window belongs to the address, not the text: a different refusal from the same address
    // is only counted too.
    const auto [it, fresh] = logged_.try_emplace(address);
    if (!fresh) {
        ++it->second.more;
        return;
    }
    it->second.since = Clock::now();
    qCInfo(logRemote, "%s", qUtf8Printable(line));
    if (!logTimer_) {
        logTimer_ = new QTimer(this);
        connect(logTimer_, &QTimer::timeout, this, [this] { flushLog(false); });
    }
    if (!logTimer_->isActive())
        logTimer_->start(std::max<std::chrono::milliseconds>(limits_.logWindow / 4, 1ms));
}

void RemoteServer::flushLog(bool all) {
    const auto now = Clock::now();
    for (auto it = logged_.begin(); it != logged_.end();) {
        if (!all && now - it->second.since < limits_.logWindow) {
            ++it;
            continue;
        }
        if (it->second.more > 0)
            qCInfo(logRemote, "Remote: %d more refusals from %s in the last %lld s", it->second.more,
                   qUtf8Printable(it->first),
                   static_cast<long long>(
                       std::chrono::duration_cast<std::chrono::seconds>(now - it->second.since).count()));
        // With the record gone, the next refusal from this address is written in full again.
        it = logged_.erase(it);
    }
    if (logged_.empty() && logTimer_) logTimer_->stop();
}

// Collected first because remove changes clients_. Each removal publishes, so the callback sees
// the list shrink phone by phone.
void RemoteServer::closePaired() {
    std::vector<QTcpSocket*> paired;
    for (auto& [socket, client] : clients_)
        if (client->paired) paired.push_back(socket);
    for (QTcpSocket* socket : paired)
        remove(socket);
}

// Does nothing for a socket already gone, so several signals or timers may ask for the same
// removal.
void RemoteServer::remove(QTcpSocket* socket) {
    const auto it = clients_.find(socket);
    if (it == clients_.end()) return;
    clients_.erase(it);
    // Disconnected before abort so that its signals don't come back here, and deleted later
    // because this often runs inside one of the socket's own signals.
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
    // The map is ordered by socket pointer, which says nothing to a user; sorting gives the same
    // list for the same phones.
    std::sort(names.begin(), names.end());
    onClientsChanged(names);
}

} // namespace fv
