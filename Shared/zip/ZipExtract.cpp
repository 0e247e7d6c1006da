/*
 * Unpacks a whole archive into a new folder in two passes. `plan` checks every entry and turns it
 * into an item while nothing is on disk yet; `extract` then creates the target and works through
 * the items in directory order. Each folder is opened relative to its parent's descriptor, so no
 * full path is looked up again once the target is open. A failure in the second pass leaves behind
 * what was already written.
 */
#include "zip/ZipExtract.h"

#include "zip/PackEntries.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fv::ZipExtract {
namespace {

constexpr uint32_t kTypeMask = 0170000;
constexpr uint32_t kRegular = 0100000;
constexpr uint32_t kFolder = 0040000;
constexpr int kUnixMaker = 3;

// Closes a descriptor when it goes out of scope.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    // A copy would close the same descriptor number twice, and by then the number could belong to
    // another file.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// Opens, or first makes, the folder `name` inside `parent`, never through a link.
int enterFolder(int parent, const std::string& name) {
    // An existing name is fine, as entries share folders. If it is a file or a link instead, the
    // open below fails. The caller owns the descriptor returned.
    if (::mkdirat(parent, name.c_str(), 0755) != 0 && errno != EEXIST) return -1;
    return ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool writeAll(int fd, const std::vector<uint8_t>& data) {
    size_t done = 0;
    // A write may accept only some of the bytes: if 4 of 10 go through, the next round starts at
    // byte 4.
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

} // namespace

// One refused entry voids the whole plan.
std::optional<std::vector<Item>> plan(const ZipArchive& archive, const Limits& limits) {
    const std::vector<ZipArchive::Entry>& entries = archive.entries();
    if (entries.size() > limits.maxEntries) return std::nullopt;
    std::vector<Item> out;
    out.reserve(entries.size());
    uint64_t bytes = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const ZipArchive::Entry& e = entries[i];
        if (e.isSymlink()) return std::nullopt;
        Item item;
        item.entry = i;
        std::string_view name = e.name;
        item.folder = !name.empty() && name.back() == '/';
        // `safeParts` would refuse the empty part after a final slash, so "a/b/" is passed as
        // "a/b".
        if (item.folder) name.remove_suffix(1);
        if (e.madeBy >> 8 == kUnixMaker) {
            const uint32_t mode = e.externalAttributes >> 16;
            const uint32_t type = mode & kTypeMask;
            // Some archivers leave the type out; what isn't a file or a folder is never made.
            if (type == kFolder)
                item.folder = true;
            else if (type != kRegular && type != 0)
                return std::nullopt;
            item.executable = !item.folder && (mode & 0111) != 0;
        }
        auto parts = PackEntries::safeParts(name);
        if (!parts) return std::nullopt;
        item.parts = std::move(*parts);
        // The 64-bit sum of 32-bit sizes can't overflow here; a total exactly at the limit passes.
        bytes += e.size;
        if (bytes > limits.maxBytes) return std::nullopt;
        out.push_back(std::move(item));
    }
    return out;
}

bool extract(const ZipArchive& archive, const std::string& target, const Limits& limits) {
    const std::optional<std::vector<Item>> items = plan(archive, limits);
    if (!items) return false;
    // An existing target is a failure, so extraction starts in an empty folder.
    if (::mkdir(target.c_str(), 0755) != 0) return false;
    const Fd root(::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (root.fd < 0) return false;

    for (const Item& item : *items) {
        // "a/b/c.txt" has three parts but two folders to enter.
        const size_t folders = item.folder ? item.parts.size() : item.parts.size() - 1;
        int at = root.fd;
        std::optional<Fd> held;
        for (size_t k = 0; k < folders; ++k) {
            const int next = enterFolder(at, item.parts[k]);
            if (next < 0) return false;
            // Replacing `held` closes the previous folder, which is no longer needed once `next`
            // is open. The root stays with its own owner.
            held.emplace(next);
            at = next;
        }
        if (item.folder) continue;

        const ZipArchive::Entry& e = archive.entries()[item.entry];
        auto data = archive.contents(e);
        // An entry holding more or less than it declares is not taken at its word.
        if (!data || data.value().size() != e.size) return false;
        // O_EXCL makes a second entry with the same path fail the extraction instead of
        // overwriting the first.
        const Fd file(::openat(at, item.parts.back().c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (file.fd < 0 || !writeAll(file.fd, data.value())) return false;
        // Set after writing, and through fchmod, so the final mode isn't narrowed by the umask.
        if (::fchmod(file.fd, item.executable ? 0755 : 0644) != 0) return false;
    }
    return true;
}

} // namespace fv::ZipExtract
