#pragma once

#include "bot/BotClient.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Gathering and the backpack as the client's resource and backpack forms do them.
namespace qp::bot::itemSteps {

// One record of reply "12".
struct Resource {
    ByteSet item; // resource id: the item kind
    ByteSet name;
    int64_t quantity = 0;
    int64_t ticks = 0;
    ByteSet allocation;
    ByteSet gatherType;
    ByteSet allocationType;
};

// Reply "12" for `place` read into records (records without nine fields are skipped); nothing
// when no reply came.
std::optional<std::vector<Resource>> resources(BotClient& client, const std::string& place);

struct Gathering {
    int64_t savingMs = 0; // reply "56", below 0 read as 0
    ByteSet result;       // reply "16"
};

// Lists the place, sends "56" for the resource of `item`, waits its ticks of (1000 - saving)
// ms, and sends "16". Nothing when the place has no such resource or a reply did not come.
std::optional<Gathering> gather(BotClient& client, const std::string& place, ByteView item);

// One stack of reply "15".
struct Stack {
    ByteSet id, name, quantity, type, item;
};
struct Backpack {
    std::vector<Stack> stacks;
    ByteSet capacity;
};
// Sends "15" and reads the reply; nothing when no reply came or it was malformed.
std::optional<Backpack> backpack(BotClient& client);

} // namespace qp::bot::itemSteps
