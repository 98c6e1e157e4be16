/*
 * Binds F6 and Shift+F6, across the whole application, to moving through the visible game panels
 * in PanelLayout order. The chosen panel is raised and the focus returns to a control inside it.
 */
#include "app/PanelKeys.h"

#include "app/ClientContext.h"
#include "app/PanelLayout.h"
#include "ui/Keys.h"

#include <QApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace qp {

QWidget* focusPanel(ClientContext& context, int step) {
    QList<QWidget*> open;
    for (const QString& name : PanelLayout::gamePanels()) {
        if (QWidget* panel = context.windows.window(name); panel != nullptr && panel->isVisible()) {
            open.append(panel);
        }
    }
    if (open.isEmpty()) {
        return nullptr;
    }
    // indexOf gives -1 when the active window is not one of the visible panels.
    const qsizetype at = open.indexOf(QApplication::activeWindow());
    const qsizetype count = open.size();
    // Wraps both ways. With 4 panels, the active one at 0 and step -1: (0 - 1) % 4 is -1, adding 4
    // gives 3, and 3 % 4 is 3. With no panel active, a positive step picks the first panel and any
    // other step picks the last.
    const qsizetype next = at < 0 ? (step > 0 ? 0 : count - 1) : ((at + step) % count + count) % count;
    QWidget* panel = open[next];
    panel->raise();
    panel->activateWindow();
    // The panel's last focused child gets the focus back if it is still visible; otherwise the
    // first control does.
    if (QWidget* last = panel->focusWidget(); last != nullptr && last->isVisible()) {
        last->setFocus(Qt::TabFocusReason);
    } else {
        ui::focusFirstControl(*panel);
    }
    return panel;
}

void installPanelKeys(ClientContext& context, QWidget& mainWindow) {
    const std::pair<QKeySequence, int> keys[] = {{QKeySequence(Qt::Key_F6), 1},
                                                 {QKeySequence(Qt::SHIFT | Qt::Key_F6), -1}};
    for (const auto& [key, step] : keys) {
        auto* shortcut = new QShortcut(key, &mainWindow);
        // ApplicationShortcut makes the key work while a panel window, rather than the main
        // window, is active.
        shortcut->setContext(Qt::ApplicationShortcut);
        QObject::connect(shortcut, &QShortcut::activated, &mainWindow, [&context, step] { focusPanel(context, step); });
    }
}

} // namespace qp
