/*
 * Parses the replies of the material exchange. Each parser splits the payload into fields with the
 * field separator and returns nothing unless the count is exactly the one it expects. Fields are
 * read by index from 1. choices splits one field further through BackpackReply entries.
 */
#include "buildings/MaterialReply.h"

#include "items/BackpackReply.h"
#include "platform/Gbk.h"
#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "text/Number.h"

namespace qp {
namespace {

constexpr std::size_t CHOICE_PARTS = 2;

FieldList fieldsOf(ByteView data) {
    FieldList fields(separators::FIELD_SEPARATOR);
    fields.parse(untilNul(data));
    return fields;
}

} // namespace

int32_t MaterialReply::code(ByteView data) {
    return toInt(untilNul(data));
}

int MaterialReply::fieldCount(ByteView data) {
    return fieldsOf(data).count();
}

std::optional<std::vector<MaterialChoice>> MaterialReply::choices(ByteView field) {
    const std::vector<std::vector<ByteView>> entries = BackpackReply::entries(field);
    // No entries gives nothing, so the offered list stays as it is. Entries that all have the
    // wrong shape give an empty list instead, which clears the list.
    if (entries.empty()) {
        return std::nullopt;
    }
    std::vector<MaterialChoice> offered;
    for (const std::vector<ByteView>& parts : entries) {
        if (parts.size() == CHOICE_PARTS) {
            // The stack id is read by the number rule, and the name is decoded from GBK.
            offered.push_back({toInt(parts[0]), fromGbk(parts[1])});
        }
    }
    return offered;
}

std::optional<PlaceMaterials> MaterialReply::place(ByteView data) {
    const FieldList fields = fieldsOf(data);
    if (fields.count() != 3) {
        return std::nullopt;
    }
    // The picture link stays as raw bytes, and the choices may be nothing.
    return PlaceMaterials{fields.text(1), fromGbk(fields.text(2)), choices(fields.text(3))};
}

std::optional<OwnedMaterial> MaterialReply::owned(ByteView data) {
    const FieldList fields = fieldsOf(data);
    if (fields.count() != 2) {
        return std::nullopt;
    }
    return OwnedMaterial{fromGbk(fields.text(1)), fromGbk(fields.text(2))};
}

std::optional<AddedMaterial> MaterialReply::added(ByteView data) {
    const FieldList fields = fieldsOf(data);
    if (fields.count() != 4) {
        return std::nullopt;
    }
    // Only the quantity is read as an integer; the other fields are decoded as text.
    return AddedMaterial{fromGbk(fields.text(1)), fromGbk(fields.text(2)), fields.integer(3), fromGbk(fields.text(4))};
}

std::optional<QString> MaterialReply::withdrawn(ByteView data) {
    const FieldList fields = fieldsOf(data);
    if (fields.count() != 3) {
        return std::nullopt;
    }
    // Only the third field is used; the first two are ignored.
    return fromGbk(fields.text(3));
}

} // namespace qp
