#include "ui/GamePanel.h"

#include "ui/WindowStacking.h"

#include <QWidget>

namespace qp::ui {
namespace {

const char* const GAME_PANEL = "gamePanel";

} // namespace

void makeTranslucent(QWidget& window) {
    window.setWindowOpacity(PANEL_OPACITY / 255.0);
}

void prepareGamePanel(QWidget& panel, const QString& name) {
    panel.setObjectName(name);
    panel.setWindowTitle(name);
    panel.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    panel.setAttribute(Qt::WA_DeleteOnClose);
    panel.setAutoFillBackground(true);
    // A thin ink border, so that the tiles stay apart over the ink-wash background; the rule
    // matches the panel only, not its controls.
    panel.setProperty(GAME_PANEL, true);
    panel.setAttribute(Qt::WA_StyledBackground);
    panel.setStyleSheet(
        QStringLiteral("[gamePanel=\"true\"] { background-color: #f6f1e5; border: 1px solid #8c8171; }"));
    makeTranslucent(panel);
    WindowStacking::install();
}

bool isGamePanel(const QWidget& window) {
    return window.property(GAME_PANEL).toBool();
}

} // namespace qp::ui
