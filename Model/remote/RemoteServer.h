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
#include <deque>
#include <functional>
#include <map>
#include <memory>

class QTcpServer;
class QTcpSocket;
class QTimer;

namespace fv {

// Guards against guessing the four-digit code and against peers that only take up room. Tests shorten
// them.
struct RemoteLimits {
    // Wrong codes from one address before it is locked out, the first lock-out (doubling at each further
    // one) and the longest.
    int wrongCodesPerAddress = 3;
    std::chrono::milliseconds lockout{std::chrono::seconds(60)};
    std::chrono::milliseconds longestLockout{std::chrono::hours(1)};
    // Wrong codes from all addresses together that count within one window; later hellos are refused.
    int wrongCodesPerWindow = 10;
    std::chrono::milliseconds wrongCodeWindow{std::chrono::seconds(60)};
    int maxUnpaired = 8;
    int maxConnections = 32;
    // An unpaired connection is closed this long after it opened.
    std::chrono::milliseconds unpairedTimeout{std::chrono::seconds(20)};
    // Commands of one paired phone per second; more are dropped.
    int commandsPerSecond = 100;
    // A refused hello's connection closes this long after the "denied" line.
    std::chrono::milliseconds deniedClose{500};
};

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

    // The remote is for the local network: loopback, or inside a subnet of one of `interfaces`.
    static bool isLocalPeer(const QHostAddress& peer, const QList<QNetworkAddressEntry>& interfaces);

private:
    struct Client {
        QTcpSocket* socket = nullptr;
        remote::LineFramer framer;
        QString name;
        bool paired = false;
        QString address;
        // The current second of commands and how many arrived in it.
        std::chrono::steady_clock::time_point windowStart;
        int commands = 0;
        bool floodLogged = false;
    };
    struct AddressRecord {
        int wrong = 0;   // wrong codes since the last lock-out
        int strikes = 0; // lock-outs so far
        std::chrono::steady_clock::time_point lockedUntil;
        std::chrono::steady_clock::time_point lastWrong;
    };

    void accept();
    void receive(QTcpSocket* socket);
    void handle(Client& client, remote::RemoteClientMessage message);
    void hello(Client& client, const remote::client::Hello& hello);
    bool withinRate(Client& client);
    void send(Client& client, const remote::RemoteServerMessage& message);
    void remove(QTcpSocket* socket);
    void publishClients();
    bool codeMatches(const std::string& offered) const;
    bool refusedWithoutComparing(const QString& address, std::chrono::steady_clock::time_point now);
    void countWrongCode(const QString& address, std::chrono::steady_clock::time_point now);
    int unpairedCount() const;

    QString macName_;
    std::string code_;
    std::unique_ptr<Advertiser> advertiser_;
    RemoteLimits limits_;
    QTcpServer* listener_ = nullptr;
    bool advertised_ = false;
    std::map<QTcpSocket*, std::unique_ptr<Client>> clients_;
    std::map<QString, AddressRecord> addresses_;
    std::deque<std::chrono::steady_clock::time_point> wrongCodes_;
};

} // namespace fv
