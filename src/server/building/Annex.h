#pragma once

#include "text/ByteSet.h"

#include <cstdint>
#include <string>

namespace qp::server {

// One annex of a building: a place of its own inside it, of one of the world's annex kinds.
struct Annex {
    int64_t id = 0;
    int64_t building = 0;
    int64_t owner = 0;
    int64_t kind = 0; // Construction::Annex::kind
    ByteSet name;
    ByteSet story;       // "信息"
    ByteSet outsideLink; // what the map shows; "0" or empty when none was given
    ByteSet insideLink;

    // Its place key: "annex-" and the id (world places never start with "annex").
    std::string key() const { return "annex-" + std::to_string(id); }
};

} // namespace qp::server
