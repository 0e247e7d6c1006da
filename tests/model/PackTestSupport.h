// Pack fixtures made by the tests: folders of files and ZIP archives written entry by entry, including
// the kinds of entries a hostile archive holds (lying sizes, links, any name at all).
#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace fv::test {

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

inline QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file and folder below `root`, relative, sorted; links are listed, not followed.
inline QStringList tree(const QString& root) {
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

// One entry as it will stand in the archive.
struct RawEntry {
    std::string name;
    QByteArray data;           // as stored (already deflated for method 8)
    int method = 0;            // 0 stored, 8 deflate
    int64_t declaredSize = -1; // the uncompressed size the directory claims; -1: the data's length
    uint32_t externalAttributes = 0;
    uint16_t madeBy = 20;
};

inline RawEntry stored(std::string name, QByteArray data) {
    return {std::move(name), std::move(data)};
}

inline RawEntry link(std::string name, QByteArray target) {
    RawEntry e{std::move(name), std::move(target)};
    e.madeBy = 0x031E;                     // Unix
    e.externalAttributes = 0120777u << 16; // a symbolic link
    return e;
}

inline QByteArray rawDeflate(const QByteArray& plain) {
    z_stream zs{};
    deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&zs, uLong(plain.size()))), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    zs.avail_in = uInt(plain.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(int(zs.total_out));
    deflateEnd(&zs);
    return out;
}

inline QByteArray zipOf(const std::vector<RawEntry>& entries) {
    QByteArray out, central;
    auto u16 = [](QByteArray& b, uint32_t v) {
        b.append(char(v & 0xFF));
        b.append(char(v >> 8 & 0xFF));
    };
    auto u32 = [&](QByteArray& b, uint32_t v) {
        u16(b, v & 0xFFFF);
        u16(b, v >> 16);
    };
    for (const RawEntry& e : entries) {
        const uint32_t offset = uint32_t(out.size());
        const uint32_t size = e.declaredSize >= 0 ? uint32_t(e.declaredSize) : uint32_t(e.data.size());
        u32(out, 0x04034B50);
        u16(out, 20);
        u16(out, 0);
        u16(out, uint32_t(e.method));
        u32(out, 0);
        u32(out, 0);
        u32(out, uint32_t(e.data.size()));
        u32(out, size);
        u16(out, uint32_t(e.name.size()));
        u16(out, 0);
        out.append(e.name.data(), qsizetype(e.name.size()));
        out.append(e.data);

        u32(central, 0x02014B50);
        u16(central, e.madeBy);
        u16(central, 20);
        u16(central, 0);
        u16(central, uint32_t(e.method));
        u32(central, 0);
        u32(central, 0);
        u32(central, uint32_t(e.data.size()));
        u32(central, size);
        u16(central, uint32_t(e.name.size()));
        u32(central, 0); // extra and comment lengths
        u32(central, 0); // disk and internal attributes
        u32(central, e.externalAttributes);
        u32(central, offset);
        central.append(e.name.data(), qsizetype(e.name.size()));
    }
    const uint32_t directory = uint32_t(out.size());
    out.append(central);
    u32(out, 0x06054B50);
    u32(out, 0);
    u16(out, uint32_t(entries.size()));
    u16(out, uint32_t(entries.size()));
    u32(out, uint32_t(central.size()));
    u32(out, directory);
    u16(out, 0);
    return out;
}

} // namespace fv::test
