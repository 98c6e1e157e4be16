#include "items/BackpackReply.h"

#include "items/ItemTypeTable.h"
#include "platform/Gbk.h"
#include "protocol/Separators.h"
#include "text/Split.h"

namespace qp {
namespace {

constexpr int STACK_FIELDS = 5;

} // namespace

std::optional<BackpackReply> BackpackReply::parse(ByteView data) {
    const ByteView text = untilNul(data);
    if (text.empty()) {
        return std::nullopt;
    }
    const std::vector<ByteView> parts = splitTextViews(text, separators::PAREN_SEPARATOR);
    if (parts.size() != 2) {
        return std::nullopt;
    }
    BackpackReply reply;
    reply.capacity = fromGbk(parts[1]);
    const std::vector<ByteView> entries = splitTextViews(parts[0], separators::STAR_SEPARATOR);
    reply.stacks.reserve(entries.size());
    for (const ByteView entry : entries) {
        const std::vector<ByteView> fields = splitTextViews(entry, separators::YUAN_SEPARATOR, STACK_FIELDS);
        if (fields.size() < STACK_FIELDS) {
            continue;
        }
        reply.stacks.push_back({fromGbk(fields[0]), fromGbk(fields[1]), fromGbk(fields[2]),
                                ItemTypeTable::nameOf(fromGbk(fields[3])), fromGbk(fields[4])});
    }
    return reply;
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
