// A small reply's body read into memory as it arrives, the transfer cut off once it passes a bound, so
// that a server that sends without end fills neither memory nor time.
#pragma once

#include <QByteArray>

#include <memory>

class QNetworkReply;

namespace fv {

struct ReplyBody {
    QByteArray bytes;
    bool tooLong = false;

    // Starts collecting `reply`'s body; past `most` bytes the reply is aborted and `tooLong` set.
    static std::shared_ptr<ReplyBody> collect(QNetworkReply* reply, qint64 most);
    // In the reply's finished handler: takes what is left; false when the body was cut off.
    bool finish(QNetworkReply* reply);
};

} // namespace fv
