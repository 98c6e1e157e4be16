#pragma once

#include <QColor>

namespace qp::ui::ink {

// The colours of the client's ink-wash look, shared by the theme and the pictures the client
// draws itself: rice paper, ink and jade.
inline const QColor PAPER(0xf4, 0xee, 0xe0);
inline const QColor PAPER_LIGHT(0xfb, 0xf8, 0xf0);
inline const QColor PAPER_SHADE(0xe6, 0xdd, 0xc8);
inline const QColor INK(0x23, 0x21, 0x1d);
inline const QColor INK_FADED(0x8c, 0x86, 0x78);
inline const QColor JADE(0x5b, 0x8a, 0x74);

} // namespace qp::ui::ink
