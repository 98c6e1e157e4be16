#pragma once

#include "text/ByteSet.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// What the server accepts in the texts of a new building ("21").
namespace qp::server::buildingRules {

// A story counts as the foundation form counts it: its GBK bytes halved.
inline constexpr std::size_t MAX_STORY_COUNT = 1000;

// 1 to 1,000 counted characters of GBK text; line breaks and tabs are its only control
// characters, and no separator text ('|', "/分隔符2/", "/外分割/") appears in it.
bool validStory(ByteView story);

// The outside picture: an http/https link or "0" (none). The inside one may also be empty.
bool validOutsideLink(ByteView link);
bool validInsideLink(ByteView link);

// The materials field as the form writes it: one or more "ID|QUANTITY|/" pieces of digits.
bool wellFormedMaterials(ByteView field);

// The ten fields of "21" after the checks above (the player id is the handler's business).
struct NewBuilding {
    ByteSet name;
    ByteSet nameKey;
    ByteSet outsideLink;
    ByteSet insideLink;
    ByteSet story;
    int64_t access = 0;
    std::string place;
};

// Which field of a refused "21" was wrong, so the player can be told: the name, a picture link
// or the story; Other for anything a form never sends.
enum class Fault { None, Name, Link, Story, Other };
Fault faultOf(ByteView data);

// Reads "21"'s data: name, "无限制", "4", outside link, inside link, materials, story, access
// level (1 to 5), place, player id, each followed by "|&|". Nothing when any field is wrong.
std::optional<NewBuilding> readNewBuilding(ByteView data, ByteSet& playerIdField);

} // namespace qp::server::buildingRules
