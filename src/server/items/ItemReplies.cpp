/*
 * Builds the item reply payloads with FieldList, then cuts the separator that follows the last
 * field wherever a reply wants separators only between fields. Kinds or attributes the catalog no
 * longer finds are skipped, so a reply can hold fewer entries than the stacks or values given.
 * detail returns its outer list untrimmed, so each of its fields keeps its following separator.
 */
#include "server/items/ItemReplies.h"

#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "text/Number.h"

namespace qp::server::itemReplies {
namespace {

// The fields joined with the separator between them only (no separator after the last).
ByteSet joined(const FieldList& list) {
    // Removes the last separator.size() bytes; an empty build is returned as it is, so the size
    // cannot go below zero.
    ByteSet out = list.build();
    if (!out.empty()) {
        out.resize(out.size() - list.separator().size());
    }
    return out;
}

} // namespace

ByteSet backpack(const ItemCatalog& items, const std::vector<Stack>& stacks) {
    FieldList entries(separators::STAR_SEPARATOR);
    for (const Stack& stack : stacks) {
        const ItemCatalog::Kind* kind = items.findKind(stack.item);
        if (!kind) {
            continue;
        }
        FieldList fields(separators::YUAN_SEPARATOR);
        fields.add(stack.id);
        fields.add(kind->name);
        fields.add(stack.quantity);
        fields.add(kind->type);
        fields.add(kind->id);
        entries.add(joined(fields));
    }
    // An empty backpack still gives the paren separator and the capacity, e.g. just the separator
    // and 40 for capacity 40.
    return joined(entries) + ByteSet(separators::PAREN_SEPARATOR) + decimal(items.backpackCapacity);
}

ByteSet detail(const ItemCatalog& items, const ItemCatalog::Kind& kind, ByteView pictureLink, ByteView none) {
    FieldList attributes(separators::STAR_SEPARATOR);
    for (const ItemCatalog::AttributeValue& value : kind.attributes) {
        const ItemCatalog::Attribute* attribute = items.findAttribute(value.attribute);
        if (!attribute) {
            continue;
        }
        FieldList entry(separators::PAREN_SEPARATOR);
        entry.add(attribute->id);
        entry.add(attribute->name);
        entry.add(value.value);
        attributes.add(joined(entry));
    }
    FieldList fields(separators::FIELD_SEPARATOR);
    fields.add(pictureLink);
    fields.add(kind.name);
    fields.add(kind.type);
    fields.add(kind.description);
    fields.add(joined(attributes));
    if (!kind.grade.empty() || !kind.creator.empty()) {
        // Creator and grade go as a pair or not at all: with only a grade the creator goes as
        // `none`, and with neither both fields are left out.
        fields.add(kind.creator.empty() ? ByteView(none) : ByteView(kind.creator));
        fields.add(kind.grade.empty() ? ByteView(none) : ByteView(kind.grade));
    }
    return fields.build();
}

ByteSet resources(const ItemCatalog& items, const std::vector<ResourceLeft>& left) {
    FieldList records(separators::OUTER_SEPARATOR);
    for (const ResourceLeft& entry : left) {
        // entry.resource is used without a check, so every ResourceLeft passed in must point to a
        // resource.
        const ItemCatalog::Kind* kind = items.findKind(entry.resource->kind);
        if (!kind) {
            continue;
        }
        FieldList fields(separators::INNER_SEPARATOR);
        fields.add(kind->id);
        fields.add(kind->name);
        fields.add(entry.quantity);
        fields.add(entry.resource->ticks);
        fields.add(entry.resource->yield);
        fields.add(kind->type);
        fields.add(entry.resource->id);
        fields.add(GATHER_BY_HAND);
        fields.add(ALLOCATION_PUBLIC);
        records.add(joined(fields));
    }
    // The count is taken after unknown kinds were skipped, so a list whose kinds are all unknown
    // also gives "-1".
    return records.count() == 0 ? ByteSet("-1") : joined(records);
}

ByteSet gathered(const Stack& stack, int64_t resourceId, int64_t left) {
    // The stack's id and quantity come before the yuan separator, and the resource id and what is
    // left come after it; e.g. stack 7 holding 12, gathered from resource 3 with 40 left, gives 7,
    // 12, 3 and 40 in that order.
    return decimal(stack.id) + ByteSet(separators::FIELD_SEPARATOR) + decimal(stack.quantity) +
           ByteSet(separators::YUAN_SEPARATOR) + decimal(resourceId) + ByteSet(separators::FIELD_SEPARATOR) +
           decimal(left);
}

} // namespace qp::server::itemReplies
