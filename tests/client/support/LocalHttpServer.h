#pragma once

#include <httplib.h>

#include <functional>
#include <string>
#include <thread>

// A small web server on 127.0.0.1 and a free port, serving the routes `setup` installs, for as
// long as the object lives.
class LocalHttpServer {
public:
    explicit LocalHttpServer(const std::function<void(httplib::Server&)>& setup) {
        setup(m_server);
        // Bound and listening from here on: connections wait in the backlog until accepted.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~LocalHttpServer() {
        m_server.stop();
        m_thread.join();
    }

    int port() const { return m_port; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};
