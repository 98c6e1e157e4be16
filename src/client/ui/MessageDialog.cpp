/*
 * Opens the shared modal prompt on the user-interface thread, owned by and centred over a main
 * window that any thread may set or read under a mutex.
 */
#include "ui/MessageDialog.h"

#include "ui/MarkupText.h"
#include "ui/Placement.h"
#include "ui/PromptWindow.h"
#include "ui/ReplyGate.h"
#include "ui/ReturnToActiveWindow.h"
#include "ui/UiThread.h"

#include <QPointer>
#include <QWidget>
#include <mutex>

namespace qp::ui {
namespace {

std::mutex g_mainWindowMutex;
// A QPointer turns null once the main window is destroyed, so later prompts open with no owner and
// centreOver leaves them where they are.
QPointer<QWidget> g_mainWindow;

} // namespace

void MessageDialog::setMainWindow(QWidget* mainWindow) {
    std::lock_guard lock(g_mainWindowMutex);
    g_mainWindow = mainWindow;
}

QWidget* MessageDialog::mainWindow() {
    std::lock_guard lock(g_mainWindowMutex);
    return g_mainWindow.data();
}

void MessageDialog::show(const QString& text) {
    // The text travels with its own request: two prompts at once each show their own.
    runOnUiThread([text] { open(text); });
}

void MessageDialog::open(const QString& text) {
    QWidget* owner = mainWindow();
    ReturnToActiveWindow returnTo;
    PromptWindow window(owner);
    window.setText(MarkupText::expandBreaks(text, QStringLiteral("//")));
    centreOver(&window, owner);
    runModal(window);
}

} // namespace qp::ui
