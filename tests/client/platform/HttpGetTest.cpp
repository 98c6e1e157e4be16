#include "FakePeer.h"
#include "LocalHttpServer.h"

#include "platform/HttpGet.h"

#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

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
        s.Get(R"(/sized/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::string(std::stoul(req.matches[1].str()), 'p'), "image/png");
        });
        // No length announced: the body comes in pieces until the limit has passed.
        s.Get(R"(/unannounced/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            const std::size_t total = std::stoul(req.matches[1].str());
            res.set_chunked_content_provider("image/png", [total](std::size_t offset, httplib::DataSink& sink) {
                const std::string piece(std::min<std::size_t>(256, total - offset), 'p');
                if (!sink.write(piece.data(), piece.size())) {
                    return false;
                }
                if (offset + piece.size() >= total) {
                    sink.done();
                }
                return true;
            });
        });
        // Two bytes every tenth of a second, for ever.
        s.Get("/trickle", [this](const httplib::Request&, httplib::Response& res) {
            ++m_trickling;
            res.set_chunked_content_provider("image/png", [](std::size_t, httplib::DataSink& sink) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                return sink.write("pp", 2);
            });
        });
    }};
    std::atomic<int> m_trickling{0};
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

// A picture is at most `maxBytes` whether or not the host says how long it is; a host that sends
// a byte at a time is given up after `maxTime`.
TEST_F(HttpGetTest, DownloadsAreBoundedInSizeAndTime) {
    EXPECT_EQ(qp::HttpGet::fetch(m_server.url("/sized/1000"), 1000).size(), 1000u);
    EXPECT_EQ(qp::HttpGet::fetch(m_server.url("/unannounced/1000"), 1000).size(), 1000u);
    EXPECT_EQ(qp::HttpGet::fetch(m_server.url("/sized/1001"), 1000), "");
    EXPECT_EQ(qp::HttpGet::fetch(m_server.url("/unannounced/5000"), 1000), "");
    EXPECT_EQ(qp::HttpGet::fetch(m_server.url("/trickle"), 1000, std::chrono::milliseconds(500)), "");
}

// The program closing ends a download that would otherwise go on until its time is up.
TEST_F(HttpGetTest, CancelAllEndsDownloadsInProgress) {
    auto download = std::async(std::launch::async, [&] { return qp::HttpGet::fetch(m_server.url("/trickle")); });
    while (m_trickling == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    qp::HttpGet::cancelAll();
    // Well before the download's own 20 s.
    ASSERT_EQ(download.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(download.get(), "");
    EXPECT_EQ(qp::HttpGet::fetch(m_server.url("/sized/10")).size(), 10u); // later ones run as usual
}

} // namespace
