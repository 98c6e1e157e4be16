#pragma once

#include "protocol/FieldList.h"
#include "server/requests/Call.h"
#include "server/store/BackpackStore.h"
#include "text/ByteSet.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qp::server {

class Game;
struct ItemCatalog;
struct Stores;

// What foundations and annexes share: reading their requests, pouring building materials from
// the backpack into what the server holds for them and taking them back, each in one store work.
namespace materialSteps {

// A positive id written as plain digits (at most 18); 0 for anything else.
int64_t idOf(ByteView field);
// A quantity as the forms' boxes send it: digits only (at most 9); nothing for anything else.
std::optional<int64_t> quantityOf(ByteView field);
// `count` fields at "|&|" whose first is the call's player id; nothing otherwise.
std::optional<FieldList> fieldsOf(const Call& call, int count);
bool isBuildingMaterial(const ItemCatalog& items, int64_t item);

// The opening reply ("17", "23"): the picture link, the cap and the player's building materials
// (stack id "|￥|" name, "|*|" apart; "0" when there are none), each followed by "|&|".
ByteSet opening(const Game& game, std::string_view picture, int64_t cap, const std::vector<Stack>& stacks);

// Where poured materials go: a foundation (annex 0) or an annex at a place, and its cap.
struct Target {
    std::string place;
    int64_t annex = 0;
    int64_t cap = 0;
};

// The whole of one pouring: the quantity leaves the player's stack and joins what the target
// holds. The reply ("19", "25"): item id, name, quantity, stack id; -2 when the stack is not the
// player's or holds less; -3 for anything but a positive quantity of a building material within
// the cap.
ByteSet pour(Stores& stores, const ItemCatalog& items, int64_t playerId, const Target& target, int64_t stackId,
             int64_t quantity);

// "19"/"25" read: the stack and the quantity; nothing when malformed.
struct PourAsk {
    int64_t stackId = 0;
    int64_t quantity = 0;
};
std::optional<PourAsk> readPour(const Call& call);

// "20"/"71" read: the material and the quantity to take back; nothing when malformed.
struct WithdrawAsk {
    int64_t item = 0;
    int64_t quantity = 0;
};
std::optional<WithdrawAsk> readWithdraw(const Call& call);

// Whether `item` fits into the backpack: onto the stack of its kind, or as a new stack.
bool roomFor(Stores& stores, const ItemCatalog& items, int64_t playerId, int64_t item);
// Moves `quantity` of `item` held for the player at (`place`, `annex`) back into the backpack;
// the stack it joined. The caller has checked that it is held and fits.
Stack takeBack(Stores& stores, const ItemCatalog& items, int64_t playerId, ByteView place, int64_t annex, int64_t item,
               int64_t quantity);
// What an opening form finds held from an earlier one comes back to the backpack (kinds without
// room stay held), so the form and the server count the same materials.
void returnHeld(Stores& stores, const ItemCatalog& items, int64_t playerId, ByteView place, int64_t annex);
// The whole of one withdrawal ("20", "71"): stack id, its quantity and the item id, each followed
// by "|&|"; -2 when the backpack has no room; -1 when that much is not held.
ByteSet withdraw(Stores& stores, const ItemCatalog& items, int64_t playerId, ByteView place, int64_t annex,
                 const WithdrawAsk& ask);

// Runs `work` in the store and answers what it returns ("-1" when the store failed).
void replyWith(const CallPtr& call, std::function<ByteSet(Stores&)> work);

} // namespace materialSteps

} // namespace qp::server
