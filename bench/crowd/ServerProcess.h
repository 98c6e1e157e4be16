#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace qp::bench {

// The real server binary in a child process for the length of a benchmark, with as many
// descriptors as the system lets it have. Its output goes to `logFile`. Stopped with SIGTERM.
class ServerProcess {
public:
    ServerProcess(const std::string& binary, const std::vector<std::string>& arguments, const std::string& logFile);
    ~ServerProcess();

    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Waits until the server accepts connections on `port`; false when it ended or took too long.
    bool waitForPort(unsigned short port, int seconds) const;
    pid_t pid() const { return m_pid; }
    // Stops it and waits for its end; true when it ended by itself within the time.
    bool stop();

    // A local port nobody listens on now.
    static unsigned short freePort();

private:
    pid_t m_pid = -1;
};

} // namespace qp::bench
