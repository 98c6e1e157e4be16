#pragma once

#include "server/store/Statement.h"
#include "text/ByteSet.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qp::server {

class Database;

struct Account {
    int64_t id = 0; // the player id
    ByteSet name;
    ByteSet email;
    std::string passwordHash;
    bool banned = false;
};

// The accounts table. Names and e-mail addresses are unique regardless of ASCII letter case
// (accountRules::caseKey); a login names its account byte for byte.
class AccountStore {
public:
    explicit AccountStore(Database& db);

    std::optional<Account> findByName(ByteView name);
    // Whether an account has this name or e-mail address in any ASCII letter case.
    bool nameTaken(ByteView name);
    bool emailTaken(ByteView email);

    enum class Created { Ok, NameTaken, EmailTaken, Failed };
    // Inserts the account (the caller's transaction commits it); `id` receives the new player id.
    Created create(ByteView name, ByteView email, const std::string& passwordHash, int64_t now, int64_t& id);

    // False when no account has that name. A ban also logs the account out of every session.
    bool setBanned(ByteView name, bool banned);
    // Those of `ids` whose account is banned.
    std::vector<int64_t> bannedAmong(const std::vector<int64_t>& ids);

private:
    Database& m_db;
    Statement m_findByName;
    Statement m_nameTaken;
    Statement m_emailTaken;
    Statement m_insert;
    Statement m_setBanned;
    Statement m_logOut;
    Statement m_isBanned;
};

} // namespace qp::server
