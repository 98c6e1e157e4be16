#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace qp::server {

// The seven attributes of a character, in the order a creation request lists them:
// 体质, 悟性, 心境, 神识, 灵魂, 气运, 身法.
struct Attributes {
    enum Index { CONSTITUTION, COMPREHENSION, MIND, SENSE, SOUL, LUCK, AGILITY, COUNT };

    std::array<int64_t, COUNT> values{};

    int64_t& operator[](Index i) { return values[i]; }
    int64_t operator[](Index i) const { return values[i]; }

    int64_t sum() const {
        int64_t total = 0;
        for (const int64_t v : values) {
            total += v;
        }
        return total;
    }

    Attributes plus(const Attributes& other) const {
        Attributes total;
        for (int i = 0; i < COUNT; ++i) {
            total.values[i] = values[i] + other.values[i];
        }
        return total;
    }
};

// The key of each attribute in the world file, in the order of Attributes::Index.
inline constexpr std::array<std::string_view, Attributes::COUNT> ATTRIBUTE_KEYS = {
    "constitution", "comprehension", "mind", "sense", "soul", "luck", "agility"};

} // namespace qp::server
