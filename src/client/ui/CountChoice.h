#pragma once

class QComboBox;

namespace qp::ui {

// A reply may name any count, and a drop-down list of every count from 1 would hold the
// user-interface thread for minutes on a huge one. A count list shows at most this many: more
// than any stack or breakthrough needs.
inline constexpr int MAX_COUNT_CHOICES = 9999;

// Replaces the items of `choice` by "1", "2", … up to `count` (at most MAX_COUNT_CHOICES; none
// when `count` is 0 or less), each with its count as item data, and leaves nothing chosen.
void fillCountChoice(QComboBox& choice, int count);

} // namespace qp::ui
