/*
 * Gathers resources and reads the backpack through BotClient requests. resources splits reply "12"
 * for a place into records, and gather picks the record of one item from that list. gather then
 * asks "56" for a saving in milliseconds, sleeps the record's ticks on the calling thread and
 * sends "16" with the record's allocation fields. backpack splits reply "15" into stacks and a
 * capacity.
 */
#include "bot/ItemSteps.h"

#include "protocol/Separators.h"
#include "text/Number.h"
#include "text/Split.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace qp::bot::itemSteps {

std::optional<std::vector<Resource>> resources(BotClient& client, const std::string& place) {
    // The place and the player id are each followed by the literal "|&|".
    const auto reply = client.request("12", ByteSet(place) + "|&|" + client.playerIdText() + "|&|");
    if (!reply) {
        return std::nullopt;
    }
    std::vector<Resource> list;
    for (const ByteSet& record : splitText(*reply, separators::OUTER_SEPARATOR)) {
        const auto f = splitText(record, separators::INNER_SEPARATOR);
        // Only records of exactly nine fields are kept.
        if (f.size() != 9) {
            continue;
        }
        // Fields 4 and 5 are not kept; the last three fields become allocation, gatherType and
        // allocationType in that order.
        list.push_back({f[0], f[1], toInt64(f[2]), toInt64(f[3]), f[6], f[7], f[8]});
    }
    return list;
}

std::optional<Gathering> gather(BotClient& client, const std::string& place, ByteView item) {
    const auto list = resources(client, place);
    if (!list) {
        return std::nullopt;
    }
    const auto resource =
        std::find_if(list->begin(), list->end(), [item](const Resource& r) { return r.item == item; });
    if (resource == list->end()) {
        return std::nullopt;
    }
    // The item id goes through toInt64 and decimal, so it is sent in that canonical number form.
    const auto saving = client.request("56", client.playerIdText() + "|" + decimal(toInt64(resource->item)));
    if (!saving) {
        return std::nullopt;
    }
    Gathering gathering;
    gathering.savingMs = std::max<int64_t>(0, toInt64(*saving));
    // A tick is at least 1 ms: a saving of 300 gives 700 ms ticks, so 5 ticks wait 3.5 s; a saving
    // of 1000 or more still gives 1 ms ticks.
    const int64_t tickMs = std::max<int64_t>(1, 1000 - gathering.savingMs);
    std::this_thread::sleep_for(std::chrono::milliseconds(resource->ticks * tickMs));
    const ByteSet sep(separators::FIELD_SEPARATOR);
    const auto result =
        client.request("16", client.playerIdText() + sep + resource->item + sep + "1" + sep + resource->allocation +
                                 sep + resource->gatherType + sep + resource->allocationType + sep);
    if (!result) {
        return std::nullopt;
    }
    gathering.result = *result;
    return gathering;
}

std::optional<Backpack> backpack(BotClient& client) {
    const auto reply = client.request("15", client.playerIdText());
    if (!reply) {
        return std::nullopt;
    }
    // The reply must split into exactly two parts, the stack list and then the capacity; anything
    // else yields nothing.
    const auto parts = splitText(*reply, separators::PAREN_SEPARATOR);
    if (parts.size() != 2) {
        return std::nullopt;
    }
    Backpack result;
    result.capacity = parts[1];
    for (const ByteSet& entry : splitText(parts[0], separators::STAR_SEPARATOR)) {
        const auto f = splitText(entry, separators::YUAN_SEPARATOR);
        // Entries with fewer than five fields are skipped, and fields after the fifth are dropped.
        if (f.size() >= 5) {
            result.stacks.push_back({f[0], f[1], f[2], f[3], f[4]});
        }
    }
    return result;
}

} // namespace qp::bot::itemSteps
