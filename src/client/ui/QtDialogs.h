#pragma once

#include "ui/Dialogs.h"

namespace qp::ui {

// The dialogs the program shows: standard message boxes and questions (with the warning icon
// for 48 and the information icon for 64), and the shared prompt of MessageDialog. Every call
// may come from any thread and returns when the player has answered.
class QtDialogs : public Dialogs {
public:
    void messageBox(QWidget* owner, const QString& text, const QString& title, Icon icon) override;
    bool question(QWidget* owner, const QString& text, const QString& title) override;
    void prompt(const QString& text) override;
};

} // namespace qp::ui
