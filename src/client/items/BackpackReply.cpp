#include "items/BackpackReply.h"

#include "items/ItemTypeTable.h"
#include "platform/Gbk.h"
#include "protocol/Separators.h"
#include "text/Split.h"

#include <algorithm>
#include <array>

namespace qp {
namespace {

constexpr std::size_t STACK_FIELDS = 5;

BackpackStack stackOf(const std::array<ByteView, STACK_FIELDS>& fields) {
    return BackpackStack{fromGbk(fields[0]), fromGbk(fields[1]), fromGbk(fields[2]),
                         ItemTypeTable::nameOf(fields[3]), fromGbk(fields[4])};
}

} // namespace

// Stacks, "|*|" between them, five fields each, "|￥|" between those; "|）|" and the capacity
// after the last. The reply is scanned once for all three separators; the result is that of
// splitting it level by level: exactly one "|）|", a trailing separator gives no empty last
// piece, an entry keeps its first five fields and one with fewer is skipped.
std::optional<BackpackReply> BackpackReply::parse(ByteView data) {
    const ByteView text = untilNul(data);
    if (text.empty()) {
        return std::nullopt;
    }
    enum { Paren = 0, Star = 1, Yuan = 2 };
    const std::vector<TextToken> tokens =
        tokenizeText(text, {separators::PAREN_SEPARATOR, separators::STAR_SEPARATOR, separators::YUAN_SEPARATOR});
    const auto paren = std::find_if(tokens.begin(), tokens.end(), [](const TextToken& t) { return t.endedBy == Paren; });
    if (paren == tokens.end()) {
        return std::nullopt;
    }
    // What follows the first "|）|" must be one piece: the capacity.
    const std::size_t restStart =
        static_cast<std::size_t>(paren->piece.data() - text.data()) + paren->piece.size() + separators::PAREN_SEPARATOR.size();
    const std::vector<ByteView> rest = splitTextViews(text.substr(restStart), separators::PAREN_SEPARATOR);
    if (rest.size() != 1) {
        return std::nullopt;
    }
    BackpackReply reply;
    reply.capacity = fromGbk(rest[0]);

    std::array<ByteView, STACK_FIELDS> fields;
    std::size_t count = 0;
    for (auto token = tokens.begin(); token <= paren; ++token) {
        if (count < STACK_FIELDS) {
            fields[count] = token->piece;
        }
        ++count;
        if (token->endedBy == Yuan) {
            continue;
        }
        // The entry ends here; an empty last field after "|￥|" is a trailing separator.
        if (count > 1 && count <= STACK_FIELDS && token->piece.empty()) {
            --count;
        }
        if (count >= STACK_FIELDS) {
            reply.stacks.push_back(stackOf(fields));
        }
        count = 0;
    }
    return reply;
}

std::optional<BackpackStack> BackpackReply::parseStack(ByteView entry, ExtraFields extra) {
    // One more piece than needed tells whether anything follows the fifth field.
    const std::vector<ByteView> fields = splitTextViews(entry, separators::YUAN_SEPARATOR, static_cast<int>(STACK_FIELDS) + 1);
    if (fields.size() < STACK_FIELDS || (fields.size() > STACK_FIELDS && extra == ExtraFields::Refused)) {
        return std::nullopt;
    }
    return stackOf({fields[0], fields[1], fields[2], fields[3], fields[4]});
}

// The list layout other replies share with the stacks' part: entries "|*|" apart, every field of
// an entry "|￥|" apart.
std::vector<std::vector<ByteView>> BackpackReply::entries(ByteView list) {
    std::vector<std::vector<ByteView>> split;
    for (const ByteView entry : splitTextViews(list, separators::STAR_SEPARATOR)) {
        split.push_back(splitTextViews(entry, separators::YUAN_SEPARATOR));
    }
    return split;
}

} // namespace qp
