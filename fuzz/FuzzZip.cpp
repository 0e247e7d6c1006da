// ZIP archives: listing, extracting every entry, finding the score document, and unpacking the whole
// archive into a new folder as an update is unpacked: whatever the entries, nothing lands outside that
// folder and no link or special file is made.
#include "FuzzCheck.h"

#include "zip/PackEntries.h"
#include "zip/ZipArchive.h"
#include "zip/ZipExtract.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// One scratch folder for the whole run; each input unpacks into "t" inside it.
const fs::path& scratch() {
    // Initialised on the first call only, so all inputs of one process share the folder and
    // checkUnpacking has to empty "t" itself.
    static const fs::path base = [] {
        std::string pattern = (fs::temp_directory_path() / "fuzz-zip-XXXXXX").string();
        // mkdtemp fills in the X's inside pattern's own buffer and returns a pointer to it, so the
        // path is copied out before pattern goes away.
        const char* made = ::mkdtemp(pattern.data());
        fvfuzz::require(made != nullptr, "a scratch folder");
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(scratch(), ec);
        });
        return fs::path(made);
    }();
    return base;
}

// Checks the plan first, then unpacks for real and walks the disk, so a fault in either step
// shows. An archive without a plan is still handed to extract, which must then refuse it.
void checkUnpacking(const fv::ZipArchive& archive) {
    const auto plan = fv::ZipExtract::plan(archive);
    if (plan)
        for (const auto& item : *plan) {
            fvfuzz::require(item.entry < archive.entries().size(), "a planned entry exists");
            fvfuzz::require(fv::PackEntries::safeParts(item.parts.front()).has_value(), "a safe first part");
            for (const std::string& part : item.parts)
                fvfuzz::require(!part.empty() && part != "." && part != ".." &&
                                    part.find('/') == std::string::npos,
                                "no empty, dot or separated part");
            fvfuzz::require(!archive.entries()[item.entry].isSymlink(), "no link is planned");
        }

    const fs::path target = scratch() / "t";
    std::error_code ec;
    // Leftovers of an earlier input would be counted and checked as this archive's files.
    fs::remove_all(target, ec);
    const bool unpacked = fv::ZipExtract::extract(archive, target.string());
    fvfuzz::require(!unpacked || plan, "only a planned archive unpacks");
    size_t files = 0;
    // The walk starts one level above the target, so that an entry landing beside "t" is seen too.
    for (const auto& e : fs::recursive_directory_iterator(scratch(), ec)) {
        const fs::path relative = e.path().lexically_relative(scratch());
        // Compares the first component: "t/a/b" passes, while "b" or "t2/b" fails.
        fvfuzz::require(relative == "t" || *relative.begin() == "t", "nothing outside the new folder");
        // symlink_status looks at the link itself; following it would let a link to a regular file
        // pass as one.
        const fs::file_status status = e.symlink_status();
        fvfuzz::require(fs::is_regular_file(status) || fs::is_directory(status), "only files and folders");
        if (fs::is_regular_file(status)) {
            ++files;
            struct stat st;
            fvfuzz::require(::lstat(e.path().c_str(), &st) == 0, "a file made can be read");
            // The mask keeps the setuid, setgid and sticky bits, so 04755 does not pass for 0755.
            const unsigned mode = st.st_mode & 07777;
            // A failed extraction may leave a file with another mode; the location, type and count
            // checks still apply to it.
            fvfuzz::require(mode == 0644 || mode == 0755 || !unpacked, "files are 0644 or 0755");
        }
    }
    fvfuzz::require(!plan || files <= plan->size(), "no more files than entries");
    fs::remove_all(target, ec);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto archive = fv::ZipArchive::open(std::span(data, size));
    if (!archive) return 0;
    for (const auto& entry : archive->entries()) {
        const auto contents = archive->contents(entry);
        // An entry that cannot be extracted is an acceptable answer; only contents that are
        // returned must match the declared sizes.
        if (!contents) continue;
        // Method 0 is stored, so the output is as long as the compressed data; method 8 is
        // deflate, where the uncompressed size counts.
        if (entry.method == 0) fvfuzz::require(contents->size() == entry.compressedSize, "stored size");
        if (entry.method == 8) fvfuzz::require(contents->size() == entry.size, "inflated size");
    }
    (void)archive->file("Content/score.gpif");
    checkUnpacking(*archive);
    return 0;
}
