/*
 * Builds the "06" character-creation request and sends it. When the caller gave no points, it
 * first asks "05" for an attribute pool and spreads that pool across the seven attributes. create
 * chains the two requests and stops at the first one that gets no reply.
 */
#include "bot/CharacterSteps.h"

#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "text/Gbk.h"
#include "text/Number.h"

namespace qp::bot::characterSteps {

ByteSet creationData(const BotClient& client, const NewCharacter& character) {
    FieldList fields(separators::FIELD_SEPARATOR);
    fields.add(client.playerIdText());
    fields.add(utf8ToGbk(character.name));
    fields.add(utf8ToGbk(character.sex));
    fields.add(utf8ToGbk(character.race));
    // With no points given, seven zeros are sent in their place; create fills the points before
    // calling, so its requests carry real values.
    for (const int64_t value : character.points.value_or(std::array<int64_t, 7>{})) {
        fields.add(value);
    }
    fields.add(utf8ToGbk(character.avatarLink));
    return fields.build();
}

std::array<int64_t, 7> spread(int64_t pool) {
    std::array<int64_t, 7> points{};
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Each attribute gets pool / 7, and the first pool % 7 attributes get one more: a pool of
        // 23 gives 3 each, with 2 left over, so 4, 4, 3, 3, 3, 3, 3.
        points[i] = pool / 7 + (static_cast<int64_t>(i) < pool % 7 ? 1 : 0);
    }
    return points;
}

std::optional<int64_t> create(BotClient& client, const NewCharacter& character) {
    NewCharacter request = character;
    if (!request.points) {
        const auto pool = client.request("05", "1");
        if (!pool) {
            return std::nullopt;
        }
        request.points = spread(toInt64(*pool));
    }
    const auto reply = client.request("06", creationData(client, request));
    if (!reply) {
        return std::nullopt;
    }
    return toInt64(*reply);
}

} // namespace qp::bot::characterSteps
