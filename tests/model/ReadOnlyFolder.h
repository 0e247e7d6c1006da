// A folder the code under test may not write into, for as long as the object lives.
#pragma once

#include <QFile>
#include <QString>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fixtures {

// A folder nobody may write into. Root ignores permission bits, so while one is in use this thread's
// file accesses run as an ordinary user (the filesystem uid is per thread).
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& path) : path_(path) {
        ::chmod(QFile::encodeName(path).constData(), 0555);
        if (::geteuid() == 0) {
            ::setfsuid(65534);
            asOrdinaryUser_ = true;
        }
    }
    ~ReadOnlyFolder() { release(); }
    void release() {
        if (asOrdinaryUser_) ::setfsuid(0);
        asOrdinaryUser_ = false;
        ::chmod(QFile::encodeName(path_).constData(), 0755);
    }

private:
    QString path_;
    bool asOrdinaryUser_ = false;
};

} // namespace fixtures
