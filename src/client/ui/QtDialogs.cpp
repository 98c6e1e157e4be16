#include "ui/QtDialogs.h"

#include "ui/MessageDialog.h"
#include "ui/UiThread.h"

#include <QAbstractButton>
#include <QMessageBox>

namespace qp::ui {
namespace {

QString titleOrDefault(const QString& title) {
    return title.isEmpty() ? QStringLiteral("信息：") : title;
}

// "\r\n" in a message is one line break on screen.
QString shown(const QString& text) {
    return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

void QtDialogs::messageBox(QWidget* owner, const QString& text, const QString& title, Icon icon) {
    runOnUiThread([&] {
        QMessageBox box(icon == Icon::Warning ? QMessageBox::Warning : QMessageBox::Information, titleOrDefault(title),
                        shown(text), QMessageBox::Ok, owner);
        box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
        box.exec();
    });
}

bool QtDialogs::question(QWidget* owner, const QString& text, const QString& title) {
    bool yes = false;
    runOnUiThread([&] {
        QMessageBox box(QMessageBox::Question, titleOrDefault(title), shown(text), QMessageBox::Yes | QMessageBox::No,
                        owner);
        box.button(QMessageBox::Yes)->setText(QStringLiteral("是"));
        box.button(QMessageBox::No)->setText(QStringLiteral("否"));
        yes = box.exec() == QMessageBox::Yes;
    });
    return yes;
}

void QtDialogs::prompt(const QString& text) {
    MessageDialog::show(text);
}

} // namespace qp::ui
