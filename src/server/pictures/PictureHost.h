#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qp::server {

// Serves the files of one folder over HTTP (GET only) on a port of its own, on its own small
// thread pool: the pictures that the server's image links point at. Read-only, no directory
// listing, nothing outside the folder: a path is served only when each of its segments is a
// plain file or folder name (letters, digits, '-', '_', '.', not starting with '.').
class PictureHost {
public:
    explicit PictureHost(std::filesystem::path folder);
    ~PictureHost();

    PictureHost(const PictureHost&) = delete;
    PictureHost& operator=(const PictureHost&) = delete;

    // Binds `host`:`port` (0 picks a free port) and starts serving. False and `error` set when
    // the port cannot be bound.
    bool start(const std::string& host, uint16_t port, std::string& error);
    void stop();
    uint16_t port() const { return m_port; }

    // The file a (percent-decoded) request path names inside `folder`, or nothing.
    static std::optional<std::filesystem::path> resolve(const std::filesystem::path& folder, std::string_view path);
    // The Content-Type of a file by its extension; empty for files that are not served.
    static std::string contentType(const std::filesystem::path& file);

private:
    struct Http;
    std::filesystem::path m_folder;
    std::unique_ptr<Http> m_http;
    uint16_t m_port = 0;
};

} // namespace qp::server
