#pragma once

#include "text/ByteSet.h"

#include <QString>
#include <optional>
#include <vector>

namespace qp {

// One row of the backpack: the stack the server keeps, the item kind in it and how many.
struct BackpackStack {
    QString stackId;
    QString name;
    QString quantity;
    QString typeName; // ItemTypeTable::nameOf of the type code
    QString itemId;

    bool operator==(const BackpackStack&) const = default;
};

// Reply "15": entries "|*|" apart, each five fields "|￥|" apart (stackId, name, quantity,
// typeCode, itemId; more are ignored), then "|）|" and the capacity.
class BackpackReply {
public:
    // Nothing for an empty payload or one that does not split into exactly two parts at "|）|".
    // Entries with fewer than five fields are left out; an empty item part gives no stacks.
    static std::optional<BackpackReply> parse(ByteView data);

    // What an entry with more than five fields gives: the backpack list ignores the rest, a
    // single offered stack (the trade) is refused.
    enum class ExtraFields { Ignored, Refused };
    // One entry: stackId, name, quantity, typeCode, itemId, "|￥|" apart; nothing with fewer
    // than five fields.
    static std::optional<BackpackStack> parseStack(ByteView entry, ExtraFields extra = ExtraFields::Ignored);

    // The entry list layout that other lists share: entries "|*|" apart, each split into all of
    // its fields "|￥|" apart (views into `list`, which must outlive them). An empty list has
    // no entries.
    static std::vector<std::vector<ByteView>> entries(ByteView list);

    std::vector<BackpackStack> stacks;
    QString capacity;
};

} // namespace qp
