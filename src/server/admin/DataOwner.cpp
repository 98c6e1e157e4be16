#include "server/admin/DataOwner.h"

#include <spdlog/spdlog.h>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qp::server::dataOwner {

bool become(const std::string& dataDirectory, std::string& error) {
    struct stat info {};
    if (::geteuid() != 0 || ::stat(dataDirectory.c_str(), &info) != 0 || info.st_uid == 0) {
        return true;
    }
    // Groups first: once the user is switched there is no right left to change them.
    if (::setgroups(0, nullptr) != 0 || ::setgid(info.st_gid) != 0 || ::setuid(info.st_uid) != 0) {
        error = "cannot act as the owner of " + dataDirectory + " (user " + std::to_string(info.st_uid) +
                "): " + std::strerror(errno);
        return false;
    }
    spdlog::debug("acting as user {}, the owner of {}", info.st_uid, dataDirectory);
    return true;
}

} // namespace qp::server::dataOwner
