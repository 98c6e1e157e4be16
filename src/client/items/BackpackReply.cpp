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
        if (auto stack = parseStack(entry)) {
            reply.stacks.push_back(std::move(*stack));
        }
    }
    return reply;
}

std::optional<BackpackStack> BackpackReply::parseStack(ByteView entry, ExtraFields extra) {
    // One more piece than needed tells whether anything follows the fifth field.
    const std::vector<ByteView> fields = splitTextViews(entry, separators::YUAN_SEPARATOR, STACK_FIELDS + 1);
    if (fields.size() < STACK_FIELDS || (fields.size() > STACK_FIELDS && extra == ExtraFields::Refused)) {
        return std::nullopt;
    }
    return BackpackStack{fromGbk(fields[0]), fromGbk(fields[1]), fromGbk(fields[2]),
                         ItemTypeTable::nameOf(fromGbk(fields[3])), fromGbk(fields[4])};
}

} // namespace qp
