/*
 * Checks the fields of a new-building ("21") request and builds a NewBuilding from accepted data.
 * Two callers share the single-field checks. readNewBuilding splits the data, applies every check
 * and only then derives the key and numbers. faultOf runs the name, link and story checks first so
 * it can name the faulty field, and otherwise defers to readNewBuilding.
 */
#include "server/building/BuildingRules.h"

#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "server/building/AccessRules.h"
#include "server/character/CharacterRules.h"
#include "text/Gbk.h"
#include "text/Number.h"

namespace qp::server::buildingRules {
namespace {

constexpr std::size_t MAX_KEY_BYTES = 64;

// The fixed values the form sends for its two hidden lists.
constexpr const char* RACE_FIELD_UTF8 = "无限制";
constexpr ByteView LEVEL_FIELD = "4";

} // namespace

bool validStory(ByteView story) {
    // Example: 2000 or 2001 bytes halve to 1000 and pass, while 2002 bytes halve to 1001 and fail.
    if (story.empty() || story.size() / 2 > MAX_STORY_COUNT || !isValidGbk(story)) {
        return false;
    }
    if (story.find(separators::AREA_SEPARATOR) != ByteView::npos ||
        story.find(separators::OUTER_SEPARATOR) != ByteView::npos) {
        return false;
    }
    for (std::size_t i = 0; i < story.size(); ++i) {
        const auto byte = static_cast<unsigned char>(story[i]);
        // A lead byte above 0x80 skips its trail byte, so a trail byte equal to '|' is not
        // refused.
        if (byte > 0x80) {
            ++i; // a two-byte character
            continue;
        }
        const bool control = (byte < 0x20 && byte != '\n' && byte != '\r' && byte != '\t') || byte == 0x7F;
        if (control || byte == '|') {
            return false;
        }
    }
    return true;
}

bool validOutsideLink(ByteView link) {
    return link == "0" || characterRules::validLink(link);
}

bool validInsideLink(ByteView link) {
    return link.empty() || validOutsideLink(link);
}

bool wellFormedMaterials(ByteView field) {
    // The trailing '/' means every piece below finds its closing '/', so end is never npos.
    if (field.empty() || field.back() != '/') {
        return false;
    }
    std::size_t at = 0;
    while (at < field.size()) {
        const std::size_t end = field.find('/', at);
        const ByteView piece = field.substr(at, end - at);
        const std::size_t bar = piece.find('|');
        // Example "12|3|": bar is 2 and the piece has five bytes, giving id "12" and quantity "3".
        // An empty piece, as in "//", has no bar and fails.
        if (bar == ByteView::npos || piece.size() < bar + 2 || piece.back() != '|') {
            return false;
        }
        const ByteView id = piece.substr(0, bar);
        const ByteView quantity = piece.substr(bar + 1, piece.size() - bar - 2);
        // Eighteen digits stay below INT64_MAX.
        if (!isDigits(id) || !isDigits(quantity) || id.size() > 18 || quantity.size() > 18) {
            return false;
        }
        at = end + 1;
    }
    return true;
}

Fault faultOf(ByteView data) {
    FieldList fields(separators::FIELD_SEPARATOR);
    // Fields are numbered from 1 here: the name is 1, the story 7 and the player id 10.
    if (fields.parse(data) != 10) {
        return Fault::Other;
    }
    if (!characterRules::validName(fields.bytes(1))) {
        return Fault::Name;
    }
    if (!validOutsideLink(fields.bytes(4)) || !validInsideLink(fields.bytes(5))) {
        return Fault::Link;
    }
    if (!validStory(fields.bytes(7))) {
        return Fault::Story;
    }
    // Anything the earlier checks pass but readNewBuilding refuses (fixed fields, materials,
    // access, place) is reported as Other.
    ByteSet ignored;
    return readNewBuilding(data, ignored) ? Fault::None : Fault::Other;
}

std::optional<NewBuilding> readNewBuilding(ByteView data, ByteSet& playerIdField) {
    FieldList fields(separators::FIELD_SEPARATOR);
    if (fields.parse(data) != 10) {
        return std::nullopt;
    }
    // Written as soon as the parse succeeds, even when a later check refuses the request.
    playerIdField = fields.bytes(10);
    NewBuilding b;
    b.name = fields.bytes(1);
    b.outsideLink = fields.bytes(4);
    b.insideLink = fields.bytes(5);
    b.story = fields.bytes(7);
    const ByteSet access = fields.bytes(8);
    const ByteSet place = fields.bytes(9);
    // The race constant is UTF-8 source text, so it is converted to GBK before the comparison.
    const bool fixedOk = fields.bytes(2) == gbk(RACE_FIELD_UTF8) && fields.bytes(3) == LEVEL_FIELD;
    const bool ok = fixedOk && characterRules::validName(b.name) && validOutsideLink(b.outsideLink) &&
                    validInsideLink(b.insideLink) && wellFormedMaterials(fields.bytes(6)) && validStory(b.story) &&
                    access.size() == 1 && isDigits(access) && accessRules::validLevel(toInt64(access)) &&
                    !place.empty() && place.size() <= MAX_KEY_BYTES;
    if (!ok) {
        return std::nullopt;
    }
    b.nameKey = characterRules::nameKey(b.name);
    b.access = toInt64(access);
    b.place = std::string(place);
    return b;
}

} // namespace qp::server::buildingRules
