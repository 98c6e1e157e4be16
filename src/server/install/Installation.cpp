/*
 * Finds the server's folders from where the running executable is, read from the /proc/self/exe
 * link. pictureFolder prefers the share folder of an installation and falls back to a pictures
 * folder beside bin. defaultConfigFile answers only for a bin folder inside a usr folder.
 * Existence checks discard their errors, so a path that cannot be checked counts as missing.
 */
#include "server/install/Installation.h"

#include <filesystem>
#include <system_error>

namespace qp::server::installation {
namespace {

namespace fs = std::filesystem;

constexpr const char* PACKAGE = "qingping-server";

bool isThere(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

} // namespace

std::string executableFolder() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.parent_path().string();
}

std::string pictureFolder() {
    const std::string folder = executableFolder();
    if (folder.empty()) {
        // A relative path, so it is taken from the working directory when the executable's folder
        // is unknown.
        return "pictures";
    }
    const fs::path bin(folder);
    const fs::path installed = bin.parent_path() / "share" / PACKAGE / "pictures";
    if (isThere(installed)) {
        return installed.string();
    }
    return (bin.parent_path() / "pictures").string();
}

std::string defaultConfigFile() {
    const fs::path bin(executableFolder());
    // PREFIX/usr/bin -> PREFIX/etc: /usr/bin gives /etc, and a package unpacked into a folder
    // finds the options file unpacked beside it.
    if (bin.filename() != "bin" || bin.parent_path().filename() != "usr") {
        return {};
    }
    const fs::path file = bin.parent_path().parent_path() / "etc" / PACKAGE / "qingping-server.conf";
    return isThere(file) ? file.string() : std::string();
}

} // namespace qp::server::installation
