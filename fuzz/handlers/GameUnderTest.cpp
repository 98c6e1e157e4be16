/*
 * Builds the server's request path once per process, sets two players up through real requests,
 * and keeps a copy of the resulting store in m_start; each run then copies that store into a fresh
 * in-memory database and builds a new Run over it. Calls go instance() (which runs setUp), then
 * beginRun, any number of send, advanceClock and ledger, then endRun. send routes one request and
 * drains m_io, so each call returns only after every handler and store job it started has
 * finished. The clock is m_now, read through lambdas by the game and the context, so advanceClock
 * needs no rebuild.
 */
#include "GameUnderTest.h"

#include "net/PayloadCipher.h"
#include "protocol/Envelope.h"
#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "server/content/ContentDefaults.h"
#include "server/content/ContentStore.h"
#include "server/network/ServerConfig.h"
#include "server/requests/RequestRouter.h"
#include "server/requests/ServerContext.h"
#include "server/security/HashBudget.h"
#include "server/security/LoginThrottle.h"
#include "server/security/PasswordHasher.h"
#include "server/session/SessionRegistry.h"
#include "server/social/Social.h"
#include "server/store/StoreQueue.h"
#include "server/store/Stores.h"
#include "server/world/Game.h"
#include "server/world/WorldLoader.h"
#include "text/Gbk.h"
#include "text/Number.h"

#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace qp::fuzz {
namespace {

constexpr int64_t START_TIME = 1'800'000'000; // a fixed day: runs do not depend on when they run
constexpr int64_t STARTING_QUANTITY = 30;
constexpr std::chrono::milliseconds KEEP_ALIVE{300000};

// Set-up errors abort the whole process, since no fuzz input could run without a working start
// state.
[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "handler fuzz set-up: %s\n", what);
    std::abort();
}

// Copies every page of `from` over `to`.
void copyDatabase(server::Database& from, server::Database& to) {
    // A step count of -1 copies every page in one step; anything but SQLITE_DONE and then
    // SQLITE_OK aborts.
    sqlite3_backup* backup = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
    if (!backup || sqlite3_backup_step(backup, -1) != SQLITE_DONE || sqlite3_backup_finish(backup) != SQLITE_OK) {
        fail("cannot copy the store");
    }
}

} // namespace

// What one run changes, built anew for each run in the order the server builds it.
struct GameUnderTest::Run {
    // Members are built in declaration order and later ones take references to earlier ones (store
    // to *stores, sessions to store, context to most of them, router to context), so reordering
    // these fields would hand out references to members not yet built.
    std::unique_ptr<server::Stores> stores;
    server::ContentStore content;
    server::LoginThrottle throttle;
    server::HashBudget hashBudget;
    server::StoreQueue store;
    server::SessionRegistry sessions;
    server::Social social;
    server::Game game;
    server::ServerContext context;
    server::RequestRouter router;

    // The lambdas capture owner by reference and read m_now at each call, so a clock change is
    // seen by the game and the handlers at once.
    Run(std::unique_ptr<server::Database> database, GameUnderTest& owner)
        : stores(std::make_unique<server::Stores>(std::move(database))), content(server::ContentDefaults::builtIn()),
          throttle(noDelays()), hashBudget({}), store(*stores, owner.m_io.get_executor()), sessions(store, KEEP_ALIVE),
          social(2 * KEEP_ALIVE, server::ServerConfig{}.departureGrace, PayloadCipher::STORE_LEVEL),
          game(*owner.m_world, "http://127.0.0.1:1",
               [&owner] { return std::chrono::steady_clock::time_point(std::chrono::seconds(owner.m_now)); }),
          context{sessions,   content, *owner.m_hasher,           throttle,
                  hashBudget, store,   owner.m_io.get_executor(), [&owner] { return owner.m_now; },
                  game,       social},
          router(context) {
        // A temporary ContentStore over the settings table is asked to start the clock at
        // START_TIME; only afterwards are the stored settings loaded into this run's content, so
        // it sees what was written.
        server::ContentStore(stores->settings, server::ContentDefaults::builtIn()).ensureClockStarted(START_TIME);
        content.replace(stores->settings.all());
    }

    // Failed logins never wait on a real timer here.
    static server::LoginThrottle::Policy noDelays() {
        // With a million free failures, failed logins from the fuzzer do not reach the throttle's
        // delays.
        server::LoginThrottle::Policy policy;
        policy.freeFailures = 1'000'000;
        policy.addressFreeFailures = 1'000'000;
        return policy;
    }
};

GameUnderTest& GameUnderTest::instance() {
    // A function-local static: built on the first call, kept for the process, and its destructor
    // runs endRun at exit.
    static GameUnderTest game;
    return game;
}

GameUnderTest::GameUnderTest() {
    spdlog::set_level(spdlog::level::off);
    std::string error;
    auto world = server::worldLoader::builtIn(error);
    if (!world) {
        fail(error.c_str());
    }
    m_world = std::make_unique<server::World>(std::move(*world));
    // The hasher posts onto m_io, so its work is done by serve() like the rest.
    m_hasher = std::make_unique<server::PasswordHasher>(m_io.get_executor(), 1);
    // setUp comes last because Run's constructor dereferences m_world and m_hasher.
    setUp();
}

GameUnderTest::~GameUnderTest() {
    endRun();
}

std::unique_ptr<GameUnderTest::Run> GameUnderTest::newRun(std::unique_ptr<server::Database> database) {
    for (int player = 0; player < PLAYERS; ++player) {
        // New peers per run, so messages recorded and the closed flag never carry over from an
        // earlier input.
        m_peers[player] = std::make_shared<RecordingPeer>("192.0.2." + std::to_string(player + 1));
    }
    return std::make_unique<Run>(std::move(database), *this);
}

void GameUnderTest::setUp() {
    m_now = START_TIME;
    std::string error;
    auto database = server::Database::openInMemory(error);
    if (!database) {
        fail(error.c_str());
    }
    m_run = newRun(std::move(database));
    const char* names[PLAYERS] = {"qingshan", "lushui"};
    const char* characters[PLAYERS] = {"云游子", "采药人"};
    for (int player = 0; player < PLAYERS; ++player) {
        server::Request open{ByteSet(envelope::CLASS_CONTROL), "00", "&", false, {}, 0};
        m_run->router.route(m_peers[player], std::move(open));
        serve();
        if (m_peers[player]->sent().empty()) {
            fail("no session");
        }
        // The session ticket is the data of the last message the server sent for the opening
        // request.
        m_tickets[player] = m_peers[player]->sent().back().data;

        FieldList account(separators::IMAGE_FIELD_SEPARATOR);
        account.add(names[player]);
        account.add("green-duckweed");
        account.add(std::string(names[player]) + "@qingping.test");
        if (send(player, envelope::CLASS_REQUEST, "01", account.build()) != ByteSet("4")) {
            fail("registration refused");
        }
        FieldList login(separators::IMAGE_FIELD_SEPARATOR);
        login.add(names[player]);
        login.add("green-duckweed");
        const auto id = send(player, envelope::CLASS_REQUEST, "02", login.build());
        if (!id || toInt64(*id) <= 0) {
            fail("login refused");
        }
        m_ids[player] = *id;

        // A missing answer counts as a pool of 0. The pool is split over seven attributes with the
        // remainder going to the first ones: a pool of 30 gives 30 / 7 = 4 and 30 % 7 = 2, so 5,
        // 5, 4, 4, 4, 4, 4.
        const int64_t pool = toInt64(send(player, envelope::CLASS_REQUEST, "05", "1").value_or("0"));
        FieldList character(separators::FIELD_SEPARATOR);
        character.add(m_ids[player]);
        character.add(utf8ToGbk(characters[player]));
        character.add(utf8ToGbk(player == 0 ? "男性" : "女性"));
        character.add(utf8ToGbk("人族"));
        for (int64_t i = 0; i < 7; ++i) {
            character.add(pool / 7 + (i < pool % 7 ? 1 : 0));
        }
        character.add(""); // the server's picture of the sex
        const auto created = send(player, envelope::CLASS_REQUEST, "06", character.build());
        if (!created || toInt64(*created) <= 0) {
            fail(("character refused: " + created.value_or("no answer")).c_str());
        }
    }
    // A backpack of every item kind the rules do not make themselves (techniques and great daos
    // come from meditations, their scrolls from engraving).
    m_run->store.submit(
        [this](server::Stores& stores) {
            // Runs with the Stores on the store's side; the second callback aborts if the job was
            // not committed.
            const auto& items = m_world->items;
            for (int player = 0; player < PLAYERS; ++player) {
                for (const auto& kind : items.kinds) {
                    if (kind.type < 11) {
                        stores.backpacks.add(toInt64(m_ids[player]), kind.id, STARTING_QUANTITY,
                                             items.backpackCapacity);
                    }
                }
            }
        },
        [](bool committed) {
            if (!committed) {
                fail("no backpack");
            }
        });
    // Draining m_io here lets the submitted job and its completion run before the store is stopped
    // and copied.
    serve();
    m_run->store.stop();
    m_start = server::Database::openInMemory(error);
    copyDatabase(*m_run->stores->db, *m_start);
    // The run is dropped only after the copy, since the copy reads its database.
    m_run.reset();
    m_startTime = m_now;
    // Time and counter are saved with the store, so every run replays from the same clock and
    // counter values.
    m_startCounter = m_counter;
}

void GameUnderTest::beginRun() {
    std::string error;
    auto database = server::Database::openInMemory(error);
    if (!database) {
        fail(error.c_str());
    }
    copyDatabase(*m_start, *database);
    m_now = m_startTime;
    // Restoring both makes two runs of the same input see the same times and counters.
    m_counter = m_startCounter;
    m_run = newRun(std::move(database));
}

void GameUnderTest::endRun() {
    if (m_run) {
        // Work still queued is drained first, so no handler runs against members of a destroyed
        // Run.
        serve();
        m_run.reset();
    }
}

void GameUnderTest::serve() {
    // An io_context that ran out of work stays stopped until restart, so without it every serve
    // after the first would do nothing.
    m_io.restart();
    m_io.run();
}

std::optional<ByteSet> GameUnderTest::send(int player, ByteView cls, ByteView code, ByteView data) {
    auto& peer = *m_peers[player];
    // Cleared first, so the search below sees only what this request produced.
    peer.sent().clear();
    server::Request request{ByteSet(cls), ByteSet(code), ByteSet(data), true, m_tickets[player], ++m_counter};
    m_run->router.route(m_peers[player], std::move(request));
    serve();
    for (const auto& sent : peer.sent()) {
        // Only a request-class message with the same code counts as the answer; pushes and other
        // messages are ignored, and any push sent yields nullopt.
        if (sent.cls == cls && sent.code == code && cls == envelope::CLASS_REQUEST) {
            return sent.data;
        }
    }
    return std::nullopt;
}

Ledger GameUnderTest::ledger() {
    // Between requests nothing is in hand: the store's thread waits for work, so its connection
    // may be read here.
    return Ledger::read(*m_run->stores, *m_world, m_now);
}

} // namespace qp::fuzz
