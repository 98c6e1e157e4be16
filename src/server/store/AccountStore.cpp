/*
 * Wraps the accounts table in statements prepared once at construction; each method binds, steps
 * and resets its statement so it can be reused. Uniqueness checks go through
 * accountRules::caseKey, while lookups and bans match the name byte for byte.
 */
#include "server/store/AccountStore.h"

#include "server/account/AccountRules.h"
#include "server/store/Database.h"

#include <sqlite3.h>

namespace qp::server {

// m_logOut clears the player from every session row of the named account; it runs only after a ban
// took effect.
AccountStore::AccountStore(Database& db)
    : m_db(db), m_findByName(db.prepare("SELECT id, name, email, password_hash, banned FROM accounts WHERE name = ?1")),
      m_nameTaken(db.prepare("SELECT 1 FROM accounts WHERE name_key = ?1")),
      m_emailTaken(db.prepare("SELECT 1 FROM accounts WHERE email_key = ?1")),
      m_insert(db.prepare("INSERT INTO accounts (name, email, password_hash, created_at, name_key, email_key) "
                          "VALUES (?1, ?2, ?3, ?4, ?5, ?6)")),
      m_setBanned(db.prepare("UPDATE accounts SET banned = ?2 WHERE name = ?1")),
      m_logOut(db.prepare(
          "UPDATE sessions SET player_id = NULL WHERE player_id = (SELECT id FROM accounts WHERE name = ?1)")),
      m_isBanned(db.prepare("SELECT banned FROM accounts WHERE id = ?1")) {}

std::optional<Account> AccountStore::findByName(ByteView name) {
    m_findByName.reset().bindBlob(1, name);
    // No row means no account has exactly these bytes as its name; a name that differs only in
    // letter case is not found here.
    if (m_findByName.step() != Statement::Step::Row) {
        return std::nullopt;
    }
    Account account;
    account.id = m_findByName.int64(0);
    account.name = m_findByName.bytes(1);
    account.email = m_findByName.bytes(2);
    account.passwordHash = m_findByName.bytes(3);
    account.banned = m_findByName.int64(4) != 0;
    // The columns are read into `account` before this reset, so the statement is free for the next
    // call.
    m_findByName.reset();
    return account;
}

bool AccountStore::nameTaken(ByteView name) {
    // Compared against the stored name_key, so "Ann" and "ann" count as the same name.
    m_nameTaken.reset().bindBlob(1, accountRules::caseKey(name));
    const bool taken = m_nameTaken.step() == Statement::Step::Row;
    m_nameTaken.reset();
    return taken;
}

bool AccountStore::emailTaken(ByteView email) {
    m_emailTaken.reset().bindBlob(1, accountRules::caseKey(email));
    const bool taken = m_emailTaken.step() == Statement::Step::Row;
    m_emailTaken.reset();
    return taken;
}

AccountStore::Created AccountStore::create(ByteView name, ByteView email, const std::string& passwordHash, int64_t now,
                                           int64_t& id) {
    // Checked again here: another registration may have won since the caller looked. Inside a
    // store work nothing else writes between the check and the insert.
    if (nameTaken(name)) {
        return Created::NameTaken;
    }
    if (emailTaken(email)) {
        return Created::EmailTaken;
    }
    // Both the raw name and e-mail and their case keys are stored: the raw bytes serve
    // byte-for-byte lookups, the keys the uniqueness checks.
    m_insert.reset().bindBlob(1, name).bindBlob(2, email).bindText(3, passwordHash).bind(4, now);
    m_insert.bindBlob(5, accountRules::caseKey(name)).bindBlob(6, accountRules::caseKey(email));
    const bool inserted = m_insert.run();
    m_insert.reset();
    if (!inserted) {
        return Created::Failed;
    }
    // The new row's id becomes the player id; it is read right after the insert, on the same
    // database handle.
    id = sqlite3_last_insert_rowid(m_db.handle());
    return Created::Ok;
}

bool AccountStore::setBanned(ByteView name, bool banned) {
    m_setBanned.reset().bindBlob(1, name).bind(2, banned ? 1 : 0);
    // sqlite3_changes counts the rows the update touched, so a name with no account returns false
    // even though the statement ran.
    const bool ok = m_setBanned.run() && sqlite3_changes(m_db.handle()) > 0;
    m_setBanned.reset();
    // A failed update or an unban ends here; only a ban goes on to log the account out.
    if (!ok || !banned) {
        return ok;
    }
    m_logOut.reset().bindBlob(1, name);
    const bool loggedOut = m_logOut.run();
    m_logOut.reset();
    // The result now reflects the log-out: a ban whose log-out statement fails reports false
    // although the banned flag was written.
    return loggedOut;
}

std::vector<int64_t> AccountStore::bannedAmong(const std::vector<int64_t>& ids) {
    std::vector<int64_t> banned;
    for (const int64_t id : ids) {
        m_isBanned.reset().bind(1, id);
        // An id with no account gives no row and is left out, as is one whose banned column is 0.
        if (m_isBanned.step() == Statement::Step::Row && m_isBanned.int64(0) != 0) {
            banned.push_back(id);
        }
        m_isBanned.reset();
    }
    return banned;
}

} // namespace qp::server
