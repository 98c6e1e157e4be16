/*
 * Tests drive the real Qt dialogs of QtDialogs and MessageDialog with no user. Each test installs
 * a ModalWatcher whose handler records what the modal window shows, then clicks a button to close
 * it, which lets the blocking call under test return. What was seen is copied into plain structs
 * and checked only after that call returns. Tests that call from a std::thread keep this thread in
 * QTest::qWaitFor, so the event loop runs here: the dialog appears on this thread and the
 * watcher's timer can fire. One test installs a refusing hand-off with setUiHandOff and must reset
 * it to nullptr before it ends.
 */
#include "ModalWatcher.h"

#include "ui/MessageDialog.h"
#include "ui/PromptWindow.h"
#include "ui/QtDialogs.h"
#include "ui/UiThread.h"

#include <QAbstractButton>
#include <QDialog>
#include <QMessageBox>
#include <QTest>
#include <QWidget>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

using qp::ui::Icon;

// A copy of a message box, taken inside the watcher before the box is closed, so the checks can
// run after the blocking call has returned.
struct Shown {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QWidget* parent = nullptr;
    QStringList buttons;
};

// The button list starts empty in the initializer and is then filled from the live box's buttons,
// in the order the box lists them.
Shown inspect(QMessageBox* box) {
    Shown shown{box->windowTitle(), box->text(), box->icon(), box->parentWidget(), {}};
    for (QAbstractButton* button : box->buttons()) {
        shown.buttons << button->text();
    }
    return shown;
}

// The third case passes an empty title and expects a fixed default title, so an empty title is
// replaced rather than shown blank.
TEST(QtDialogs, MessageBoxesCarryIconTitleOwnerAndText) {
    struct Case {
        Icon icon;
        QString title;
        QMessageBox::Icon expectedIcon;
        QString expectedTitle;
    };
    const Case cases[] = {
        {Icon::Warning, QStringLiteral("警告！"), QMessageBox::Warning, QStringLiteral("警告！")},
        {Icon::Information, QStringLiteral("提示："), QMessageBox::Information, QStringLiteral("提示：")},
        {Icon::Information, QString(), QMessageBox::Information, QStringLiteral("信息：")},
    };
    // A plain widget that is never shown; it is still expected to become the box's parent.
    QWidget owner;
    qp::ui::QtDialogs dialogs;
    for (const Case& c : cases) {
        Shown shown;
        // A new watcher for each case: its destructor stops the timer, so a handler that captures
        // this case's shown never fires during the next case.
        ModalWatcher watcher([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            shown = inspect(box);
            box->button(QMessageBox::Ok)->click();
        });
        // The text carries a CR LF pair, and the box is expected to show it with a bare LF. The
        // call blocks until the watcher clicks Ok.
        dialogs.messageBox(&owner, QStringLiteral("帐号注册成功！\r\n恭喜"), c.title, c.icon);
        EXPECT_EQ(shown.icon, c.expectedIcon);
        EXPECT_EQ(shown.title, c.expectedTitle);
        EXPECT_EQ(shown.text, QStringLiteral("帐号注册成功！\n恭喜"));
        EXPECT_EQ(shown.parent, &owner);
        // Exactly one button, whose caption must be this string rather than whatever Qt would put
        // on Ok.
        EXPECT_EQ(shown.buttons, QStringList{QStringLiteral("确定")});
    }
}

// Runs once answering Yes and once answering No. question must return true only for Yes, and it
// accepts a null owner.
TEST(QtDialogs, QuestionAnswersWhatThePlayerPressed) {
    qp::ui::QtDialogs dialogs;
    for (const bool yes : {true, false}) {
        ModalWatcher watcher([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        EXPECT_EQ(dialogs.question(nullptr, QStringLiteral("确定吗？"), QStringLiteral("信息：")), yes);
    }
}

// The handler compares the box's thread with qApp's thread, so a box created on the worker would
// fail the onUiThread check.
TEST(QtDialogs, MessageBoxFromAWorkerThreadIsShownOnTheUiThread) {
    qp::ui::QtDialogs dialogs;
    // Atomic because the worker writes it and the qWaitFor predicate on this thread reads it.
    std::atomic<bool> done{false};
    Shown shown;
    bool onUiThread = false;
    ModalWatcher watcher([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        shown = inspect(box);
        onUiThread = box->thread() == qApp->thread();
        box->button(QMessageBox::Ok)->click();
    });
    std::thread worker([&] {
        dialogs.messageBox(nullptr, QStringLiteral("请文明游戏！"), QStringLiteral("警告："), Icon::Warning);
        done = true;
    });
    // qWaitFor processes events while it waits, which lets the dialog run on this thread and the
    // watcher's timer fire. 60000 ms is only a bound for a stalled run.
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 60000));
    worker.join();
    EXPECT_TRUE(onUiThread);
    EXPECT_EQ(shown.title, QStringLiteral("警告："));
    EXPECT_EQ(shown.parent, nullptr);
}

// Each hand-off is counted and refused (false), so none of the three calls may open a window or
// block.
TEST(QtDialogs, AWorkerGoesThroughTheInstalledHandOffAndAClosedOneReleasesIt) {
    // At shutdown the client's hand-off refuses work: a worker asking for a dialog then must
    // not wait for a user-interface thread that no longer serves it.
    std::atomic<int> handOffs{0};
    // The work function is dropped unrun; returning false tells the caller it was not taken.
    qp::ui::setUiHandOff([&](std::function<void()>) {
        ++handOffs;
        return false;
    });
    // Any dialog that opens here is a failure. reject closes it so the worker is not left waiting
    // forever.
    ModalWatcher watcher([](QWidget* modal) {
        ADD_FAILURE() << "a dialog opened: " << modal->windowTitle().toStdString();
        qobject_cast<QDialog*>(modal)->reject();
    });
    std::atomic<bool> done{false};
    std::thread worker([&] {
        qp::ui::QtDialogs dialogs;
        dialogs.messageBox(nullptr, QStringLiteral("x"), QString(), Icon::Warning);
        // A refused question must read as false.
        EXPECT_FALSE(dialogs.question(nullptr, QStringLiteral("y"), QString()));
        dialogs.prompt(QStringLiteral("z"));
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 60000));
    worker.join();
    // Reset before the test ends, so later tests take the default path again.
    qp::ui::setUiHandOff(nullptr);
    // One hand-off each for messageBox, question and prompt.
    EXPECT_EQ(handOffs.load(), 3);
}

// The main window at 100,50 with size 1000×700 has its centre at (100 + 500, 50 + 350) = (600,
// 400), which is the point checked below.
TEST(MessageDialog, PromptsFromAWorkerOpenOneAfterTheOtherCentredOverTheMainWindow) {
    QWidget mainWindow;
    mainWindow.setGeometry(100, 50, 1000, 700);
    mainWindow.show();
    // Prompts are expected to take this window as parent. It is cleared again before mainWindow
    // goes out of scope.
    qp::ui::MessageDialog::setMainWindow(&mainWindow);

    struct Opened {
        QString title;
        QString text;
        QWidget* parent;
        QPoint centre;
        // The worker's count of finished calls when the prompt appeared: 0 for the first prompt, 1
        // for the second, which proves the calls are sequential.
        int returnedBefore;
    };
    QList<Opened> opened;
    std::atomic<int> returned{0};
    ModalWatcher watcher([&](QWidget* modal) {
        auto* prompt = qobject_cast<qp::ui::PromptWindow*>(modal);
        ASSERT_NE(prompt, nullptr);
        // The centre comes from the prompt's position and size, and is compared with the main
        // window's centre allowing 2 pixels of Manhattan distance for rounding.
        const QPoint centre(prompt->x() + prompt->width() / 2, prompt->y() + prompt->height() / 2);
        opened.append({prompt->windowTitle(), prompt->text(), prompt->parentWidget(), centre, returned.load()});
        const auto buttons = prompt->findChildren<QAbstractButton*>();
        ASSERT_EQ(buttons.size(), 1);
        EXPECT_EQ(buttons[0]->text(), QStringLiteral("确定"));
        buttons[0]->click();
    });
    std::thread worker([&] {
        // A double slash in a prompt's text is expected to become a blank line between two
        // paragraphs (an LF, LF pair), checked below.
        qp::ui::QtDialogs().prompt(QStringLiteral("第一段//第二段"));
        ++returned;
        // Text that looks like a colour tag, expected to be shown verbatim.
        qp::ui::MessageDialog::show(QStringLiteral("/#红色/ 甲"));
        ++returned;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return returned.load() == 2; }, 60000));
    worker.join();
    qp::ui::MessageDialog::setMainWindow(nullptr);

    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].title, QStringLiteral("提示："));
    EXPECT_EQ(opened[0].text, QStringLiteral("第一段\n\n第二段"));
    EXPECT_EQ(opened[0].parent, &mainWindow);
    EXPECT_LE((opened[0].centre - QPoint(600, 400)).manhattanLength(), 2);
    EXPECT_EQ(opened[0].returnedBefore, 0);
    EXPECT_EQ(opened[1].text, QStringLiteral("/#红色/ 甲")); // no colour tags in prompts
    EXPECT_EQ(opened[1].returnedBefore, 1);                  // asked only after the first closed
}

// Two threads ask for a prompt while the user-interface thread is busy: each shows its own text.
TEST(MessageDialog, TwoPromptsAtOnceShowTheirOwnTexts) {
    // Filled by the watcher on this thread.
    QStringList texts;
    ModalWatcher watcher([&](QWidget* modal) {
        auto* prompt = qobject_cast<qp::ui::PromptWindow*>(modal);
        ASSERT_NE(prompt, nullptr);
        texts << prompt->text();
        prompt->findChildren<QAbstractButton*>().at(0)->click();
    });
    std::atomic<int> returned{0};
    std::thread first([&] {
        qp::ui::MessageDialog::show(QStringLiteral("甲"));
        ++returned;
    });
    std::thread second([&] {
        qp::ui::MessageDialog::show(QStringLiteral("乙"));
        ++returned;
    });
    // Sleeping without processing events keeps both workers waiting at once, so both requests are
    // pending when the loop starts. The order of showing is not fixed, so the texts are sorted by
    // code point before the comparison.
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // both wait for this thread
    EXPECT_TRUE(QTest::qWaitFor([&] { return returned.load() == 2; }, 60000));
    first.join();
    second.join();
    texts.sort();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("乙"), QStringLiteral("甲")}));
}

} // namespace
