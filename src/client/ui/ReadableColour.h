#pragma once

#include <QColor>

namespace qp::ui {

// A text colour that reads on `background`: the colour itself when it stands out enough
// (contrast ratio 4.5:1), otherwise the same hue moved toward light (on a dark background) or
// dark (on a light one) until it does.
QColor readableOn(const QColor& text, const QColor& background);

// The contrast ratio of two colours, 1 (none) to 21 (black on white).
double contrastRatio(const QColor& a, const QColor& b);

} // namespace qp::ui
