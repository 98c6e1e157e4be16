/*
 * Turns the technique and great-dao replies into plain structures, separate from the widgets. Each
 * parser first cuts the body at the first NUL with untilNul, then splits it with splitTextViews on
 * one of four separators. Numbers are read with toInt and text with fromGbk. Error codes arrive as
 * a single value and are told apart from data by the number of pieces. Shapes that a parser does
 * not recognise fall back to each structure's default kind.
 */
#include "cultivation/CultivationReplies.h"

#include "platform/Gbk.h"
#include "protocol/Separators.h"
#include "text/Number.h"
#include "text/Split.h"

namespace qp::cultivation {
namespace {

using separators::FIELD_SEPARATOR;
using separators::PAREN_SEPARATOR;
using separators::STAR_SEPARATOR;
using separators::YUAN_SEPARATOR;

// A thin wrapper over splitTextViews; the views point into `text`, so they must not outlive the
// reply data.
std::vector<ByteView> split(ByteView text, ByteView separator) {
    return splitTextViews(text, separator);
}

} // namespace

int valueOf(ByteView body) {
    return toInt(body);
}

// The text is encoded to GBK first so that it reads by the same number rule as a reply; "12" gives
// 12.
int valueOf(const QString& text) {
    return toInt(toGbk(text));
}

std::vector<Insight> parseInsights(ByteView list) {
    std::vector<Insight> insights;
    // Each entry must split into exactly two pieces. "3|￥|name" gives {3, name}, while "3" alone
    // or "3|￥|a|￥|b" is skipped.
    for (ByteView entry : split(list, STAR_SEPARATOR)) {
        const std::vector<ByteView> pieces = split(entry, YUAN_SEPARATOR);
        if (pieces.size() == 2) {
            insights.push_back({toInt(pieces[0]), fromGbk(pieces[1])});
        }
    }
    return insights;
}

std::optional<std::vector<std::pair<int, TechniqueEntry>>> parseTechniqueList(ByteView body) {
    const ByteView text = untilNul(body);
    const std::vector<ByteView> parts = split(text, STAR_SEPARATOR);
    // No parts at all, or a single part reading -1 or -2, means the player has no technique, and
    // the result is nothing.
    if (parts.empty() || (parts.size() == 1 && (toInt(parts[0]) == -1 || toInt(parts[0]) == -2))) {
        return std::nullopt;
    }
    std::vector<std::pair<int, TechniqueEntry>> entries;
    for (ByteView part : parts) {
        const std::vector<ByteView> pieces = split(part, YUAN_SEPARATOR);
        if (pieces.size() != 3) {
            continue;
        }
        const int slot = toInt(pieces[0]);
        // Slot numbers outside 1..TechniqueCache::SLOTS are dropped without a message.
        if (slot < 1 || slot > TechniqueCache::SLOTS) {
            continue;
        }
        // The first piece is used twice: as the integer slot in the pair and as the text of the
        // entry's first field.
        entries.emplace_back(slot, TechniqueEntry{fromGbk(pieces[0]), fromGbk(pieces[1]), fromGbk(pieces[2])});
    }
    return entries;
}

std::vector<std::pair<int, QString>> parseEquippedList(ByteView body) {
    const ByteView text = untilNul(body);
    std::vector<std::pair<int, QString>> equipped;
    // The empty and -1 cases give an empty list rather than nothing, so the caller sees the same
    // result as "no technique equipped".
    if (text.empty() || toInt(text) == -1) {
        return equipped;
    }
    // The nesting here is the reverse of the other lists: entries are separated by YUAN_SEPARATOR
    // and pieces by FIELD_SEPARATOR.
    for (ByteView part : split(text, YUAN_SEPARATOR)) {
        const std::vector<ByteView> pieces = split(part, FIELD_SEPARATOR);
        if (pieces.size() != 2) {
            continue;
        }
        const int equipSlot = toInt(pieces[0]);
        if (equipSlot >= 1 && equipSlot <= TechniqueCache::EQUIP_SLOTS) {
            equipped.emplace_back(equipSlot, fromGbk(pieces[1]));
        }
    }
    return equipped;
}

std::optional<std::vector<int>> parseEquippable(ByteView body) {
    const std::vector<ByteView> parts = split(untilNul(body), YUAN_SEPARATOR);
    // Only a lone -1 gives nothing; every other part becomes an integer by toInt, with no range
    // check.
    if (parts.size() == 1 && toInt(parts[0]) == -1) {
        return std::nullopt;
    }
    std::vector<int> equippable;
    for (ByteView part : parts) {
        equippable.push_back(toInt(part));
    }
    return equippable;
}

EquipResult parseEquipResult(ByteView body) {
    const ByteView text = untilNul(body);
    const std::vector<ByteView> pieces = split(text, FIELD_SEPARATOR);
    // Two pieces give (technique slot, equip slot); for example "4|&|2" puts technique 4 into
    // equip slot 2.
    if (pieces.size() == 2) {
        return {EquipResult::Kind::Equipped, toInt(pieces[0]), toInt(pieces[1])};
    }
    EquipResult result;
    // Only a single -2 means the slot is occupied; every other shape keeps the default Failed.
    if (pieces.size() == 1 && toInt(text) == -2) {
        result.kind = EquipResult::Kind::Occupied;
    }
    return result;
}

TechniqueOffer parseTechniqueOffer(ByteView body) {
    using Kind = TechniqueOffer::Kind;
    TechniqueOffer offer;
    const ByteView text = untilNul(body);
    if (text.empty()) {
        return offer;
    }
    const std::vector<ByteView> fields = split(text, FIELD_SEPARATOR);
    // The status comes from the first field, so "1|&|..." is read as 1 even when more fields
    // follow.
    const int status = fields.empty() ? 0 : toInt(fields[0]);
    switch (status) {
    case -1:
        return offer;
    case -2:
        offer.kind = Kind::RealmTooLow;
        // The realm is optional: "-2" alone gives RealmTooLow with an empty realm.
        offer.realm = fields.size() > 1 ? fromGbk(fields[1]) : QString();
        return offer;
    case -3:
        offer.kind = Kind::NoInsight;
        return offer;
    case 1:
        break;
    default:
        offer.kind = Kind::Ignored;
        return offer;
    }
    // Status 1 with any field count other than seven stays Error.
    if (fields.size() != 7) {
        return offer;
    }
    offer.kind = Kind::Ready;
    // The second field is itself an insight list, split by STAR_SEPARATOR and YUAN_SEPARATOR.
    offer.insights = parseInsights(fields[1]);
    offer.cultivationCost = fromGbk(fields[2]);
    offer.insightsNeeded = fromGbk(fields[3]);
    offer.total = fromGbk(fields[4]);
    offer.outcome = fromGbk(fields[5]);
    offer.step = fromGbk(fields[6]);
    return offer;
}

ImproveInfo parseImproveInfo(ByteView body) {
    ImproveInfo info;
    const ByteView text = untilNul(body);
    const std::vector<ByteView> fields = split(text, FIELD_SEPARATOR);
    if (text.empty()) {
        info.kind = ImproveInfo::Kind::Empty;
    } else if (fields.size() == 1 && toInt(fields[0]) == -1) {
        info.kind = ImproveInfo::Kind::Refused;
    } else if (fields.size() == 3) {
        info = {ImproveInfo::Kind::Shown, toInt(fields[0]), fromGbk(fields[1]), fromGbk(fields[2])};
    }
    return info;
}

BreakthroughOffer parseBreakthroughOffer(ByteView body) {
    using Kind = BreakthroughOffer::Kind;
    BreakthroughOffer offer;
    const ByteView text = untilNul(body);
    const std::vector<ByteView> fields = split(text, FIELD_SEPARATOR);
    // Zero or one field is a single value: "5" gives 5, and an empty body gives -1.
    if (fields.size() <= 1) {
        offer.kind = Kind::Single;
        offer.value = text.empty() ? -1 : toInt(text);
        return offer;
    }
    // Five fields whose insight field splits into nothing stay Ignored, as does any count other
    // than five.
    if (fields.size() != 5 || split(fields[0], STAR_SEPARATOR).empty()) {
        return offer;
    }
    offer.kind = Kind::Offered;
    offer.insights = parseInsights(fields[0]);
    offer.most = fromGbk(fields[1]);
    offer.total = fromGbk(fields[2]);
    offer.step = fromGbk(fields[3]);
    offer.outcome = fromGbk(fields[4]);
    return offer;
}

GreatDaoList parseGreatDaoList(ByteView body) {
    GreatDaoList list;
    const ByteView text = untilNul(body);
    // Here -1 is compared as text, so only an exact "-1" matches, not another spelling of the same
    // number.
    if (text.empty() || text == "-1") {
        return list;
    }
    // PAREN_SEPARATOR splits the body into the rows part and the count that follows it.
    const std::vector<ByteView> fields = split(text, PAREN_SEPARATOR);
    if (fields.size() != 2) {
        return list;
    }
    list.ok = true;
    list.count = fromGbk(fields[1]);
    for (ByteView part : split(fields[0], YUAN_SEPARATOR)) {
        const std::vector<ByteView> pieces = split(part, FIELD_SEPARATOR);
        if (pieces.size() == 4) {
            list.rows.push_back(
                GreatDaoRow{fromGbk(pieces[0]), fromGbk(pieces[1]), fromGbk(pieces[2]), fromGbk(pieces[3])});
        } else {
            // A blank row keeps its place, so row i of the result still matches row i of the grid.
            list.rows.push_back(std::nullopt);
        }
    }
    return list;
}

std::optional<GreatDaoOffer> parseGreatDaoOffer(ByteView body) {
    const ByteView text = untilNul(body);
    if (text.empty() || toInt(text) == -1) {
        return std::nullopt;
    }
    const std::vector<ByteView> fields = split(text, FIELD_SEPARATOR);
    // A body of exactly six fields becomes an offer: the insights first, then five text fields in
    // the order of GreatDaoOffer.
    if (fields.size() != 6) {
        return std::nullopt;
    }
    return GreatDaoOffer{parseInsights(fields[0]), fromGbk(fields[1]), fromGbk(fields[2]),
                         fromGbk(fields[3]),       fromGbk(fields[4]), fromGbk(fields[5])};
}

std::optional<QString> messageFor(const ResultTable& table, ByteView body) {
    const ByteView text = untilNul(body);
    if (text.empty()) {
        // table.empty may itself be nullopt, in which case an empty body shows nothing.
        return table.empty;
    }
    const int value = toInt(text);
    // Codes are checked in table order, so the first matching code wins. For example, body "1"
    // with values {{1, "完成"}} gives "完成".
    for (const auto& [code, message] : table.values) {
        if (code == value) {
            return message;
        }
    }
    return std::nullopt;
}

} // namespace qp::cultivation
