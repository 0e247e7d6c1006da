#include "sheet/GuitarProBranch.h"

#include <array>
#include <system_error>

namespace fv::SheetFile::detail {

bool isGuitarProExtension(std::string_view extension) {
    static constexpr std::array<std::string_view, 5> guitarPro = {"gp", "gpx", "gp5", "gp4", "gp3"};
    for (std::string_view e : guitarPro)
        if (e == extension) return true;
    return false;
}

// No Guitar Pro reader is linked in yet: such files are refused rather than read as text.
ReadResult readGuitarPro(const std::filesystem::path&) {
    return std::make_error_code(std::errc::not_supported);
}

} // namespace fv::SheetFile::detail
