#pragma once

class QWidget;

namespace qp {

class ClientContext;

// The keyboard's way between the game panels, which are windows of their own: F6 goes to the
// next open panel (in the order PanelLayout::gamePanels gives), Shift+F6 to the previous one,
// from any window of the client. The panel comes forward with the focus on its first control.
void installPanelKeys(ClientContext& context, QWidget& mainWindow);

// Moves to the open panel `step` places after the active one (before it when negative; the first
// or the last when no panel is active). Returns the panel, or null when none is open.
QWidget* focusPanel(ClientContext& context, int step);

} // namespace qp
