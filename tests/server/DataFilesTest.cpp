// The server's files are private: the data directory 0700, the database and its -wal and -shm
// 0600, also when an earlier run left them open to others.
#include "server/store/Stores.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
}

TEST(DataFiles, DirectoryAndDatabaseFilesArePrivate) {
    std::string pattern = (fs::temp_directory_path() / "qp-files-XXXXXX").string();
    const fs::path base = ::mkdtemp(pattern.data());
    const mode_t savedMask = ::umask(022); // what most shells give
    for (const bool leftByAnEarlierRun : {false, true}) {
        const fs::path dir = base / (leftByAnEarlierRun ? "old" : "new") / "data";
        if (leftByAnEarlierRun) {
            std::string error;
            ASSERT_TRUE(qp::server::Stores::open(dir.string(), error)) << error;
            fs::permissions(dir, fs::perms(0755));
            fs::permissions(dir / "world.db", fs::perms(0644));
        }
        std::string error;
        auto stores = qp::server::Stores::open(dir.string(), error);
        ASSERT_TRUE(stores) << error;
        // The write-ahead log and its index exist while the database is open.
        EXPECT_EQ(modeOf(dir), 0700u) << leftByAnEarlierRun;
        for (const char* name : {"world.db", "world.db-wal", "world.db-shm"}) {
            EXPECT_EQ(modeOf(dir / name), 0600u) << name << " " << leftByAnEarlierRun;
        }
    }
    ::umask(savedMask);
    fs::remove_all(base);
}

} // namespace
