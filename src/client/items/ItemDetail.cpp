/*
 * Turns the detail text of reply "13" into an ItemDetail. parse accepts the text only when it
 * splits into exactly five or seven fields. It converts each field from GBK, maps the type code
 * through ItemTypeTable and expands the description's paragraph breaks. splitAttributes then sorts
 * the attribute field into positive and negative lines, merging repeated ids through addTo.
 */
#include "items/ItemDetail.h"

#include "items/ItemTypeTable.h"
#include "platform/Gbk.h"
#include "protocol/Separators.h"
#include "text/Number.h"
#include "text/Split.h"
#include "ui/MarkupText.h"

#include <algorithm>

namespace qp {
namespace {

constexpr std::size_t SHORT_LAYOUT = 5;
constexpr std::size_t LONG_LAYOUT = 7;
constexpr int ATTRIBUTE_FIELDS = 3;
constexpr ByteView PARAGRAPH_BREAK = "/\xBB\xBB\xD0\xD0\xB7\xFB/"; // "/换行符/"

// Merges by id within one list only. The first entry for an id appends a line; a later one keeps
// that line's position, takes the newer name and adds its value. For example, a +3 then a +2 gives
// one line of 5. An id that shows up once positive and once negative lands in both lists, because
// the caller picks the list by sign before merging.
void addTo(std::vector<ItemAttribute>& list, const QString& id, const QString& name, int64_t value) {
    auto same = std::find_if(list.begin(), list.end(), [&id](const ItemAttribute& line) { return line.id == id; });
    if (same == list.end()) {
        list.push_back({id, name, value});
        return;
    }
    same->name = name;
    same->value += value;
}

} // namespace

std::optional<ItemDetail> ItemDetail::parse(ByteView text) {
    const std::vector<ByteSet> fields = splitText(text, separators::FIELD_SEPARATOR);
    if (fields.size() != SHORT_LAYOUT && fields.size() != LONG_LAYOUT) {
        return std::nullopt;
    }
    ItemDetail detail;
    detail.pictureLink = fromGbk(fields[0]);
    detail.name = fromGbk(fields[1]);
    detail.typeName = ItemTypeTable::nameOf(fromGbk(fields[2]));
    detail.description = fromGbk(ui::MarkupText::expandBreaks(fields[3], PARAGRAPH_BREAK));
    // Set from the raw field, not from the parsed lines. A field whose entries are all dropped
    // (every value 0, or too few parts) still counts as having attributes.
    detail.hasAttributes = !fields[4].empty();
    splitAttributes(fields[4], detail.positive, detail.negative);
    if (fields.size() == LONG_LAYOUT) {
        detail.creator = fromGbk(fields[5]);
        detail.grade = fromGbk(fields[6]);
    }
    return detail;
}

void ItemDetail::splitAttributes(ByteView text, std::vector<ItemAttribute>& positive,
                                 std::vector<ItemAttribute>& negative) {
    for (const ByteSet& entry : splitText(text, separators::STAR_SEPARATOR)) {
        const std::vector<ByteSet> fields = splitText(entry, separators::PAREN_SEPARATOR, ATTRIBUTE_FIELDS);
        // An entry cut short, such as "id|）|name" with no value, is dropped whole rather than
        // stored with a default.
        if (fields.size() < ATTRIBUTE_FIELDS) {
            continue;
        }
        const int64_t value = toInt(fields[2]);
        if (value == 0) {
            continue;
        }
        // Zero values were skipped above, so the sign alone picks the list.
        addTo(value > 0 ? positive : negative, fromGbk(fields[0]), fromGbk(fields[1]), value);
    }
}

} // namespace qp
