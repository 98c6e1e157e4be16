#pragma once

#include "server/store/BackpackStore.h"
#include "server/trade/TradeBook.h"
#include "server/world/ItemCatalog.h"
#include "text/ByteSet.h"

#include <vector>

// The trade's texts on the wire, built from the server's own record of the offers.
namespace qp::server::tradeTexts {

// An offer as push "08" carries it: stack id, name, quantity, type code, item id, "|￥|" apart.
ByteSet entry(const ItemCatalog& items, const TradeBook::Offer& offer);

// Whether one side's part of a summary ("11") lists exactly the side's offers: one piece per
// offer, its five fields each followed by "|￥|" and the piece followed by "|*|", in any order.
bool summaryMatches(ByteView text, const ItemCatalog& items, const TradeBook::Side& side);

// The stack choice of reply "47": stack id "|￥|" name, entries "|*|" apart (kinds the world no
// longer has are left out).
ByteSet stackChoice(const ItemCatalog& items, const std::vector<Stack>& stacks);

} // namespace qp::server::tradeTexts
