/*
 * Shows standard message boxes and yes/no questions on the user-interface thread. An empty title
 * falls back to "信息：", "\r\n" becomes "\n", the buttons take Chinese labels, and a spacer widens
 * the box so its title fits. Each box lives inside runOnUiThread with a ReturnToActiveWindow and a
 * ReplyGate::Hold alive for its whole life. Prompts are handed to MessageDialog instead.
 */
#include "ui/QtDialogs.h"

#include "ui/MessageDialog.h"
#include "ui/ReplyGate.h"
#include "ui/ReturnToActiveWindow.h"
#include "ui/UiThread.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <algorithm>

namespace qp::ui {
namespace {

QString titleOrDefault(const QString& title) {
    return title.isEmpty() ? QStringLiteral("信息：") : title;
}

// "\r\n" in a message is one line break on screen.
QString shown(const QString& text) {
    return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// A message box sizes itself to its text; a short text would leave too little room for the title.
void widenForTitle(QMessageBox& box) {
    // A title 200 pixels wide gives max(280, 200 + 160) = 360; a 50-pixel title gives 280.
    const int width = std::max(QtDialogs::MIN_BOX_WIDTH,
                               box.fontMetrics().horizontalAdvance(box.windowTitle()) + QtDialogs::TITLE_BAR_ROOM);
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        // The spacer fills a new bottom row across every column and has zero height, so it forces
        // the width without adding visible space; a box whose layout is not a grid keeps its own
        // size.
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
}

} // namespace

void QtDialogs::messageBox(QWidget* owner, const QString& text, const QString& title, Icon icon) {
    runOnUiThread([&] {
        // Declared before the hold, so it is destroyed after it: the gate releases first, then the
        // earlier active window is raised and refocused.
        ReturnToActiveWindow returnTo;
        ReplyGate::Hold hold;
        QMessageBox box(icon == Icon::Warning ? QMessageBox::Warning : QMessageBox::Information, titleOrDefault(title),
                        shown(text), QMessageBox::Ok, owner);
        box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
        box.setAccessibleDescription(shown(text)); // read when it opens (the box raises the alert)
        widenForTitle(box);
        box.exec();
    });
}

bool QtDialogs::question(QWidget* owner, const QString& text, const QString& title) {
    // Stays false when runOnUiThread does not run the work, so that case reads as "no".
    bool yes = false;
    runOnUiThread([&] {
        ReturnToActiveWindow returnTo;
        ReplyGate::Hold hold;
        QMessageBox box(QMessageBox::Question, titleOrDefault(title), shown(text), QMessageBox::Yes | QMessageBox::No,
                        owner);
        box.button(QMessageBox::Yes)->setText(QStringLiteral("是"));
        box.button(QMessageBox::No)->setText(QStringLiteral("否"));
        box.setAccessibleDescription(shown(text));
        widenForTitle(box);
        yes = box.exec() == QMessageBox::Yes;
    });
    return yes;
}

void QtDialogs::prompt(const QString& text) {
    MessageDialog::show(text);
}

} // namespace qp::ui
