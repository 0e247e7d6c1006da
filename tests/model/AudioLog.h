// The lines one log category says while a test watches, for tests that count what was said ("Audio
// running") rather than wait on a state.
#pragma once

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <string>
#include <vector>

namespace fv::test {

// The lines said in `category` while it lives.
class CategoryLog {
public:
    explicit CategoryLog(const char* category) {
        lines().clear();
        watched() = category;
        previous_ = qInstallMessageHandler(&CategoryLog::handle);
    }
    ~CategoryLog() { qInstallMessageHandler(previous_); }
    CategoryLog(const CategoryLog&) = delete;
    CategoryLog& operator=(const CategoryLog&) = delete;

    int count(const char* part) const {
        return static_cast<int>(std::count_if(lines().begin(), lines().end(), [&](const QString& l) {
            return l.contains(QLatin1String(part));
        }));
    }
    const std::vector<QString>& all() const { return lines(); }

private:
    static std::vector<QString>& lines() {
        static std::vector<QString> all;
        return all;
    }
    static std::string& watched() {
        static std::string category;
        return category;
    }
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message) {
        if (context.category && watched() == context.category) lines().push_back(message);
    }
    QtMessageHandler previous_ = nullptr;
};

// The audio log's lines.
class AudioLog : public CategoryLog {
public:
    AudioLog() : CategoryLog("com.fretvane.Fretvane.audio") {}
};

} // namespace fv::test
