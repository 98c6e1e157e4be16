#pragma once

// Players made directly in a data folder's store for the server benchmarks: an account, a
// character at a given place and a logged-in session each, in one transaction, without a
// password hash unless one is given (then a client may log in with that password too). A client
// resumes a session by sending the ticket in its first request's trailer.

#include "server/character/CharacterRules.h"
#include "server/session/Ticket.h"
#include "server/store/Database.h"
#include "server/store/Stores.h"
#include "text/Gbk.h"
#include "text/Number.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace qp::bench {

struct SeededPlayer {
    int64_t id = 0;
    ByteSet idText; // the id as the requests carry it
    ByteSet ticket;
};

// Player i stands at places[i % places.size()]. Empty on failure, with `error` set.
inline std::vector<SeededPlayer> seedPlayers(const std::string& dataDirectory, std::size_t count,
                                             const std::vector<std::string>& places, std::string& error,
                                             const std::string& passwordHash = "unused") {
    auto stores = server::Stores::open(dataDirectory, error);
    if (!stores || places.empty()) {
        return {};
    }
    const int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    std::vector<SeededPlayer> players(count);
    server::Database::Transaction transaction(*stores->db);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string name = "bench" + std::to_string(i);
        int64_t id = 0;
        stores->accounts.create(name, name + "@bench.test", passwordHash, 0, id);
        server::StoredCharacter c;
        c.playerId = id;
        c.name = gbk("道友") + std::to_string(i);
        c.sex = gbk("男性");
        c.race = gbk("人族");
        c.place = places[i % places.size()];
        c.realm = 0;
        c.lifespan = 120;
        c.createdAt = c.cultivationAt = c.seenAt = c.lifeAt = now;
        stores->characters.create(c, server::characterRules::nameKey(c.name));
        SeededPlayer& p = players[i];
        p.id = id;
        p.idText = decimal(id);
        p.ticket = server::ticket::generate();
        stores->sessions.create(server::ticket::hash(p.ticket), id, 0, now);
    }
    if (!transaction.commit()) {
        error = "cannot store the players";
        return {};
    }
    return players;
}

} // namespace qp::bench
