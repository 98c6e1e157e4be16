// qingping-server: the reference game server.
//   qingping-server --port N --data DIR            serve (port 0 picks a free port)
//     [--world FILE] [--http-port N] [--pictures DIR] [--picture-url URL]
//   qingping-server --data DIR admin <command>     change settings and accounts
//   qingping-server --config FILE ...              options from a file (`name = value` lines);
//     an installed server reads /etc/qingping-server/qingping-server.conf unless told otherwise
#include "server/admin/AdminCommand.h"
#include "server/admin/DataOwner.h"
#include "server/install/Installation.h"
#include "server/network/Server.h"

#include <CLI/CLI.hpp>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <iostream>

int main(int argc, char** argv) {
    CLI::App app{"qingping-server: the game server of 青萍问道录"};
    qp::server::ServerConfig config;
    std::string logLevel = "info";
    // When defaultConfigFile finds no options file it gives an empty path, and then only a file
    // named by --config is read.
    app.set_config("--config", qp::server::installation::defaultConfigFile(),
                   "options file: one `name = value` line per long option, e.g. port = 18920");
    // Durations go through plain longs for CLI11 and are turned back into milliseconds after
    // parsing; the config's own defaults seed them, so the help shows those defaults.
    long keepAliveMs = static_cast<long>(config.keepAliveInterval.count());
    app.add_option("--data", config.dataDirectory, "data directory (the database lives there)")->required();
    app.add_option("--port", config.port, "TCP port to listen on, 0 for any free port")->capture_default_str();
    app.add_option("--host", config.host, "IP address to listen on")->capture_default_str();
    app.add_option("--keepalive-ms", keepAliveMs, "the clients' keep-alive interval in milliseconds")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    long departureGraceMs = static_cast<long>(config.departureGrace.count());
    app.add_option("--departure-grace-ms", departureGraceMs,
                   "a player whose connection closed leaves its place after this many milliseconds")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    auto& limits = config.limits;
    long sessionDeadlineMs = static_cast<long>(limits.sessionDeadline.count());
    long messageDeadlineMs = static_cast<long>(limits.messageDeadline.count());
    app.add_option("--max-connections", limits.maxConnections, "open connections in total")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    app.add_option("--max-connections-per-address", limits.maxConnectionsPerAddress,
                   "open connections from one IP address")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    app.add_option("--session-deadline-ms", sessionDeadlineMs,
                   "close a connection that has no session after this many milliseconds")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    app.add_option("--message-deadline-ms", messageDeadlineMs,
                   "close a connection whose message stays unfinished this many milliseconds")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    app.add_option("--max-input-bytes", limits.maxBufferedBytes, "unfinished input held for one connection")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    app.add_option("--max-input-bytes-total", limits.maxBufferedBytesTotal,
                   "unfinished input held for all connections together")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    app.add_option("--max-output-bytes", limits.maxQueuedOutputBytes,
                   "output queued for one connection before it is dropped as a reader that does not read")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    app.add_option("--max-output-backlog-bytes", limits.maxOutputBacklogBytes,
                   "output waiting for busy network threads before the connections stop reading until they catch up")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    app.add_option("--network-threads", config.networkThreads,
                   "threads the connections are spread over, 0 for one per core")
        ->capture_default_str();
    // -1 keeps the turn set from the load: busyTurn is assigned below only for 0 or more, and
    // otherwise stays as the config has it.
    long busyTurnMs = -1;
    app.add_option("--busy-turn-ms", busyTurnMs,
                   "how long a connection's pushes wait, so that what follows goes in the same write "
                   "(answers go at once); 0 at once, -1 set from the load")
        ->check(CLI::Range(-1L, 60000L))
        ->capture_default_str();
    app.add_option("--batched-writes", config.batchedWrites,
                   "hand a network thread's run of writes to the kernel in one call (io_uring) where it allows")
        ->capture_default_str();
    app.add_option("--world", config.worldFile, "world file (TOML); default: the one built into the server");
    uint16_t httpPort = 0;
    // The option is kept so that its count can be checked later: an explicit 0 still reaches the
    // config, while an absent option leaves the config's own choice.
    auto* httpPortOption =
        app.add_option("--http-port", httpPort, "port of the picture host, 0 for any free port (default: port + 1)");
    app.add_option("--pictures", config.pictureDirectory, "folder the picture host serves")->capture_default_str();
    app.add_option("--picture-url", config.pictureUrl,
                   "base of the picture links handed to clients (default: http://HOST:HTTP-PORT)");
    app.add_option("--log-level", logLevel, "trace, debug, info, warn, error or off")->capture_default_str();
    qp::server::AdminCommand admin;
    // The admin subcommand is attached before parsing so that its arguments are accepted; --data
    // is required for it as well.
    CLI::App* adminApp = admin.attach(app);
    // On a parse error or --help this returns from main before any logger exists.
    CLI11_PARSE(app, argc, argv);

    // Logging goes to stderr, which leaves stdout for the listening lines printed below.
    auto logger = spdlog::stderr_color_mt("server");
    spdlog::set_default_logger(logger);
    // spdlog gives the off level for a name it does not know, so a mistyped --log-level silences
    // the log.
    spdlog::set_level(spdlog::level::from_str(logLevel));

    // Admin commands end here: the server options parsed above, and the durations converted below,
    // are never applied to them.
    if (adminApp->parsed()) {
        // Run by root on an installed server's data, the commands act as the data's owner, so
        // that no file of it ends up owned by root.
        std::string error;
        // The change of owner comes before any admin command opens the data; a failure exits with
        // status 1 before anything is touched.
        if (!qp::server::dataOwner::become(config.dataDirectory, error)) {
            spdlog::error("{}", error);
            return 1;
        }
        return admin.run(config.dataDirectory);
    }

    // The conversions come after the admin branch; CLI11 has already checked each value, e.g.
    // --keepalive-ms 0 is refused by PositiveNumber.
    config.keepAliveInterval = std::chrono::milliseconds(keepAliveMs);
    if (busyTurnMs >= 0) {
        config.busyTurn = std::chrono::milliseconds(busyTurnMs);
    }
    config.departureGrace = std::chrono::milliseconds(departureGraceMs);
    limits.sessionDeadline = std::chrono::milliseconds(sessionDeadlineMs);
    limits.messageDeadline = std::chrono::milliseconds(messageDeadlineMs);
    // Set after parsing, so no option or config file line can turn signal handling off for this
    // server.
    config.handleSignals = true;
    // Only an http port given on the command line or in the options file is copied into the
    // config.
    if (httpPortOption->count() > 0) {
        config.httpPort = httpPort;
    }
    qp::server::Server server(config);
    std::string error;
    // A failed start gives its reason through `error`, and the program exits with 1 without
    // running.
    if (!server.start(error)) {
        spdlog::error("{}", error);
        return 1;
    }
    // The addresses are printed only after a successful start, and std::endl flushes them, so a
    // process reading stdout sees them before run takes over.
    std::cout << "listening on " << server.address() << std::endl;
    std::cout << "pictures on " << server.pictureAddress() << std::endl;
    server.run();
    // The exit status is 0 once run has returned.
    return 0;
}
