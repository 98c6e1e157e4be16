/*
 * Serves the files of one folder over HTTP with cpp-httplib, listening on a thread of its own.
 * start configures the server, binds it, and only then starts the listening thread. Every GET goes
 * through resolve and contentType, and every refusal answers the same 404. stop waits until that
 * thread is listening or has ended, then stops the server, joins the thread and drops both. The
 * destructor calls stop.
 */
#include "server/pictures/PictureHost.h"

#include <httplib.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

namespace qp::server {
namespace {

constexpr std::size_t MAX_PATH_BYTES = 512;
// 8 << 20 bytes is 8 MiB (8388608). A larger file answers 404 before it is read, because the
// handler reads a served file whole into memory.
constexpr std::uintmax_t MAX_FILE_BYTES = 8u << 20;

// True for "b.png" or "a-1_x". False for "", "..", ".git", "a b", and any byte outside ASCII
// letters, digits, '-', '_' and '.'.
bool plainName(std::string_view segment) {
    if (segment.empty() || segment.front() == '.') {
        return false;
    }
    for (const char c : segment) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_' || c == '.';
        if (!ok) {
            return false;
        }
    }
    return true;
}

} // namespace

// The server and its thread live and die together in m_http. The serving thread sets finished once
// listen_after_bind returns, so stop can tell a thread that has not listened yet from one that has
// already given up.
struct PictureHost::Http {
    httplib::Server server;
    std::thread thread;
    std::atomic<bool> finished{false};
};

PictureHost::PictureHost(std::filesystem::path folder) : m_folder(std::move(folder)) {}

PictureHost::~PictureHost() {
    stop();
}

std::optional<std::filesystem::path> PictureHost::resolve(const std::filesystem::path& folder, std::string_view path) {
    if (path.empty() || path.front() != '/' || path.size() > MAX_PATH_BYTES) {
        return std::nullopt;
    }
    std::filesystem::path file = folder;
    std::size_t start = 1;
    // Splits the path after the leading '/': "/a/b.png" gives "a", then "b.png", which is
    // folder/a/b.png. Both "/" and "/a/" end with an empty segment and are refused.
    while (start <= path.size()) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        const std::string_view segment = path.substr(start, slash - start);
        if (!plainName(segment)) {
            return std::nullopt; // also "", ".", "..", hidden files, '\\', '%', NUL
        }
        file /= std::string(segment);
        start = slash + 1;
    }
    // A link inside the folder must not lead out of it either.
    std::error_code ec;
    const auto root = std::filesystem::canonical(folder, ec);
    if (ec) {
        return std::nullopt;
    }
    // canonical fails for a file that does not exist, and a folder is not a regular file, so both
    // are refused here.
    const auto target = std::filesystem::canonical(file, ec);
    if (ec || !std::filesystem::is_regular_file(target, ec)) {
        return std::nullopt;
    }
    // The comparison is by whole components, so a target in "/srv/pics2" is not inside a root of
    // "/srv/pics". A file inside the folder whose extension has no Content-Type is refused too.
    const auto [rootEnd, unused] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
    if (rootEnd != root.end() || contentType(target).empty()) {
        return std::nullopt;
    }
    return target;
}

std::string PictureHost::contentType(const std::filesystem::path& file) {
    // The comparison is case-sensitive: "a.PNG" gets no type, so it is never served.
    const std::string ext = file.extension().string();
    if (ext == ".png")
        return "image/png";
    if (ext == ".jpg" || ext == ".jpeg")
        return "image/jpeg";
    if (ext == ".gif")
        return "image/gif";
    if (ext == ".bmp")
        return "image/bmp";
    if (ext == ".html")
        return "text/html; charset=utf-8";
    return {};
}

bool PictureHost::start(const std::string& host, uint16_t port, std::string& error) {
    m_http = std::make_unique<Http>();
    httplib::Server& server = m_http->server;
    // Each server gets a pool of two threads, so at most two requests are handled at once.
    server.new_task_queue = [] { return new httplib::ThreadPool(2); };
    server.set_read_timeout(5, 0);
    server.set_write_timeout(5, 0);
    server.set_keep_alive_max_count(20);
    server.set_payload_max_length(4096);
    // Read-only: anything but GET and HEAD is refused before a body would be read.
    server.set_pre_routing_handler([](const httplib::Request& request, httplib::Response& response) {
        if (request.method == "GET" || request.method == "HEAD") {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        response.status = 405;
        response.set_header("Allow", "GET, HEAD");
        return httplib::Server::HandlerResponse::Handled;
    });
    server.Get(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
        const auto file = resolve(m_folder, request.path);
        std::error_code ec;
        if (!file || std::filesystem::file_size(*file, ec) > MAX_FILE_BYTES || ec) {
            response.status = 404;
            response.set_content("not found\n", "text/plain");
            return;
        }
        std::ifstream in(*file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        response.set_header("X-Content-Type-Options", "nosniff");
        response.set_header("Cache-Control", "public, max-age=300");
        response.set_content(std::move(bytes), contentType(*file));
    });
    // bind_to_any_port returns the chosen port, or a negative number on failure. In both branches,
    // m_port left at 0 marks the failure.
    if (port == 0) {
        const int bound = server.bind_to_any_port(host);
        m_port = bound > 0 ? static_cast<uint16_t>(bound) : 0;
    } else if (server.bind_to_port(host, port)) {
        m_port = port;
    }
    if (m_port == 0) {
        error = "cannot serve pictures on " + host + ":" + std::to_string(port);
        m_http.reset();
        return false;
    }
    // The thread holds the Http, not this. stop joins the thread before m_http is reset, so the
    // pointer stays valid for as long as the thread runs.
    m_http->thread = std::thread([http = m_http.get()] {
        http->server.listen_after_bind();
        http->finished = true;
    });
    spdlog::info("pictures: serving {} on {}:{}", m_folder.string(), host, m_port);
    return true;
}

void PictureHost::stop() {
    if (!m_http) {
        return;
    }
    // A stop before the serving thread has started listening would be missed: wait for it.
    while (!m_http->server.is_running() && !m_http->finished) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    m_http->server.stop();
    if (m_http->thread.joinable()) {
        m_http->thread.join();
    }
    m_http.reset();
}

} // namespace qp::server
