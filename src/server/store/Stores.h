/*
 * Owns the database and one statement holder per table, built against that same database. `open`
 * opens the database file and, only if that succeeds, builds every table's statements on top of
 * it.
 */
#pragma once

#include "server/store/AccountStore.h"
#include "server/store/AnnexStore.h"
#include "server/store/BackpackStore.h"
#include "server/store/BuildingStore.h"
#include "server/store/CharacterStore.h"
#include "server/store/Database.h"
#include "server/store/FoundationStore.h"
#include "server/store/GreatDaoStore.h"
#include "server/store/ResourceStore.h"
#include "server/store/SessionStore.h"
#include "server/store/SettingsStore.h"
#include "server/store/TechniqueStore.h"
#include "server/store/TokenStore.h"

#include <memory>
#include <string>

namespace qp::server {

// The database and its tables' statements, opened together (the statements go first).
struct Stores {
    // Declared first on purpose: members are built in declaration order, so the database exists
    // before any store prepares against it, and it is destroyed last, after the statements.
    std::unique_ptr<Database> db;
    AccountStore accounts;
    SessionStore sessions;
    SettingsStore settings;
    CharacterStore characters;
    BackpackStore backpacks;
    ResourceStore resources;
    TechniqueStore techniques;
    GreatDaoStore greatDaos;
    FoundationStore foundations;
    BuildingStore buildings;
    TokenStore tokens;
    AnnexStore annexes;

    explicit Stores(std::unique_ptr<Database> database)
        : db(std::move(database)), accounts(*db), sessions(*db), settings(*db), characters(*db), backpacks(*db),
          resources(*db), techniques(*db), greatDaos(*db), foundations(*db), buildings(*db), tokens(*db), annexes(*db) {
    }

    // Opens DIR/world.db; empty pointer and `error` set on failure.
    static std::unique_ptr<Stores> open(const std::string& directory, std::string& error) {
        auto database = Database::open(directory, error);
        // On failure the result is empty, and `error` keeps whatever `Database::open` wrote.
        return database ? std::make_unique<Stores>(std::move(database)) : nullptr;
    }
};

} // namespace qp::server
