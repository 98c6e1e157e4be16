#include "FakePeer.h"
#include "LocalHttpServer.h"

#include "platform/HttpGet.h"

#include <gtest/gtest.h>
#include <mutex>

namespace {

struct SeenRequest {
    std::string version, accept, userAgent, pragma, cacheControl;
};

class HttpGetTest : public ::testing::Test {
protected:
    SeenRequest seen() {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }

    std::mutex m_mutex;
    SeenRequest m_seen;
    LocalHttpServer m_server{[this](httplib::Server& s) {
        s.Get("/picture.png", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(m_mutex);
            m_seen = {req.version, req.get_header_value("Accept"), req.get_header_value("User-Agent"),
                      req.get_header_value("Pragma"), req.get_header_value("Cache-Control")};
            res.set_content(std::string("\x89PNG\r\n\x1A\n\0\0picture", 17), "image/png");
        });
        s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("<html>not found</html>", "text/html");
        });
        s.Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/picture.png"); });
        s.Get("/to-file",
              [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/hostname"); });
    }};
};

TEST_F(HttpGetTest, SendsAPlainHttp10GetWithFixedHeadersAndReturnsTheWholeBody) {
    EXPECT_EQ(qp::HttpGet::fetch(m_server.url("/picture.png")), std::string("\x89PNG\r\n\x1A\n\0\0picture", 17));
    const SeenRequest request = seen();
    EXPECT_EQ(request.version, "HTTP/1.0");
    EXPECT_EQ(request.accept, "*/*");
    EXPECT_EQ(request.userAgent, "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)");
    EXPECT_EQ(request.pragma, "no-cache");
    EXPECT_EQ(request.cacheControl, "no-cache");
}

TEST_F(HttpGetTest, ErrorPagesAndRedirectsGiveTheirBodies) {
    EXPECT_EQ(qp::HttpGet::fetch(m_server.url("/missing")), "<html>not found</html>");
    EXPECT_EQ(qp::HttpGet::fetch(m_server.url("/moved")).substr(0, 4), "\x89PNG");
}

TEST_F(HttpGetTest, FailuresGiveNothing) {
    const std::string refusing = "http://127.0.0.1:" + std::to_string(qp::test::closedPort());
    const std::string failing[] = {
        refusing + "/picture.png",              // nobody listens
        "",                                     // no link
        "http://",                              // cannot be parsed
        "not a link at all",                    // no scheme
        m_server.url("/picture.png").substr(7), // a reachable address, but without its scheme
        "file:///etc/hostname",                 // not a web address
        m_server.url("/to-file"),               // redirected to a local file
        std::string("http://127.0.0.1\0/x", 19),
    };
    for (const std::string& link : failing) {
        SCOPED_TRACE(link);
        EXPECT_EQ(qp::HttpGet::fetch(link), "");
    }
}

} // namespace
