/*
 * Runs many bot connections on one single-threaded io_context. Each connection connects, takes a
 * ticket from control "00", logs in with "02" and then repeats one request each time the previous
 * reply arrives. The connections share one Shared record to report logins and failures and to
 * count replies. run drives a single steady_timer through a set-up limit, then rounds of warm-up,
 * measured period and a short pause. It returns the reply rate of each measured period. Every
 * handler runs on the thread that calls io.run.
 */
#include "bot/KeepAliveLoad.h"

#include "net/Asio.h"
#include "net/FrameAssembler.h"
#include "net/Framing.h"
#include "protocol/Envelope.h"
#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "text/Number.h"

#include <array>
#include <functional>
#include <memory>
#include <utility>

namespace qp::bot {
namespace {

class LoadConnection;

// Holds the state that run and every connection share by reference. ready + failed reaching the
// account count, with failed counted only for failures before login, is what fires onAllReady.
struct Shared {
    const KeepAliveLoad::Options& options;
    int ready = 0;
    int failed = 0;
    bool measuring = false;
    bool paused = false;
    bool stopping = false;
    long replies = 0;
    std::function<void()> onAllReady;
    // Raw pointers are used here; run's connections vector keeps each connection alive until
    // io.run returns.
    std::vector<LoadConnection*> idle; // logged in, waiting for the pause to end
};

// One connection's life: DF0003 "00" -> ticket -> "02" login -> "08" forever.
class LoadConnection : public std::enable_shared_from_this<LoadConnection> {
public:
    LoadConnection(asio::io_context& io, Shared& shared, std::pair<ByteSet, ByteSet> account)
        : m_socket(io), m_shared(shared), m_account(std::move(account)) {}

    void start(const asio::ip::tcp::endpoint& endpoint) {
        // The handler holds a shared_ptr so the connection outlives the pending connect; writes
        // and reads do the same.
        m_socket.async_connect(endpoint, [self = shared_from_this()](const std::error_code& error) {
            if (error) {
                return self->fail();
            }
            self->m_socket.set_option(asio::ip::tcp::no_delay(true));
            // The session opens with control "00" carrying "&", sent without a trailer because no
            // ticket exists yet.
            self->send(envelope::CLASS_CONTROL, "00", "&");
            self->read();
        });
    }

    void close() {
        std::error_code ignored;
        m_socket.close(ignored);
    }

    void repeat() {
        const auto& options = m_shared.options;
        // With no data function set, the data is the player id itself; m_sent counts this
        // connection's requests from 0.
        send(envelope::CLASS_REQUEST, options.code, options.data ? options.data(m_id, m_sent++) : m_id);
    }

private:
    void send(ByteView cls, ByteView code, ByteView data) {
        std::optional<ByteSet> trailer;
        // Every non-control message carries a trailer built from the ticket and a counter that is
        // incremented first, so the first request uses 1.
        if (cls != envelope::CLASS_CONTROL) {
            trailer = envelope::trailer(m_ticket, ++m_counter);
        }
        const ByteSet body = envelope::seal(envelope::buildPlain(cls, code, data, trailer), m_shared.options.sealLevel);
        // The frame is kept in m_out because the asynchronous write reads from it after send
        // returns.
        m_out = framing::frameBody(m_numbers.next(), body);
        asio::async_write(m_socket, asio::buffer(m_out), [self = shared_from_this()](const std::error_code& e, auto) {
            if (e) {
                self->fail();
            }
        });
    }

    void read() {
        m_socket.async_read_some(asio::buffer(m_buffer),
                                 [self = shared_from_this()](const std::error_code& error, std::size_t n) {
                                     if (error) {
                                         return self->fail();
                                     }
                                     for (auto& event : self->m_assembler.feed(ByteView(self->m_buffer.data(), n))) {
                                         // Any assembler event other than a whole message fails
                                         // the connection; bodies that do not parse as replies are
                                         // skipped.
                                         if (event.type != framing::AssemblerEvent::Type::Message) {
                                             return self->fail();
                                         }
                                         if (auto message = envelope::parseReply(envelope::unseal(event.body))) {
                                             self->onMessage(*message);
                                         }
                                     }
                                     // Reading stops after a failure or once stopAll began, which
                                     // lets io.run run out of work and return.
                                     if (!self->m_failed && !self->m_shared.stopping) {
                                         self->read();
                                     }
                                 });
    }

    void onMessage(const envelope::Message& message) {
        // Only the first control "00" sets the ticket; a later one falls through.
        if (message.cls == envelope::CLASS_CONTROL && message.code == "00" && m_ticket.empty()) {
            m_ticket = message.data;
            FieldList login(separators::IMAGE_FIELD_SEPARATOR);
            login.add(m_account.first);
            login.add(m_account.second);
            send(envelope::CLASS_REQUEST, "02", login.build());
        } else if (message.cls == envelope::CLASS_REQUEST && message.code == "02") {
            // A login reply of 0 or less is a refusal; a positive number, reformatted as decimal,
            // becomes the id sent in later requests.
            if (toInt64(message.data) <= 0) {
                return fail();
            }
            m_id = decimal(toInt64(message.data));
            // The last connection to finish setting up, by login or by failure, starts the
            // measuring.
            if (++m_shared.ready + m_shared.failed == static_cast<int>(m_shared.options.accounts.size())) {
                m_shared.onAllReady();
            }
            repeat();
        } else if (message.cls == envelope::CLASS_REQUEST && message.code == m_shared.options.code) {
            // A reply of "0" or a negative value fails the connection just like a broken socket.
            if (message.data == "0" || message.data.starts_with('-')) {
                return fail();
            }
            if (m_shared.measuring) {
                ++m_shared.replies;
            }
            // While paused, the connection parks itself in idle instead of sending, so nothing is
            // in flight while betweenRounds runs.
            if (m_shared.paused) {
                m_shared.idle.push_back(this);
            } else if (!m_shared.stopping) {
                repeat();
            }
        }
    }

    void fail() {
        // fail counts once per connection and does nothing after stopAll, so the aborted
        // operations that closing causes are not counted.
        if (m_failed || m_shared.stopping) {
            return;
        }
        m_failed = true;
        close();
        // A failure before login counts toward the set-up total and may fire onAllReady; a failure
        // after login only adds to failed.
        if (m_id.empty() && ++m_shared.failed + m_shared.ready == static_cast<int>(m_shared.options.accounts.size())) {
            m_shared.onAllReady();
        } else if (!m_id.empty()) {
            ++m_shared.failed;
        }
    }

    asio::ip::tcp::socket m_socket;
    Shared& m_shared;
    std::pair<ByteSet, ByteSet> m_account;
    framing::MessageNumbers m_numbers;
    framing::FrameAssembler m_assembler;
    std::array<char, 16384> m_buffer{};
    ByteSet m_out;
    ByteSet m_ticket;
    ByteSet m_id;
    int64_t m_counter = 0;
    int64_t m_sent = 0;
    bool m_failed = false;
};

} // namespace

KeepAliveLoad::Result KeepAliveLoad::run(const Options& options) {
    Result result;
    asio::io_context io(1);
    std::error_code ec;
    const auto address = asio::ip::make_address(options.host, ec);
    if (ec || options.accounts.empty()) {
        result.error = ec ? "not an IP address: " + options.host : "no accounts to log in";
        return result;
    }
    const asio::ip::tcp::endpoint endpoint(address, options.port);
    Shared shared{options, 0, 0, false, false, false, 0, {}, {}};
    asio::steady_timer timer(io);
    std::chrono::steady_clock::time_point start;
    std::vector<std::shared_ptr<LoadConnection>> connections;
    const auto stopAll = [&] {
        // stopping is set before the sockets close, so their aborted handlers neither count
        // failures nor read again.
        shared.stopping = true;
        for (auto& c : connections) {
            c->close();
        }
    };
    // warm-up -> measured period -> pause (drain, betweenRounds) -> warm-up -> ... -> stop
    std::function<void()> measureRound;
    // The three nested waits reuse one timer, and the handlers capture run's locals by reference;
    // this holds because io.run returns before those locals go out of scope.
    measureRound = [&] {
        timer.expires_after(options.warmUp);
        timer.async_wait([&](const std::error_code& e) {
            if (e) {
                return;
            }
            shared.replies = 0;
            shared.measuring = true;
            start = std::chrono::steady_clock::now();
            timer.expires_after(options.measure);
            timer.async_wait([&](const std::error_code& e2) {
                if (e2) {
                    return;
                }
                shared.measuring = false;
                // The rate divides by the measured elapsed time, not by options.measure: 10000
                // replies in 5.02 s give about 1992 per second.
                const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                result.rates.push_back(static_cast<double>(shared.replies) / seconds);
                if (static_cast<int>(result.rates.size()) >= options.rounds) {
                    return stopAll();
                }
                shared.paused = true;
                timer.expires_after(std::chrono::milliseconds(300)); // replies in flight come home
                timer.async_wait([&](const std::error_code& e3) {
                    if (e3) {
                        return;
                    }
                    if (options.betweenRounds) {
                        options.betweenRounds();
                    }
                    shared.paused = false;
                    // idle is emptied before resending, so the next pause starts from an empty
                    // list.
                    for (LoadConnection* c : std::exchange(shared.idle, {})) {
                        c->repeat();
                    }
                    measureRound();
                });
            });
        });
    };
    shared.onAllReady = [&] {
        // Cancelling the set-up timer makes its handler see an error, so no timeout is reported;
        // the timer is then reused for the warm-up.
        timer.cancel();
        measureRound();
    };
    // If not every connection has logged in or failed within setUpLimit, the run stops with an
    // error.
    timer.expires_after(options.setUpLimit);
    timer.async_wait([&](const std::error_code& e) {
        if (!e) {
            result.error = "the connections did not log in in time";
            stopAll();
        }
    });
    for (const auto& account : options.accounts) {
        connections.push_back(std::make_shared<LoadConnection>(io, shared, account));
        connections.back()->start(endpoint);
    }
    io.run();
    // Only failed is copied here; rates were appended during the rounds.
    result.failed = shared.failed;
    return result;
}

} // namespace qp::bot
