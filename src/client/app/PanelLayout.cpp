/*
 * Computes the screen rectangle of each game panel from the main window's rectangle, then keeps
 * only the panels that are open. The panels form three columns: two have widths that are fixed
 * fractions of the main width, and the nearby column takes whatever width is left. Each lower
 * panel fills the height left below the panel above it. The resource view keeps its own size and
 * is placed near the middle of the map.
 */
#include "app/PanelLayout.h"

#include "ui/Placement.h"

namespace qp {
namespace {

// Unlike QRect::right(), which is x + width - 1, this returns the first column past the rectangle,
// so the next panel starts exactly where this one ends, without overlap or gap.
int rightOf(const QRect& r) {
    return r.x() + r.width();
}
int bottomOf(const QRect& r) {
    return r.y() + r.height();
}

} // namespace

QStringList PanelLayout::gamePanels() {
    return {PanelLayout::ATTRIBUTES, PanelLayout::MAP,       PanelLayout::NEARBY,
            PanelLayout::CHAT,       PanelLayout::FUNCTIONS, PanelLayout::INFORMATION};
}

QHash<QString, QRect> PanelLayout::compute(const QRect& main, const QSet<QString>& open, const QSize& resourceView) {
    const int left = main.x();
    const int top = main.y();
    const int w = main.width();
    const int h = main.height();

    // Example for a main window at (0,0) sized 900 x 640: attributes is 200 x 400 at (9,32); map
    // starts at x 209 and is 562 wide (562.5 cut); nearby starts at 771 and is 900-200-562-14 =
    // 124 wide; chat starts at y 432 and is 640-400-37 = 203 high.
    const QRect attributes(left + 9, top + 32, ui::wholePixels(w / 4.5), ui::wholePixels(h / 1.6));
    const QRect map(rightOf(attributes), attributes.y(), ui::wholePixels(w / 1.6), attributes.height());
    const QRect nearby(rightOf(map), map.y(), w - attributes.width() - map.width() - 14, map.height());
    const QRect chat(map.x(), bottomOf(map), map.width(), h - map.height() - 37);
    const QRect functions(nearby.x(), bottomOf(nearby), nearby.width(), h - nearby.height() - 37);
    const QRect information(attributes.x(), bottomOf(attributes), attributes.width(), h - attributes.height() - 37);
    // With the default empty size, the view's left edge lands on the map's centre line, 35 pixels
    // below the map's top.
    const QRect resources(ui::wholePixels(map.x() + map.width() / 2.0 - resourceView.width() / 1.5), map.y() + 35,
                          resourceView.width(), resourceView.height());

    const QHash<QString, QRect> all{{ATTRIBUTES, attributes}, {MAP, map},
                                    {NEARBY, nearby},         {CHAT, chat},
                                    {FUNCTIONS, functions},   {INFORMATION, information},
                                    {RESOURCES, resources}};
    QHash<QString, QRect> placed;
    // Names in `open` that match no panel are ignored, and every panel not named in `open` is left
    // out of the result.
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (open.contains(it.key())) {
            placed.insert(it.key(), it.value());
        }
    }
    return placed;
}

} // namespace qp
