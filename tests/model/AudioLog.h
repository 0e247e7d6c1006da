// The audio log's lines, for tests that count starts ("Audio running") rather than wait on a state.
#pragma once

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <string>
#include <vector>

namespace fv::test {

// The audio log lines said while it lives.
class AudioLog {
public:
    AudioLog() {
        lines().clear();
        previous_ = qInstallMessageHandler(&AudioLog::handle);
    }
    ~AudioLog() { qInstallMessageHandler(previous_); }
    AudioLog(const AudioLog&) = delete;
    AudioLog& operator=(const AudioLog&) = delete;

    int count(const char* part) const {
        return static_cast<int>(std::count_if(lines().begin(), lines().end(), [&](const QString& l) {
            return l.contains(QLatin1String(part));
        }));
    }

private:
    static std::vector<QString>& lines() {
        static std::vector<QString> all;
        return all;
    }
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message) {
        if (context.category && std::string(context.category) == "com.fretvane.Fretvane.audio")
            lines().push_back(message);
    }
    QtMessageHandler previous_ = nullptr;
};

} // namespace fv::test
