#pragma once

#include "text/ByteSet.h"

#include <cstdint>
#include <string>

namespace qp::server {

// One building as the game plays it: a place of its own with an owner and an access level.
struct Building {
    int64_t id = 0; // its key is this number in decimal
    int64_t owner = 0;
    int64_t access = 0; // AccessLevel
    std::string site;   // the place it stands at; "离开" leads there
    ByteSet name;
    ByteSet story;       // "信息"
    ByteSet outsideLink; // what the map shows
    ByteSet insideLink;  // kept for the inside view; empty or "0" when none was given
};

} // namespace qp::server
