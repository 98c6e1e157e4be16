#pragma once

#include "server/store/Statement.h"
#include "text/ByteSet.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qp::server {

class Database;

struct Account {
    int64_t id = 0; // the player id
    ByteSet name;
    ByteSet email;
    std::string passwordHash;
    bool banned = false;
};

// The accounts table. Names and e-mail addresses are unique (compared byte for byte).
class AccountStore {
public:
    explicit AccountStore(Database& db);

    std::optional<Account> findByName(ByteView name);
    bool nameTaken(ByteView name);
    bool emailTaken(ByteView email);

    enum class Created { Ok, NameTaken, EmailTaken, Failed };
    // Inserts and commits the account; `id` receives the new player id.
    Created create(ByteView name, ByteView email, const std::string& passwordHash, int64_t now, int64_t& id);

    // False when no account has that name.
    bool setBanned(ByteView name, bool banned);

private:
    Database& m_db;
    Statement m_findByName;
    Statement m_nameTaken;
    Statement m_emailTaken;
    Statement m_insert;
    Statement m_setBanned;
};

} // namespace qp::server
