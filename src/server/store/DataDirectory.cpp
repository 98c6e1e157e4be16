/*
 * Makes the data directory and the database file private to the server's user before SQLite opens
 * them. prepare() creates whatever is missing with owner-only modes, then tighten() narrows any
 * mode left wider, e.g. by an earlier run.
 */
#include "server/store/DataDirectory.h"

#include <spdlog/spdlog.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace qp::server::dataDirectory {
namespace {

constexpr mode_t DIRECTORY_MODE = 0700;
constexpr mode_t FILE_MODE = 0600;

// Removes group and other access from an existing file or directory of ours.
void tighten(const std::string& path, mode_t wanted, bool isDirectory) {
    struct stat info {};
    // A missing file, such as a -wal not yet made, or one without group or other bits is left
    // alone; a mode such as 0644 goes on to be tightened to 0600.
    if (::stat(path.c_str(), &info) != 0 || (info.st_mode & 077) == 0) {
        return;
    }
    // Another user's file cannot be chmodded, and a sticky directory is shared, so both are only
    // reported.
    if (info.st_uid != ::geteuid() || (isDirectory && (info.st_mode & S_ISVTX))) {
        spdlog::warn("{} is open to other users (mode {:o}) and not ours to change", path, info.st_mode & 0777);
        return;
    }
    if (::chmod(path.c_str(), wanted) == 0) {
        spdlog::info("{}: mode {:o} tightened to {:o}", path, info.st_mode & 0777, wanted);
    } else {
        spdlog::warn("{}: cannot tighten mode {:o}: {}", path, info.st_mode & 0777, std::strerror(errno));
    }
}

} // namespace

bool prepare(const std::string& directory, const std::string& databaseFile, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::exists(directory, ec)) {
        const std::filesystem::path path(directory);
        if (path.has_parent_path() && !path.parent_path().empty()) {
            std::filesystem::create_directories(path.parent_path(), ec);
        }
        // EEXIST is accepted for a directory made between the exists() check and mkdir.
        if (::mkdir(directory.c_str(), DIRECTORY_MODE) != 0 && errno != EEXIST) {
            error = "cannot create the data directory " + directory + ": " + std::strerror(errno);
            return false;
        }
    }
    if (!std::filesystem::is_directory(directory, ec)) {
        error = "the data directory " + directory + " is no directory";
        return false;
    }
    tighten(directory, DIRECTORY_MODE, true);
    // Creating the file here with 0600 before SQLite opens it fixes its mode, which the -wal and
    // -shm files then take.
    const int fd = ::open(databaseFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, FILE_MODE);
    if (fd < 0) {
        error = "cannot create " + databaseFile + ": " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        tighten(databaseFile + suffix, FILE_MODE, false);
    }
    return true;
}

} // namespace qp::server::dataDirectory
