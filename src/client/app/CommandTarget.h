#pragma once

#include <QString>

namespace qp {

// The main window's numbered commands, as reply handlers and workers post them.
enum MainCommand : int {
    OpenUpdateForm = 1,
    OpenLoginForm = 2,
    OpenNoticeForm = 3,
    EnterCharacterCreation = 4,
    EnterGame = 5,
    ShowPrompt = 6,
    RequestVersion = 7,
};

// What the main window offers the dispatcher: run a command on the user-interface thread and
// wait until it has finished. The main window is registered under MAIN_WINDOW.
class CommandTarget {
public:
    static inline const QString MAIN_WINDOW = QStringLiteral("MainWindow");

    virtual ~CommandTarget() = default;
    virtual void post(int command) = 0;
};

} // namespace qp
