#pragma once

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace qp::ui {

// Held while a modal window is open. Closing a modal window activates its parent (often the
// main window), and the window manager then stacks the game panels over the feature window the
// player was using; this puts that window back on top and gives it the focus again.
class ReturnToActiveWindow {
public:
    ReturnToActiveWindow() : m_window(QApplication::activeWindow()) {}
    ~ReturnToActiveWindow() {
        if (m_window && m_window->isVisible()) {
            m_window->raise();
            m_window->activateWindow();
        }
    }

    ReturnToActiveWindow(const ReturnToActiveWindow&) = delete;
    ReturnToActiveWindow& operator=(const ReturnToActiveWindow&) = delete;

private:
    QPointer<QWidget> m_window;
};

} // namespace qp::ui
