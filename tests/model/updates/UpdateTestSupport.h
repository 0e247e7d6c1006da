// What the update tests share: a small web server on 127.0.0.1 (plain or TLS with a certificate made
// for the run), a network manager that trusts chosen certificates, waiting for an answer while the event
// loop turns, and copies of Fretvane made file by file.
#pragma once

#include "updates/AppRelease.h"
#include "updates/ReleaseFiles.h"
#include "zip/ZipWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>

// Qt's network manager speaks HTTP on a thread inside Qt, which is not built with the thread checker:
// under it the checker reports Qt's own hand-overs between that thread and this one, not this code's.
#if defined(__SANITIZE_THREAD__)
#define FV_SKIP_HTTP_UNDER_TSAN() GTEST_SKIP() << "Qt's HTTP thread cannot run under ThreadSanitizer"
#else
#define FV_SKIP_HTTP_UNDER_TSAN() static_cast<void>(0)
#endif

namespace fv::test {

// Turns the event loop until `start`'s answer arrives (at most 30 s).
template <class R>
std::optional<R> answerOf(const std::function<void(std::function<void(const R&)>)>& start) {
    std::optional<R> out;
    start([&out](const R& r) { out.emplace(r); });
    QElapsedTimer clock;
    clock.start();
    while (!out && clock.elapsed() < 30'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return out;
}

inline void spin(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
}

// A self-signed certificate for 127.0.0.1 and its key, made by openssl for this run.
struct Identity {
    QSslCertificate certificate;
    QSslKey key;

    static std::optional<Identity> make(const QString& folder, const QString& name) {
        const QString key = QDir(folder).filePath(name + QStringLiteral(".key"));
        const QString cert = QDir(folder).filePath(name + QStringLiteral(".pem"));
        QProcess openssl;
        openssl.setStandardOutputFile(QProcess::nullDevice());
        openssl.setStandardErrorFile(QProcess::nullDevice());
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                       QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                       QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert, QStringLiteral("-days"),
                       QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                       QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                       QStringLiteral("-batch")});
        if (!openssl.waitForFinished(30'000) || openssl.exitStatus() != QProcess::NormalExit ||
            openssl.exitCode() != 0)
            return std::nullopt;
        QFile k(key), c(cert);
        if (!k.open(QIODevice::ReadOnly) || !c.open(QIODevice::ReadOnly)) return std::nullopt;
        Identity id{QSslCertificate(c.readAll(), QSsl::Pem), QSslKey(k.readAll(), QSsl::Ec, QSsl::Pem)};
        if (id.certificate.isNull() || id.key.isNull()) return std::nullopt;
        return id;
    }
};

// A network manager that trusts `extra` beside the system's authorities, and never uses a proxy.
class TrustingNetwork : public QNetworkAccessManager {
public:
    explicit TrustingNetwork(QList<QSslCertificate> extra = {}) : extra_(std::move(extra)) {
        setProxy(QNetworkProxy::NoProxy);
    }

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override {
        QNetworkRequest r(request);
        QSslConfiguration tls = r.sslConfiguration();
        tls.addCaCertificates(extra_);
        r.setSslConfiguration(tls);
        return QNetworkAccessManager::createRequest(op, r, data);
    }

private:
    QList<QSslCertificate> extra_;
};

// Answers GET requests on 127.0.0.1 with canned responses.
class TestServer {
public:
    struct Response {
        // whole: the body at once; endless: more for as long as it is read; stall: the start of the body,
        // then nothing; trickle: the body one byte every 50 ms.
        enum class Kind { whole, endless, stall, trickle };
        int status = 200;
        QByteArray body;
        Kind kind = Kind::whole;
    };

    explicit TestServer(const std::optional<Identity>& tls = std::nullopt) : tls_(tls.has_value()) {
        if (tls) {
            auto ssl = std::make_unique<QSslServer>();
            QSslConfiguration config = QSslConfiguration::defaultConfiguration();
            config.setLocalCertificate(tls->certificate);
            config.setPrivateKey(tls->key);
            config.setPeerVerifyMode(QSslSocket::VerifyNone);
            ssl->setSslConfiguration(config);
            server_ = std::move(ssl);
        } else {
            server_ = std::make_unique<QTcpServer>();
        }
        QObject::connect(server_.get(), &QTcpServer::pendingConnectionAvailable, server_.get(), [this] {
            while (QTcpSocket* socket = server_->nextPendingConnection())
                accept(socket);
        });
        server_->listen(QHostAddress::LocalHost);
    }

    // `headers`: further header lines, each ending in "\r\n".
    void serve(const QString& path, Response response, QByteArray headers = {}) {
        responses_[path] = std::move(response);
        headers_[path] = std::move(headers);
    }

    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                        .arg(tls_ ? QStringLiteral("https") : QStringLiteral("http"))
                        .arg(server_->serverPort())
                        .arg(path));
    }

    // What the last request to `path` asked, headers in lower case; empty when none came.
    QByteArray lastRequest(const QString& path) const {
        const auto it = requests_.find(path);
        return it == requests_.end() ? QByteArray() : it->second;
    }
    qint64 bytesSent() const { return *sent_; }

private:
    void accept(QTcpSocket* socket) {
        auto request = std::make_shared<QByteArray>();
        auto answered = std::make_shared<bool>(false);
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request, answered] {
            if (*answered) return (void)socket->readAll();
            *request += socket->readAll();
            if (!request->contains("\r\n\r\n")) return;
            const QList<QByteArray> words = request->left(request->indexOf("\r\n")).split(' ');
            const QString path = words.size() > 1 ? QString::fromLatin1(words[1]) : QString();
            requests_[path] = request->toLower();
            *answered = true;
            const auto it = responses_.find(path);
            respond(socket,
                    it == responses_.end() ? Response{404, "no such file", Response::Kind::whole}
                                           : it->second,
                    headers_[path]);
        });
    }

    void respond(QTcpSocket* socket, const Response& r, const QByteArray& headers) {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + " Status\r\n" +
                          "Content-Type: application/octet-stream\r\nConnection: close\r\n";
        if (r.kind == Response::Kind::whole || r.kind == Response::Kind::trickle)
            head += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
        if (r.kind == Response::Kind::stall) head += "Content-Length: 1000000\r\n";
        head += headers;
        socket->write(head + "\r\n");
        switch (r.kind) {
        case Response::Kind::whole:
            socket->write(r.body);
            socket->disconnectFromHost();
            break;
        case Response::Kind::stall:
            socket->write(r.body); // and then nothing more
            break;
        case Response::Kind::trickle: {
            auto* drip = new QTimer(socket);
            auto at = std::make_shared<qsizetype>(0);
            QObject::connect(drip, &QTimer::timeout, socket, [socket, drip, at, body = r.body] {
                if (*at >= body.size()) return drip->stop();
                socket->write(body.mid((*at)++, 1));
            });
            drip->start(50);
            break;
        }
        case Response::Kind::endless: {
            // Another chunk whenever the last one has gone out, for as long as the client reads.
            const QByteArray chunk(1 << 16, 'x');
            auto sent = sent_;
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [socket, chunk, sent] {
                if (socket->bytesToWrite() > 0 || socket->state() != QAbstractSocket::ConnectedState) return;
                *sent += chunk.size();
                socket->write(chunk);
            });
            *sent += chunk.size();
            socket->write(chunk);
            break;
        }
        }
    }

    bool tls_;
    std::unique_ptr<QTcpServer> server_;
    std::map<QString, Response> responses_;
    std::map<QString, QByteArray> headers_;
    std::map<QString, QByteArray> requests_;
    std::shared_ptr<qint64> sent_ = std::make_shared<qint64>(0);
};

// A copy of Fretvane to make, file by file.
struct CopySpec {
    std::optional<QString> id = ReleaseFiles::kAppId;
    std::optional<QString> version = QStringLiteral("1.1");
    std::optional<QString> build = QStringLiteral("58");
    // path -> contents, executable
    std::map<QString, std::pair<QByteArray, bool>> files = {
        {QStringLiteral("bin/fretvane"), {"#!/bin/sh\necho new\n", true}},
        {QStringLiteral("share/fretvane/notes.txt"), {"what is new", false}},
    };
};

inline bool writeFile(const QString& path, const QByteArray& bytes, bool executable = false) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) return false;
    f.close();
    return QFile::setPermissions(
        path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther |
                  (executable ? QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther : QFile::Permissions()));
}

// Writes the copy into `folder` with a release.json that lists its files as they are.
inline bool writeCopy(const QString& folder, const CopySpec& spec) {
    for (const auto& [path, file] : spec.files)
        if (!writeFile(QDir(folder).filePath(path), file.first, file.second)) return false;
    ReleaseManifest manifest{spec.id, spec.version, spec.build, ReleaseFiles::describe(folder)};
    return manifest.files && writeFile(QDir(folder).filePath(ReleaseFiles::kManifest), manifest.toJson());
}

// The entries of an archive holding the tree in `folder` under `top` ("Fretvane/...").
inline std::vector<ZipWriter::UnixEntry> entriesOf(const QString& folder, const QString& top) {
    std::vector<ZipWriter::UnixEntry> out;
    QDir root(folder);
    std::function<void(const QString&)> walk = [&](const QString& relative) {
        const QFileInfoList items =
            QDir(root.filePath(relative))
                .entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
        for (const QFileInfo& item : items) {
            const QString path =
                relative.isEmpty() ? item.fileName() : relative + QLatin1Char('/') + item.fileName();
            if (item.isDir()) {
                walk(path);
                continue;
            }
            QFile f(item.filePath());
            f.open(QIODevice::ReadOnly);
            const QByteArray data = f.readAll();
            out.push_back({(top + QLatin1Char('/') + path).toStdString(),
                           std::vector<uint8_t>(data.begin(), data.end()),
                           item.isExecutable() ? 0100755u : 0100644u});
        }
    };
    walk(QString());
    return out;
}

inline QByteArray bytesOf(const std::optional<std::vector<uint8_t>>& archive) {
    if (!archive) return {};
    return QByteArray(reinterpret_cast<const char*>(archive->data()), qsizetype(archive->size()));
}

inline QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace fv::test
