#pragma once

#include "ui/Dialogs.h"

namespace qp::ui {

// The dialogs the program shows: standard message boxes and questions (with the warning icon
// for 48 and the information icon for 64), and the shared prompt of MessageDialog. Every call
// may come from any thread and returns when the player has answered. They take the
// application's theme like every other window.
class QtDialogs : public Dialogs {
public:
    // Message boxes and questions are at least this wide, and wider than their title by the
    // room a title bar's icon and buttons take, so that the title shows whole.
    static constexpr int MIN_BOX_WIDTH = 280;
    static constexpr int TITLE_BAR_ROOM = 160;

    void messageBox(QWidget* owner, const QString& text, const QString& title, Icon icon) override;
    bool question(QWidget* owner, const QString& text, const QString& title) override;
    void prompt(const QString& text) override;
};

} // namespace qp::ui
