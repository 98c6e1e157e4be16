/*
 * Builds the trade texts from the server's own record of the offers. `entryFields` makes the five
 * fields of one offer. `entry` and `stackChoice` trim the separator that `build` leaves after the
 * last field. `summaryMatches` keeps those trailing separators, because the client's summary
 * repeats them.
 */
#include "server/trade/TradeTexts.h"

#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "text/Number.h"
#include "text/Split.h"

#include <algorithm>

namespace qp::server::tradeTexts {
namespace {

// An item kind missing from the catalog still gives five fields, with an empty name and type 0.
FieldList entryFields(const ItemCatalog& items, const TradeBook::Offer& offer) {
    const ItemCatalog::Kind* kind = items.findKind(offer.item);
    FieldList fields(separators::YUAN_SEPARATOR);
    fields.add(offer.stack);
    fields.add(kind ? ByteView(kind->name) : ByteView());
    fields.add(offer.quantity);
    fields.add(kind ? kind->type : int64_t{0});
    fields.add(offer.item);
    return fields;
}

} // namespace

ByteSet entry(const ItemCatalog& items, const TradeBook::Offer& offer) {
    ByteSet text = entryFields(items, offer).build();
    text.resize(text.size() - separators::YUAN_SEPARATOR.size()); // no separator after the last field
    return text;
}

// The text's pieces and the side's own pieces are compared as sorted lists, so order does not
// matter, but each duplicate and each field must match exactly.
bool summaryMatches(ByteView text, const ItemCatalog& items, const TradeBook::Side& side) {
    if (!text.empty() && !text.ends_with(separators::STAR_SEPARATOR)) {
        return false;
    }
    std::vector<ByteSet> told = splitBytes(text, separators::STAR_SEPARATOR);
    std::vector<ByteSet> held;
    for (const TradeBook::Offer& offer : side.offers) {
        held.push_back(entryFields(items, offer).build());
    }
    std::sort(told.begin(), told.end());
    std::sort(held.begin(), held.end());
    return told == held;
}

// The star separator is trimmed only when some entry was added, so a list with no known kinds
// gives an empty text.
ByteSet stackChoice(const ItemCatalog& items, const std::vector<Stack>& stacks) {
    FieldList entries(separators::STAR_SEPARATOR);
    for (const Stack& stack : stacks) {
        if (const ItemCatalog::Kind* kind = items.findKind(stack.item)) {
            FieldList entry(separators::YUAN_SEPARATOR);
            entry.add(stack.id);
            entry.add(kind->name);
            ByteSet piece = entry.build();
            piece.resize(piece.size() - separators::YUAN_SEPARATOR.size());
            entries.add(piece);
        }
    }
    ByteSet text = entries.build();
    if (!text.empty()) {
        text.resize(text.size() - separators::STAR_SEPARATOR.size());
    }
    return text;
}

} // namespace qp::server::tradeTexts
