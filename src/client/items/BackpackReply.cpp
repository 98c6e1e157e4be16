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
    const std::vector<ByteSet> parts = splitText(text, separators::PAREN_SEPARATOR);
    if (parts.size() != 2) {
        return std::nullopt;
    }
    BackpackReply reply;
    reply.capacity = fromGbk(parts[1]);
    for (const ByteSet& entry : splitText(parts[0], separators::STAR_SEPARATOR)) {
        const std::vector<ByteSet> fields = splitText(entry, separators::YUAN_SEPARATOR, STACK_FIELDS);
        if (fields.size() < STACK_FIELDS) {
            continue;
        }
        reply.stacks.push_back({fromGbk(fields[0]), fromGbk(fields[1]), fromGbk(fields[2]),
                                ItemTypeTable::nameOf(fromGbk(fields[3])), fromGbk(fields[4])});
    }
    return reply;
}

} // namespace qp
