/*
 * Computes relative luminance and contrast ratio with the WCAG formulas. It moves a text colour
 * toward white or black in twentieths until the contrast against the background reaches 4.5:1.
 */
#include "ui/ReadableColour.h"

#include <algorithm>
#include <cmath>

namespace qp::ui {
namespace {

constexpr double ENOUGH = 4.5;

double channel(double value) {
    // Linearises one sRGB channel given in 0..1.
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& colour) {
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

QColor mix(const QColor& from, const QColor& to, double share) {
    return QColor::fromRgbF(static_cast<float>(from.redF() + (to.redF() - from.redF()) * share),
                            static_cast<float>(from.greenF() + (to.greenF() - from.greenF()) * share),
                            static_cast<float>(from.blueF() + (to.blueF() - from.blueF()) * share));
}

} // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    // The 0.05 added to each side keeps the ratio finite for black: black on white gives 1.05 /
    // 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor& text, const QColor& background) {
    if (contrastRatio(text, background) >= ENOUGH) {
        return text;
    }
    // Backgrounds with luminance below 0.18 move the text toward white; all others move it toward
    // black.
    const QColor target = luminance(background) < 0.18 ? QColor(Qt::white) : QColor(Qt::black);
    // Each step adds 5%, and the first mix that reaches 4.5 is returned; step 20 is the target
    // colour itself.
    for (int step = 1; step <= 20; ++step) {
        const QColor moved = mix(text, target, step / 20.0);
        if (contrastRatio(moved, background) >= ENOUGH) {
            return moved;
        }
    }
    // Reached only when even pure white or black falls short of 4.5; the target is returned
    // anyway.
    return target;
}

} // namespace qp::ui
