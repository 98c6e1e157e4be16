#pragma once

#include <QString>

class QWidget;

namespace qp::ui {

// The shared modal prompt over the main window. `show` may be called from any thread: it has the
// user-interface thread open the prompt window with its text (modal, centred over the main
// window, "//" shown as an empty line between paragraphs) and returns when the player has
// closed it. A caller on the dispatch thread thus holds back later replies.
class MessageDialog {
public:
    MessageDialog() = delete;

    // The window prompts are centred over and owned by; the main window sets itself here.
    static void setMainWindow(QWidget* mainWindow);
    static QWidget* mainWindow();

    static void show(const QString& text);

private:
    static void open(const QString& text);
};

} // namespace qp::ui
