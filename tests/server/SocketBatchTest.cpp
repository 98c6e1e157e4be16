#include "server/network/SocketBatch.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

struct Pair {
    int fds[2] = {-1, -1};
    Pair() {
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
        ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
    }
    Pair(const Pair&) = delete;
    Pair& operator=(const Pair&) = delete;
    ~Pair() {
        for (int fd : fds) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    std::string readAll() {
        std::string all;
        char buffer[65536];
        ssize_t got;
        while ((got = ::recv(fds[1], buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
            all.append(buffer, static_cast<std::size_t>(got));
        }
        return all;
    }
};

struct Message {
    std::vector<iovec> pieces;
    msghdr header{};
    explicit Message(std::vector<std::string>& parts) {
        for (std::string& part : parts) {
            pieces.push_back({part.data(), part.size()});
        }
        header.msg_iov = pieces.data();
        header.msg_iovlen = pieces.size();
    }
};

} // namespace

// One run to sockets in every state: each call's result is its own and in the order added, a
// full socket answers -EAGAIN at once (no wait), a socket takes what fits and says how much, a
// closed peer or a bad descriptor fails only its own write; reads alike. More calls than the
// ring holds go in rounds. The same with and without the kernel's batching (without it where
// the kernel refuses io_uring: then both go one by one).
TEST(SocketBatch, EachCallGetsItsOwnResultAndNoneWaits) {
    using Call = qp::server::SocketBatch::Call;
    for (const bool wanted : {true, false}) {
        SCOPED_TRACE(wanted ? "batched" : "one by one");
        qp::server::SocketBatch batch(wanted, 4);
        Pair open, full, partly, closed, empty, ended;
        ::close(closed.fds[1]);
        closed.fds[1] = -1;
        ::close(ended.fds[0]);
        ended.fds[0] = -1;
        // Fill one socket to the brim; the next leaves room for as much as it held.
        const std::string block(4096, 'f');
        while (::send(full.fds[0], block.data(), block.size(), MSG_DONTWAIT) > 0) {
        }
        while (::send(partly.fds[0], block.data(), block.size(), MSG_DONTWAIT) > 0) {
        }
        const std::size_t room = partly.readAll().size();
        ASSERT_GT(room, 0u);

        std::vector<std::string> hello{"hel", "lo"};
        std::vector<std::string> big{std::string(room, 'a'), std::string(room, 'b')};
        std::vector<std::string> note{"note"};
        Message toOpen(hello), toPartly(big), toFull(note), toClosed(note), toNowhere(note);
        batch.add(open.fds[0], &toOpen.header);
        batch.add(partly.fds[0], &toPartly.header);
        batch.add(full.fds[0], &toFull.header, Call::Send);
        batch.add(closed.fds[0], &toClosed.header);
        batch.add(-1, &toNowhere.header);
        EXPECT_EQ(batch.size(), 5u);
        const std::vector<ssize_t> sent = batch.run();
        EXPECT_EQ(batch.size(), 0u);
        EXPECT_EQ(sent, (std::vector<ssize_t>{5, sent[1], -EAGAIN, -EPIPE, -EBADF}));
        EXPECT_GT(sent[1], 0);
        EXPECT_LT(sent[1], static_cast<ssize_t>(2 * room));
        EXPECT_EQ(partly.readAll().size(), static_cast<std::size_t>(sent[1]));

        std::vector<std::string> into{std::string(3, '.'), std::string(16, '.')};
        std::vector<std::string> spare{std::string(16, '.')};
        Message fromOpen(into), fromEmpty(spare), fromEnded(spare);
        batch.add(open.fds[1], &fromOpen.header, Call::Receive);
        batch.add(empty.fds[1], &fromEmpty.header, Call::Receive);
        batch.add(ended.fds[1], &fromEnded.header, Call::Receive);
        EXPECT_EQ(batch.run(), (std::vector<ssize_t>{5, -EAGAIN, 0}));
        EXPECT_EQ(into[0] + into[1].substr(0, 2), "hello");

        EXPECT_EQ(batch.batched(), wanted && batch.whyNot().empty());
        if (!wanted) {
            EXPECT_EQ(batch.whyNot(), "turned off");
        }
    }
}
