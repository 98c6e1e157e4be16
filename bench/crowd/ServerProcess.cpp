/*
 * Starts a server binary as a child process, waits until it accepts connections on a loopback
 * port, and ends it again. The constructor forks. The child raises its open-file limit, sends
 * stdout and stderr to the log file and execs the binary. The parent keeps only the pid.
 * waitForPort polls by connecting, stop sends SIGTERM and then SIGKILL, and the destructor calls
 * stop.
 */
#include "ServerProcess.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace qp::bench {

ServerProcess::ServerProcess(const std::string& binary, const std::vector<std::string>& arguments,
                             const std::string& logFile) {
    m_pid = ::fork();
    // The parent returns here, as does a failed fork, which leaves -1. Only the child runs the
    // rest.
    if (m_pid != 0) {
        return;
    }
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        // The soft limit is raised to the hard one so the server can hold as many sockets as
        // allowed.
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (log >= 0) {
        ::dup2(log, STDOUT_FILENO);
        ::dup2(log, STDERR_FILENO);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    ::execv(binary.c_str(), argv.data());
    // This is reached only if execv fails. _Exit leaves without running exit handlers or
    // destructors copied from the parent.
    std::_Exit(127);
}

ServerProcess::~ServerProcess() {
    stop();
}

bool ServerProcess::waitForPort(unsigned short port, int seconds) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (m_pid > 0 && std::chrono::steady_clock::now() < end) {
        // The child has already exited, and is reaped here, so the port will never open.
        if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            return false;
        }
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        if (up) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

bool ServerProcess::stop() {
    if (m_pid <= 0) {
        return false;
    }
    ::kill(m_pid, SIGTERM);
    bool ended = false;
    // Up to 300 checks 50 ms apart, about 15 s, before the child is killed outright.
    for (int i = 0; i < 300 && !ended; ++i) {
        ended = ::waitpid(m_pid, nullptr, WNOHANG) == m_pid;
        if (!ended) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    if (!ended) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    // With -1, any later stop, including the destructor's, returns false without sending a signal.
    m_pid = -1;
    return ended;
}

unsigned short ServerProcess::freePort() {
    // Binding to port 0 lets the kernel choose a free loopback port, which getsockname reads back
    // before the socket is closed.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

} // namespace qp::bench
