/*
 * Registers the operator's "admin" subcommands with CLI11 and runs whichever one was parsed
 * against a data directory. attach binds each option to a member and records the chosen subcommand
 * in m_command through its callback, so run must follow parsing. run opens the stores, starts one
 * database transaction, dispatches on m_command to the content settings or the account store, and
 * commits only when no error text was produced. "show" only reads and returns before any commit.
 */
#include "server/admin/AdminCommand.h"

#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "server/content/ContentStore.h"
#include "server/store/Stores.h"
#include "text/Gbk.h"

#include <CLI/CLI.hpp>

#include <chrono>
#include <iostream>

namespace qp::server {
namespace {

int64_t unixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// An absent option stays nullopt instead of becoming empty GBK text.
std::optional<ByteSet> toGbk(const std::optional<std::string>& text) {
    return text ? std::optional<ByteSet>(utf8ToGbk(*text)) : std::nullopt;
}

} // namespace

CLI::App* AdminCommand::attach(CLI::App& app) {
    CLI::App* admin = app.add_subcommand("admin", "change the world's settings and accounts (works while serving)");
    // Exactly one of the commands must be given.
    admin->require_subcommand(1);
    const auto command = [&](const char* name, const char* help) {
        CLI::App* sub = admin->add_subcommand(name, help);
        // `name` points to a string literal, so capturing the pointer stays valid. The callback
        // runs only for the subcommand that was parsed.
        sub->callback([this, name] { m_command = name; });
        return sub;
    };
    command("ban", "ban an account")->add_option("account", m_account, "account name")->required();
    command("unban", "lift an account's ban")->add_option("account", m_account, "account name")->required();
    command("close-logins", "refuse every login");
    command("open-logins", "accept logins again");
    command("close-registration", "refuse every registration");
    command("open-registration", "accept registrations again");
    CLI::App* announce = command("announce", "set the announcement");
    announce->add_option("text", m_text, "announcement text (\\n starts a new line)")->required();
    announce->add_option("--color", m_colour, "text colour, 0x00BBGGRR as a decimal number");
    announce->add_option("--background", m_background, "background colour, 0x00BBGGRR as a decimal number");
    CLI::App* version = command("set-version", "set the latest client version and its links");
    version->add_option("latest", m_latest, "latest version, for example V1.6");
    version->add_option("--website", m_website, "website link");
    version->add_option("--download", m_download, "download link");
    version->add_option("--notes", m_notes, "release notes link");
    CLI::App* clock = command("set-clock", "set the world clock; it reads the given era and year from now on");
    clock->add_option("--era", m_era, "era");
    clock->add_option("--year", m_year, "year within the era");
    clock->add_option("--seconds-per-year", m_secondsPerYear, "real seconds per world year");
    clock->add_option("--years-per-era", m_yearsPerEra, "years in one era");
    command("show", "print the current settings");
    return admin;
}

int AdminCommand::run(const std::string& dataDirectory) const {
    std::string error;
    auto stores = Stores::open(dataDirectory, error);
    if (!stores) {
        std::cerr << "admin: " << error << "\n";
        return 1;
    }
    ContentStore content(stores->settings, ContentDefaults::builtIn());
    // Every change goes through this one transaction. Any return before commit() leaves the change
    // uncommitted.
    Database::Transaction tx(*stores->db);
    if (!tx.active()) {
        std::cerr << "admin: the database is busy\n";
        return 1;
    }
    if (m_command == "ban" || m_command == "unban") {
        // A false return from setBanned is reported as an unknown account.
        if (!stores->accounts.setBanned(m_account, m_command == "ban")) {
            error = "no account named " + m_account;
        }
    } else if (m_command == "close-logins" || m_command == "open-logins") {
        // These setters return an error text that is empty on success, and it feeds the shared
        // check below.
        error = content.setLoginsOpen(m_command == "open-logins");
    } else if (m_command == "close-registration" || m_command == "open-registration") {
        error = content.setRegistrationOpen(m_command == "open-registration");
    } else if (m_command == "announce") {
        std::string text;
        // Only a backslash followed by 'n' becomes CRLF, and a lone backslash is kept. For
        // example, "a\\nb" becomes "a", CR, LF, "b" before the GBK conversion.
        for (std::size_t i = 0; i < m_text.size(); ++i) {
            if (m_text[i] == '\\' && i + 1 < m_text.size() && m_text[i + 1] == 'n') {
                text += "\r\n";
                ++i;
            } else {
                text += m_text[i];
            }
        }
        error = content.setAnnouncement(utf8ToGbk(text), m_colour, m_background);
    } else if (m_command == "set-version") {
        error = content.setVersion({toGbk(m_latest), toGbk(m_website), toGbk(m_download), toGbk(m_notes)});
    } else if (m_command == "set-clock") {
        // The current time is passed so that the given era and year are read from this moment on.
        error = content.setClock({m_era, m_year, m_secondsPerYear, m_yearsPerEra}, unixNow());
    } else if (m_command == "show") {
        // The announcement is read as a field list, with field 1 holding the text and fields 2 and
        // 3 the foreground and background colours.
        const WorldClock::Reading now = content.clock().at(unixNow());
        FieldList announcement(separators::FIELD_SEPARATOR);
        announcement.parse(content.announcement());
        std::cout << "version: " << gbkToUtf8(content.versionInfo()) << "\n"
                  << "logins: " << (content.loginsOpen() ? "open" : "closed") << "\n"
                  << "registration: " << (content.registrationOpen() ? "open" : "closed") << "\n"
                  << "announcement: " << gbkToUtf8(announcement.text(1)) << "\n"
                  << "announcement colours: " << announcement.integer(2) << " on " << announcement.integer(3) << "\n"
                  << "world clock: era " << now.era << ", year " << now.year << "\n";
        // show changes nothing, so it skips the error check and the commit.
        return 0;
    }
    if (!error.empty()) {
        std::cerr << "admin: " << error << "\n";
        return 1;
    }
    // A failed commit still exits with 1 even though the command itself succeeded.
    if (!tx.commit()) {
        std::cerr << "admin: cannot commit the change\n";
        return 1;
    }
    std::cout << "done: " << m_command << "\n";
    return 0;
}

} // namespace qp::server
