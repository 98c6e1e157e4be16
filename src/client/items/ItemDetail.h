#pragma once

#include "text/ByteSet.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace qp {

// One attribute line of an item: its id, its name and the sum of its values.
struct ItemAttribute {
    QString id;
    QString name;
    int64_t value = 0;

    bool operator==(const ItemAttribute&) const = default;
};

// The item detail text of reply "13": picture link, name, type code, description and
// attributes "|&|" apart, and in the longer layout also creator and grade.
class ItemDetail {
public:
    // Nothing unless the text has exactly five or seven fields.
    static std::optional<ItemDetail> parse(ByteView text);

    // The attribute text: entries "|*|" apart, each "id|）|name|）|value" (more fields are
    // ignored). Entries with fewer than three fields or a value of 0 are left out; positive
    // values go to `positive`, negative ones to `negative`, and an id listed again with the same
    // sign adds its value to the line it already has.
    static void splitAttributes(ByteView text, std::vector<ItemAttribute>& positive,
                                std::vector<ItemAttribute>& negative);

    QString pictureLink;
    QString name;
    QString typeName;           // ItemTypeTable::nameOf of the type code
    QString description;        // paragraph breaks already expanded
    bool hasAttributes = false; // false when the attribute field is empty
    std::vector<ItemAttribute> positive;
    std::vector<ItemAttribute> negative;
    std::optional<QString> creator; // the longer layout only
    std::optional<QString> grade;
};

} // namespace qp
