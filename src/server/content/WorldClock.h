#pragma once

#include <cstdint>

namespace qp::server {

// The world's era and year, advancing with real time: starting at (era, year) at the moment
// `since` (Unix seconds), one year passes every `secondsPerYear`, and after `yearsPerEra` years
// a new era begins at year 1.
struct WorldClock {
    int64_t era = 1;
    int64_t year = 1;
    int64_t since = 0;
    int64_t secondsPerYear = 3600;
    int64_t yearsPerEra = 10000;

    struct Reading {
        int64_t era;
        int64_t year;
    };
    Reading at(int64_t now) const;
};

} // namespace qp::server
