#pragma once

#include <QString>

class QWidget;

namespace qp::ui {

// Game panels and the forms over the game are drawn translucent: 180 of 255.
inline constexpr int PANEL_OPACITY = 180;

// The one way a window is made translucent.
void makeTranslucent(QWidget& window);

// What every game panel sets up first: named for the window registry, titled with its name, a
// frameless tool window of its owner (so that its geometry is exactly the tile the layout gives
// it), deleted when closed, painted on its own background and translucent. The windows over the
// game stay above the panels (WindowStacking).
void prepareGamePanel(QWidget& panel, const QString& name);

// Whether `window` was set up by prepareGamePanel.
bool isGamePanel(const QWidget& window);

} // namespace qp::ui
