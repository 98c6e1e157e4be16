#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace CLI {
class App;
}

namespace qp::server {

// The operator's commands on a server's data directory; they work while the server runs (the
// server reads these settings for every request).
//   admin ban|unban ACCOUNT
//   admin close-logins|open-logins|close-registration|open-registration
//   admin announce TEXT [--color N] [--background N]
//   admin set-version [LATEST] [--website URL] [--download URL] [--notes URL]
//   admin set-clock [--era N] [--year N] [--seconds-per-year N] [--years-per-era N]
//   admin show
class AdminCommand {
public:
    // Adds the "admin" subcommand and its commands to `app`.
    CLI::App* attach(CLI::App& app);

    // Runs the command that was parsed; texts are UTF-8 and reach the data as GBK. Prints what
    // it did on stdout, problems on stderr; returns the exit code.
    int run(const std::string& dataDirectory) const;

private:
    std::string m_command;
    std::string m_account;
    std::string m_text;
    std::optional<int64_t> m_colour, m_background;
    std::optional<std::string> m_latest, m_website, m_download, m_notes;
    std::optional<int64_t> m_era, m_year, m_secondsPerYear, m_yearsPerEra;
};

} // namespace qp::server
