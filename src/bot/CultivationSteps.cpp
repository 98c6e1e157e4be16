/*
 * Drives the technique requests. createTechnique asks "26" for an offer, checks its seven fields
 * and sleeps on the calling thread for the offered meditation time. It then sends "27" and returns
 * the offer together with that result. techniques splits reply "28" into slot, name and icon
 * entries.
 */
#include "bot/CultivationSteps.h"

#include "protocol/Separators.h"
#include "text/Number.h"
#include "text/Split.h"

#include <chrono>
#include <thread>

namespace qp::bot::cultivationSteps {

std::optional<Creation> createTechnique(BotClient& client, int64_t slot, ByteView insight, ByteView name,
                                        ByteView description) {
    const auto offer = client.request("26", client.playerIdText());
    if (!offer) {
        return std::nullopt;
    }
    Creation creation{*offer, {}};
    const auto fields = splitText(*offer, separators::FIELD_SEPARATOR);
    // An offer without seven fields, or whose first field is not "1", is returned as it came, with
    // an empty result and no "27" sent.
    if (fields.size() != 7 || fields[0] != "1") {
        return creation;
    }
    const int64_t total = toInt64(fields[4]);
    const int64_t step = toInt64(fields[6]);
    // A speed of zero or below, or an "N" in field 5, also stops here; this also keeps the
    // division below from dividing by zero.
    if (step <= 0 || fields[5] == "N") {
        return creation;
    }
    // Rounds points / speed up to whole seconds, with negative points read as 0: points 25 and
    // speed 10 give (25 + 9) / 10 = 3 seconds.
    std::this_thread::sleep_for(std::chrono::seconds((std::max<int64_t>(total, 0) + step - 1) / step));
    const ByteSet sep(separators::FIELD_SEPARATOR);
    // An empty field separates the name from the description, and the data ends with a separator.
    const auto result =
        client.request("27", client.playerIdText() + sep + ByteSet(name) + sep + sep + ByteSet(description) + sep +
                                 ByteSet(insight) + sep + decimal(slot) + sep);
    if (!result) {
        return std::nullopt;
    }
    creation.result = *result;
    return creation;
}

std::optional<std::vector<Technique>> techniques(BotClient& client) {
    const auto reply = client.request("28", client.playerIdText());
    if (!reply) {
        return std::nullopt;
    }
    std::vector<Technique> list;
    for (const ByteSet& entry : splitText(*reply, separators::STAR_SEPARATOR)) {
        const auto f = splitText(entry, separators::YUAN_SEPARATOR);
        if (f.size() == 3) {
            list.push_back({f[0], f[1], f[2]});
        }
    }
    return list;
}

} // namespace qp::bot::cultivationSteps
