/*
 * Gathers a network reply's body in a shared buffer that the readyRead handler fills and finish()
 * tops up, until its size passes the bound.
 */
#include "core/ReplyBody.h"

#include <QNetworkReply>

namespace fv {

std::shared_ptr<ReplyBody> ReplyBody::collect(QNetworkReply* reply, qint64 most) {
    auto body = std::make_shared<ReplyBody>();
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body, most] {
        if (body->tooLong) return;
        body->bytes += reply->readAll();
        if (body->bytes.size() > most) {
            // Set before abort(), which emits finished, so that finish() already sees the cut-off.
            body->tooLong = true;
            reply->abort();
        }
    });
    return body;
}

bool ReplyBody::finish(QNetworkReply* reply) {
    if (!tooLong && reply->isOpen()) bytes += reply->readAll();
    return !tooLong;
}

} // namespace fv
