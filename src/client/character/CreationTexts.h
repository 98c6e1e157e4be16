#pragma once

#include <QString>
#include <array>

namespace qp::creation {

// The innate bonuses of a race, in the order 体质, 悟性, 心境, 神识, 灵魂, 气运, 身法; shown only,
// never sent.
struct Race {
    QString name;
    std::array<int, 7> bonuses;
    QString help;
};

const std::array<Race, 4>& races();

// The help text of each attribute, in the same order.
const std::array<QString, 7>& attributeHelp();

} // namespace qp::creation
