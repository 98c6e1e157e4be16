#pragma once

#include "server/store/BackpackStore.h"
#include "server/world/ItemCatalog.h"
#include "text/ByteSet.h"

#include <cstdint>
#include <vector>

// The payloads of the item replies, built from the world's item kinds and stored quantities.
namespace qp::server::itemReplies {

// The gathering type and allocation type the resource records carry; "16" must send them back.
inline constexpr ByteView GATHER_BY_HAND = "1";
inline constexpr ByteView ALLOCATION_PUBLIC = "0";

// "15": stacks "|*|" apart, each stack id, name, quantity, type code, item id "|￥|" apart, then
// "|）|" and the capacity. Stacks of kinds the world no longer has are left out.
ByteSet backpack(const ItemCatalog& items, const std::vector<Stack>& stacks);

// "13": picture link, name, type code, description, attributes (id "|）|" name "|）|" value,
// entries "|*|" apart), each followed by "|&|"; with a grade or a creator also creator and
// grade (the missing one as `none`).
ByteSet detail(const ItemCatalog& items, const ItemCatalog::Kind& kind, ByteView pictureLink, ByteView none);

struct ResourceLeft {
    const ItemCatalog::Resource* resource = nullptr;
    int64_t quantity = 0;
};
// "12": records "/外分割/" apart, each of nine fields "|内分割|" apart: item id, name, quantity
// left, ticks, yield, type code, resource id, gathering type, allocation type. "-1" when there
// is nothing to list.
ByteSet resources(const ItemCatalog& items, const std::vector<ResourceLeft>& left);

// "16" after a success: stack id "|&|" its quantity "|￥|" resource id "|&|" what is left.
ByteSet gathered(const Stack& stack, int64_t resourceId, int64_t left);

} // namespace qp::server::itemReplies
