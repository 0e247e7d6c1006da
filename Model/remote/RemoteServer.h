// The phone remote's network end: a TCP listener on a port the system picks, advertised on the local
// network, one line-framed connection per phone, pairing by code, and the model's messages sent to the
// paired phones. It knows nothing of the rig; the model hands it the name and code and takes its
// messages and its list of phones through two callbacks. Everything runs on the main thread.
#pragma once

#include "remote/Advertiser.h"
#include "remote/RemoteProtocol.h"

#include <QHostAddress>
#include <QList>
#include <QNetworkAddressEntry>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

class QTcpServer;
class QTcpSocket;
class QTimer;

namespace fv {

// Guards against guessing the four-digit code and against peers that only take up room or never read.
// None of them may keep the owner's phone out: an address that paired before, and the loopback
// (127.0.0.1, ::1), are "trusted" and pass the guards meant for strangers. Tests shorten them.
struct RemoteLimits {
    // Wrong codes from one address before it is locked out, the first lock-out (doubling at each further
    // one) and the longest. Every address, trusted or not, has its own.
    int wrongCodesPerAddress = 3;
    std::chrono::milliseconds lockout{std::chrono::seconds(60)};
    std::chrono::milliseconds longestLockout{std::chrono::hours(1)};
    // Wrong codes from strangers, all together, that count within one window; later hellos from strangers
    // are refused without looking at the code, so that many addresses cannot share out the guessing.
    int wrongCodesPerWindow = 30;
    std::chrono::milliseconds wrongCodeWindow{std::chrono::seconds(60)};
    // Unpaired connections from strangers; trusted addresses have as many again of their own. A connection
    // beyond them takes the place of the oldest one from the address that holds the most, so that idle
    // connections never keep a phone out.
    int maxUnpaired = 8;
    int maxConnections = 32;
    // An unpaired connection is closed this long after it opened.
    std::chrono::milliseconds unpairedTimeout{std::chrono::seconds(20)};
    // Commands of one paired phone per second; more are dropped.
    int commandsPerSecond = 100;
    // A refused hello's connection closes this long after the "denied" line.
    std::chrono::milliseconds deniedClose{500};
    // What may wait for one connection that doesn't read, the largest message aside (so one long lyric
    // text still reaches a phone that keeps up); past it the connection is dropped and may come again.
    qint64 maxQueued = 1'000'000;
    // Refusals are logged once per address in this window, the rest as a count at its end.
    std::chrono::milliseconds logWindow{std::chrono::seconds(60)};
};

// The longest device name kept, in characters.
inline constexpr int kMaxDeviceName = 64;

class RemoteServer : public QObject {
    Q_OBJECT
public:
    // No advertiser given: Avahi's.
    RemoteServer(QString macName, QString code, std::unique_ptr<Advertiser> advertiser = nullptr,
                 RemoteLimits limits = {});
    ~RemoteServer() override;

    // Every message of a paired phone except hello.
    std::function<void(const remote::RemoteClientMessage&)> onMessage;
    // The paired phones' names, sorted, duplicates kept.
    std::function<void(const QStringList&)> onClientsChanged;
    // A hello with another code than the current one arrived.
    std::function<void()> onWrongCode;

    const QString& macName() const { return macName_; }
    // What the model uses is virtual, so the model's tests can stand in a server of their own.
    // Later hellos are compared with the new code.
    virtual void setCode(const QString& code);

    // Listens and advertises; nothing when already listening.
    virtual void start();
    // Stops listening, closes every connection and reports no phones.
    virtual void stop();
    // Sends one message to every paired phone, encoded once.
    virtual void broadcast(const remote::RemoteServerMessage& message);
    // Closes every paired connection; unpaired ones stay and may pair with the current code.
    virtual void closePaired();
    virtual bool hasPairedClient() const;

    bool listening() const;
    quint16 port() const;
    int connectionCount() const { return int(clients_.size()); }
    // The most bytes written for one connection that it has not yet taken.
    qint64 longestQueue() const;

    // The remote is for the local network: loopback, or inside a subnet of one of `interfaces`.
    static bool isLocalPeer(const QHostAddress& peer, const QList<QNetworkAddressEntry>& interfaces);
    // A device name as a hello brings it: without control characters or line breaks, and at most
    // kMaxDeviceName characters.
    static QString deviceName(const std::string& offered);

private:
    struct Client {
        QTcpSocket* socket = nullptr;
        remote::LineFramer framer;
        QString name;
        bool paired = false;
        QString address;
        std::uint64_t opened = 0; // the order of acceptance
        // The current second of commands and how many arrived in it.
        std::chrono::steady_clock::time_point windowStart;
        int commands = 0;
        // What is written but not yet taken by the system, message by message, oldest first.
        std::deque<qint64> waiting;
        qint64 waitingBytes = 0;
    };
    struct AddressRecord {
        int wrong = 0;   // wrong codes since the last lock-out
        int strikes = 0; // lock-outs so far
        std::chrono::steady_clock::time_point lockedUntil;
        std::chrono::steady_clock::time_point lastWrong;
    };
    // One address's log lines in the current window: the first was written, `more` were not.
    struct LogRecord {
        std::chrono::steady_clock::time_point since;
        int more = 0;
    };

    void accept();
    void receive(QTcpSocket* socket);
    void handle(Client& client, remote::RemoteClientMessage message);
    void hello(Client& client, const remote::client::Hello& hello);
    bool withinRate(Client& client);
    // Writes the bytes for the client; false when that left too much waiting (the caller drops it).
    bool write(Client& client, const std::string& bytes);
    void taken(QTcpSocket* socket, qint64 bytes);
    void send(Client& client, const remote::RemoteServerMessage& message);
    void remove(QTcpSocket* socket);
    void publishClients();
    bool codeMatches(const std::string& offered) const;
    bool trusted(const QString& address) const;
    bool refusedWithoutComparing(const QString& address, std::chrono::steady_clock::time_point now);
    void countWrongCode(const QString& address, std::chrono::steady_clock::time_point now);
    int unpairedCount(bool trustedOnes) const;
    // The unpaired connection that makes room for another one: the oldest of the address that holds the
    // most of them, among trusted addresses or among strangers.
    QTcpSocket* makesRoom(bool trustedOnes) const;
    // Logs `line` unless a line about `address` was logged in this window; those are counted.
    void logOnce(const QString& address, const QString& line);
    void flushLog(bool all);

    QString macName_;
    std::string code_;
    std::unique_ptr<Advertiser> advertiser_;
    RemoteLimits limits_;
    QTcpServer* listener_ = nullptr;
    bool advertised_ = false;
    std::map<QTcpSocket*, std::unique_ptr<Client>> clients_;
    std::uint64_t accepted_ = 0;
    std::map<QString, AddressRecord> addresses_;
    std::deque<std::chrono::steady_clock::time_point> wrongCodes_;
    // Addresses that paired while this server ran.
    std::set<QString> known_;
    std::map<QString, LogRecord> logged_;
    QTimer* logTimer_ = nullptr;
};

} // namespace fv
