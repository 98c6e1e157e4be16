// The picture host serves one folder, read-only, and nothing outside it however the path is
// written.
#include "TestServer.h"

#include "server/pictures/PictureHost.h"
#include "server/world/WorldLoader.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

using qp::test::TestServer;
using namespace qp::server;
namespace fs = std::filesystem;

namespace {

// status stays 0 when the connect fails or the reply lacks an HTTP/1.x status line, and the tests
// count that as not 200.
struct Response {
    int status = 0;
    std::string body;
};

// One raw HTTP/1.0 request, the target sent exactly as given (no client-side normalising).
Response fetch(uint16_t port, const std::string& method, const std::string& target) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Response response;
    // A failed connect returns the empty Response, with status 0.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return response;
    }
    const std::string request = method + " " + target + " HTTP/1.0\r\nHost: localhost\r\n\r\n";
    (void)!::send(fd, request.data(), request.size(), 0);
    std::string raw;
    char buffer[4096];
    // Reads until the server closes the connection, which is how an HTTP/1.0 reply without
    // keep-alive ends. A recv result of 0 or an error stops the loop.
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
        raw.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // In a line like "HTTP/1.0 200 OK" the three status digits start at offset 9. The size check
    // keeps substr and stoi from running on a truncated line.
    if (raw.rfind("HTTP/1.", 0) == 0 && raw.size() > 12) {
        response.status = std::stoi(raw.substr(9, 3));
    }
    const auto end = raw.find("\r\n\r\n");
    // The body is everything after the first blank line, and it stays empty when no header end is
    // found.
    response.body = end == std::string::npos ? "" : raw.substr(end + 4);
    return response;
}

// Builds a fresh temporary tree in which only public is served. It holds a real picture, a dot
// file, a non-picture and a symlink to secret.png, which lies outside the served folder. The
// destructor removes the whole tree.
class PictureFolder {
public:
    PictureFolder() {
        std::string pattern = (fs::temp_directory_path() / "qp-pictures-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place, which is why it is given the string's writable
        // buffer.
        m_root = ::mkdtemp(pattern.data());
        fs::create_directories(m_root / "public" / "avatars");
        std::ofstream(m_root / "public" / "avatars" / "male.png") << "PNG-male";
        std::ofstream(m_root / "public" / ".hidden.png") << "hidden";
        std::ofstream(m_root / "public" / "notes.txt") << "not a picture";
        std::ofstream(m_root / "secret.png") << "outside";
        // link.png sits inside the served folder but resolves outside it.
        fs::create_symlink(m_root / "secret.png", m_root / "public" / "link.png");
    }
    ~PictureFolder() { fs::remove_all(m_root); }
    fs::path served() const { return m_root / "public"; }

private:
    fs::path m_root;
};

TEST(PictureHost, ServesFilesOfItsFolderAndNothingElse) {
    PictureFolder folder;
    PictureHost host(folder.served());
    std::string error;
    // Port 0 lets the system choose a free port, which is read back through port().
    ASSERT_TRUE(host.start("127.0.0.1", 0, error)) << error;
    const uint16_t port = host.port();

    const Response ok = fetch(port, "GET", "/avatars/male.png");
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body, "PNG-male");
    // An encoded slash inside the folder is still the same file.
    EXPECT_EQ(fetch(port, "GET", "/avatars%2fmale.png").status, 200);

    // Each target names something outside the folder, a hidden or non-picture file, a directory,
    // or a path spelled non-canonically. These spellings include raw or percent-encoded dot
    // segments in either case, double encoding, backslashes, a doubled leading slash, a NUL byte
    // and a leading "./". Every one must answer something other than 200 and never return
    // secret.png's text.
    const char* refused[] = {
        "/../secret.png",
        "/avatars/../../secret.png",
        "/%2e%2e/secret.png",
        "/%2E%2E/secret.png",
        "/avatars/%2e%2e%2f%2e%2e%2fsecret.png",
        "/avatars/..%2f..%2fsecret.png",
        "/%252e%252e/secret.png",
        "/avatars\\..\\..\\secret.png",
        "/avatars%5c..%5c..%5csecret.png",
        "//etc/passwd",
        "/%2fetc%2fpasswd",
        "/link.png",
        "/.hidden.png",
        "/notes.txt",
        "/avatars/male.png%00.txt",
        "/",
        "/avatars/",
        "/avatars",
        "/./avatars/male.png",
    };
    for (const char* target : refused) {
        const Response r = fetch(port, "GET", target);
        EXPECT_NE(r.status, 200) << target;
        // The body check catches a leak even if the file came with a status other than 200.
        EXPECT_EQ(r.body.find("outside"), std::string::npos) << target;
    }
    // Only GET serves files, and the refused PUT must also leave no file behind.
    EXPECT_NE(fetch(port, "POST", "/avatars/male.png").status, 200);
    EXPECT_NE(fetch(port, "PUT", "/avatars/new.png").status, 200);
    EXPECT_FALSE(fs::exists(folder.served() / "avatars" / "new.png"));
    host.stop();
}

// The server runs its own picture host on a port apart from the game port, serving its bundled
// pictures.
TEST(PictureHost, TheServerServesItsDrawnPicturesBesideTheGamePort) {
    TestServer server;
    const uint16_t port = server.server().picturePort();
    ASSERT_NE(port, 0);
    EXPECT_NE(port, server.port());
    for (const char* path : {"/avatars/male.png", "/avatars/female.png", "/bodies/male.png", "/bodies/female.png"}) {
        const Response r = fetch(port, "GET", path);
        EXPECT_EQ(r.status, 200) << path;
        // The first eight bytes must be the PNG file signature.
        EXPECT_EQ(r.body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << path;
    }
    EXPECT_EQ(fetch(port, "GET", "/site/index.html").status, 200);
    // Every place of the built-in world has its drawn picture.
    std::string error;
    // Each place of the built-in world names its picture as a path on the host, and it is fetched
    // exactly as given.
    const auto world = worldLoader::builtIn(error);
    ASSERT_TRUE(world) << error;
    for (const World::Place& place : world->places) {
        const Response r = fetch(port, "GET", place.picture);
        EXPECT_EQ(r.status, 200) << place.picture;
        EXPECT_EQ(r.body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << place.picture;
    }
}

} // namespace
