#include "ui/WindowStacking.h"

#include "ui/GamePanel.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace qp::ui {
namespace {

// When the player last activated a window, as a count of activations (0: never).
const char* const ACTIVATED = "qpActivated";

quint64 activatedAt(const QWidget* window) {
    return window->property(ACTIVATED).toULongLong();
}

} // namespace

WindowStacking::WindowStacking(QObject* parent) : QObject(parent) {
    qApp->installEventFilter(this);
}

void WindowStacking::install() {
    static QPointer<WindowStacking> installed;
    if (installed.isNull() && qApp != nullptr) {
        installed = new WindowStacking(qApp);
    }
}

bool WindowStacking::isOverTheGame(const QWidget* window) {
    if (window == nullptr || !window->isWindow() || !window->isVisible() || isGamePanel(*window)) {
        return false;
    }
    switch (window->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop:
        return false;
    default:
        break;
    }
    return window->parentWidget() != nullptr || qobject_cast<const QDialog*>(window) != nullptr;
}

QList<QWidget*> WindowStacking::windowsOverTheGame() {
    QList<QWidget*> windows;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (isOverTheGame(window)) {
            windows.append(window);
        }
    }
    std::stable_sort(windows.begin(), windows.end(), [](const QWidget* a, const QWidget* b) {
        const bool aModal = a->isModal();
        const bool bModal = b->isModal();
        if (aModal != bModal) {
            return bModal;
        }
        return activatedAt(a) < activatedAt(b);
    });
    return windows;
}

void WindowStacking::raiseOverTheGame() {
    const QWidgetList topLevels = QApplication::topLevelWidgets();
    // Before the game and after it there is no panel to stay above.
    if (std::none_of(topLevels.begin(), topLevels.end(),
                     [](const QWidget* window) { return window->isVisible() && isGamePanel(*window); })) {
        return;
    }
    for (QWidget* window : windowsOverTheGame()) {
        window->raise();
    }
}

void WindowStacking::schedule() {
    if (m_scheduled) {
        return;
    }
    m_scheduled = true;
    // After the event: the window manager has raised the window the player clicked by then.
    QTimer::singleShot(0, this, [this] {
        m_scheduled = false;
        raiseOverTheGame();
    });
}

bool WindowStacking::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::WindowActivate && event->type() != QEvent::MouseButtonPress) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr) {
        return false;
    }
    if (event->type() == QEvent::WindowActivate) {
        // Sent to a window and to each of its widgets: the window itself counts.
        if (widget->isWindow()) {
            widget->setProperty(ACTIVATED, ++m_activations);
            schedule();
        }
        return false;
    }
    // A press in a window over the game raises that window alone, as it should.
    if (!isOverTheGame(widget->window())) {
        schedule();
    }
    return false;
}

} // namespace qp::ui
