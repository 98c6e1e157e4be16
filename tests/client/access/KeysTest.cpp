/*
 * Drives windows with the keyboard alone. Each KeyRow opens a scene or the game screen through the
 * Keys fixture, presses a key where the focus is and then checks one effect; a second test steps
 * Tab through four forms. The fixture keeps the scene it built in m_scene, with m_sceneAlive to
 * notice a scene that deleted itself on close. m_window and m_flag let rows observe what happened.
 * Rows share state only through the fixture, so dropScene and clearing the flag must run after
 * each row before the next one starts.
 */
#include "SceneFixture.h"

#include "account/LoginForm.h"
#include "app/PanelKeys.h"
#include "app/PanelLayout.h"
#include "character/AttributePanel.h"
#include "items/BackpackForm.h"
#include "platform/ConfigStore.h"
#include "world/FunctionBar.h"
#include "world/MapWindow.h"
#include "world/NearbyPanel.h"
#include "world/ProbeRules.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <functional>

namespace {

// Every feature without a mouse: each row is a window, the key pressed where the focus is and
// what must follow.
class Keys : public SceneFixture {
public: // the rows of the table below work on the fixture
    using SceneFixture::m_context;
    using SceneFixture::m_dialogs;

    // Builds the scene of that name and shows it; the fixture keeps it.
    QWidget* openScene(const QString& name) {
        // Searches the scene list by name and builds the first match; assigning to m_scene
        // destroys any scene still held from before.
        for (const qp::scenes::Scene& scene : qp::scenes::allScenes(m_context)) {
            if (scene.name == name) {
                m_scene = scene.build();
                // dropScene uses this pointer to tell whether closing deleted the scene, because
                // resetting m_scene after that would delete it a second time.
                m_sceneAlive = m_scene.get();
                m_scene->show();
                settle();
                return m_scene.get();
            }
        }
        // An unknown name fails the test and returns nullptr, so the row then reaches press with a
        // null target, where its ASSERT_NE stops it.
        ADD_FAILURE() << "no scene " << name.toStdString();
        return nullptr;
    }
    // The game screen, its panels open; with the area grid when `areas`.
    void openGame(bool areas) {
        // The screen is held in m_scene, as openScene does, so dropScene tears it down the same
        // way; unlike openScene, this calls no show.
        m_scene = qp::scenes::gameScreen(m_context, areas);
        m_sceneAlive = m_scene.get();
        settle();
    }
    // Finds a panel by name through the context's windows, which is how the game-screen rows reach
    // the map, the nearby list and the function bar.
    QWidget* panel(const QString& name) const { return m_context.windows.window(name); }

    // Activates the window of `target`, gives `target` the focus and presses the key there.
    void press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        ASSERT_NE(target, nullptr);
        if (target->window()->windowType() == Qt::Popup) {
            target->window()->show(); // a pop-up takes the keys without becoming the active window
        } else {
            // Any other window must be active before the key goes in; a failed activation stops
            // the row here.
            ASSERT_TRUE(activate(target->window()));
        }
        // Focus is set after activation because activating a window can move the focus to the
        // window's own first control.
        target->setFocus();
        QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
        // Lets queued events run, so the effect the row checks has already happened.
        settle();
    }

    // True when the fixture's recording dialogs logged a message with exactly this text; rows
    // check shown messages this way instead of waiting for a box.
    bool recorded(const QString& text) const {
        for (const auto& entry : m_dialogs.entries()) {
            if (entry.text == text) {
                return true;
            }
        }
        return false;
    }

    // Closes every window and lets the scene go (a window that deletes itself when closed may be
    // gone already).
    void dropScene() {
        // Closes every other top-level window first, so panels and prompts the row opened are gone
        // before the scene itself is released.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window != m_scene.get()) {
                window->close();
            }
        }
        // If closing already deleted the scene, the pointer is released rather than deleted, so
        // reset does not free it twice.
        if (m_sceneAlive.isNull()) {
            static_cast<void>(m_scene.release());
        }
        m_scene.reset();
        settle();
    }

    std::unique_ptr<QWidget> m_scene;
    QPointer<QWidget> m_sceneAlive;
    QPointer<QWidget> m_window; // the window a row works on, to see it close
    bool m_flag = false;        // something a row watches for happened
};

struct KeyRow {
    const char* window;
    const char* key;
    // An ASSERT inside act, for example in press, only returns from that lambda; happened is still
    // called, so the row fails there as well.
    std::function<void(Keys&)> act;      // opens the window and presses the key
    std::function<bool(Keys&)> happened; // the effect
};

TEST_F(Keys, EveryWindowAnswersItsKeys) {
    // The lookup tolerates a null window, so a scene that could not be built becomes a null target
    // that press reports.
    const auto child = [](QWidget* window, const char* name) {
        return window == nullptr ? nullptr : window->findChild<QWidget*>(QString::fromLatin1(name));
    };
    // Builds the usual row action: open the scene, remember its window in m_window and press Esc
    // on the named control, or on the window itself when focus is null.
    const auto closes = [child](const char* scene, const char* focus) {
        return [=](Keys& t) {
            QWidget* window = t.openScene(QString::fromLatin1(scene));
            t.m_window = window;
            t.press(focus == nullptr ? window : child(window, focus), Qt::Key_Escape);
        };
    };
    // The window counts as closed whether it was deleted (the QPointer went null) or only hidden.
    const auto closed = [](Keys& t) { return t.m_window.isNull() || !t.m_window->isVisible(); };

    const KeyRow rows[] = {
        {"注册", "Enter in 密保邮箱 submits (no server answers here)",
         [child](Keys& t) { t.press(child(t.openScene(QStringLiteral("registration")), "emailEdit"), Qt::Key_Return); },
         [](Keys& t) {
             // qWaitFor keeps processing events until the message appears or the wait times out,
             // because with no server the failure message does not come at once with the key
             // press.
             return QTest::qWaitFor([&] { return t.recorded(QStringLiteral("请求失败或服务器繁忙！请稍候重试！")); });
         }},
        {"注册", "Esc goes back to the login form",
         [child](Keys& t) {
             t.press(child(t.openScene(QStringLiteral("registration")), "accountEdit"), Qt::Key_Escape);
         },
         [](Keys& t) {
             // Both must hold: the login form is open and the registration form is no longer open.
             return t.m_context.windows.isOpen(qp::LoginForm::NAME) &&
                    !t.m_context.windows.isOpen(QStringLiteral("RegisterForm"));
         }},
        {"个人信息", "Esc closes", closes("personal-information", "infoList"), closed},
        {"背包", "Esc closes",
         [child](Keys& t) {
             QWidget* window = t.openScene(QStringLiteral("backpack-destroy-confirm"));
             t.m_window = window;
             // Cancel first hides the scene's confirmation question, so this Esc reaches the
             // backpack itself; the next row presses Esc while the question is still open.
             qobject_cast<QAbstractButton*>(child(window, "panelCancelButton"))->click();
             t.press(child(window, "stackList"), Qt::Key_Escape);
         },
         closed},
        {"背包 with a question open", "Esc answers 取消 and keeps the backpack",
         [child](Keys& t) {
             QWidget* window = t.openScene(QStringLiteral("backpack-destroy-confirm"));
             t.m_window = window;
             t.press(child(window, "panelConfirmButton"), Qt::Key_Escape);
         },
         [child](Keys& t) {
             // The backpack must stay visible while its confirmPanel is hidden, which shows that
             // Esc answered only the question.
             return !t.m_window.isNull() && t.m_window->isVisible() && !child(t.m_window, "confirmPanel")->isVisible();
         }},
        {"交易", "Esc closes (as 取消交易)", closes("trade-form", "stackChoice"), closed},
        {"功法", "Esc closes", closes("techniques", nullptr), closed},
        {"大道", "Esc closes", closes("great-daos", nullptr), closed},
        {"物品详情", "Esc closes", closes("item-panel", nullptr), closed},
        {"建造 with materials in", "Esc asks before leaving", closes("foundation-materials", "nameEdit"),
         [child](Keys& t) {
             // With materials already added, Esc keeps the window open and shows leavePrompt
             // instead of closing.
             return !t.m_window.isNull() && t.m_window->isVisible() && child(t.m_window, "leavePrompt")->isVisible();
         }},
        {"确认", "Esc answers 取消 (the question is answered, not dismissed)", closes("consent-dialog", "noButton"),
         [](Keys& t) {
             auto* dialog = qobject_cast<QDialog*>(t.m_window.data());
             // Esc on noButton must leave the dialog hidden with result Accepted, which is this
             // row's rule that the question is answered rather than dismissed.
             return dialog != nullptr && !dialog->isVisible() && dialog->result() == QDialog::Accepted;
         }},
        {"装备功法：", "Enter presses 确定 (nothing chosen: it asks for a choice)",
         [child](Keys& t) {
             QWidget* window = t.openScene(QStringLiteral("technique-equip"));
             // Index -1 clears the choice, so Enter reaches the "choose a technique" message
             // instead of equipping anything.
             qobject_cast<QComboBox*>(child(window, "techniqueChoice"))->setCurrentIndex(-1);
             t.press(child(window, "techniqueChoice"), Qt::Key_Return);
         },
         [](Keys& t) { return t.recorded(QStringLiteral("请选择要装配上的功法！")); }},
        {"萍仙相关设置", "Enter saves",
         [child](Keys& t) {
             QWidget* window = t.openScene(QStringLiteral("probe-settings"));
             // The box is checked before Enter, so reading back "1" under ACCEPT_ALL proves that
             // Enter saved the form.
             qobject_cast<QCheckBox*>(child(window, "acceptAllBox"))->setChecked(true);
             t.press(child(window, "acceptAllBox"), Qt::Key_Return);
         },
         [](Keys& t) {
             return t.m_context.config().read(qp::ProbeSettings::SECTION, qp::ProbeSettings::ACCEPT_ALL) ==
                    QStringLiteral("1");
         }},
        {"功能栏", "Enter opens the chosen entry",
         [](Keys& t) {
             t.openGame(false);
             auto* list = t.panel(qp::FunctionBar::NAME)->findChild<QListWidget*>(QStringLiteral("functionList"));
             list->setCurrentRow(0); // 背包
             t.press(list, Qt::Key_Return);
         },
         [](Keys& t) { return t.m_context.windows.isOpen(qp::BackpackForm::NAME); }},
        {"地图", "Enter runs the chosen action",
         [](Keys& t) {
             t.openGame(false);
             auto* actions = t.panel(qp::MapWindow::NAME)->findChild<QListWidget*>(QStringLiteral("actionList"));
             actions->setCurrentRow(1); // 离开
             t.press(actions, Qt::Key_Return);
         },
         [](Keys& t) { return t.m_context.session.currentPlace.get() == "Q00"; }},
        {"地图 with its areas", "Enter enters the chosen area",
         [](Keys& t) {
             t.openGame(true);
             auto* grid = t.panel(qp::MapWindow::NAME)->findChild<QTableWidget*>(QStringLiteral("areaGrid"));
             grid->setCurrentCell(2, 1);
             // Key_Enter is the keypad key, so this row covers it while the other rows use Return;
             // cell (2, 1) is expected to lead to place QA13.
             t.press(grid, Qt::Key_Enter);
         },
         [](Keys& t) { return t.m_context.session.currentPlace.get() == "QA13"; }},
        {"附近道友", "Shift+F10 opens the menu of the chosen player",
         [](Keys& t) {
             t.openGame(false);
             auto* nearby = qobject_cast<qp::NearbyPanel*>(t.panel(qp::NearbyPanel::NAME));
             // aboutToShow sets m_flag, so the check only needs to know that the menu was about to
             // open, not what it contains.
             QObject::connect(nearby->menu(), &QMenu::aboutToShow, [&t] { t.m_flag = true; });
             nearby->list()->setCurrentItem(nearby->list()->topLevelItem(1));
             t.press(nearby->list(), Qt::Key_F10, Qt::ShiftModifier);
         },
         [](Keys& t) { return t.m_flag; }},
        {"附近道友", "the Menu key (a keyboard request for the menu, as the desktop sends it) opens it too",
         [](Keys& t) {
             t.openGame(false);
             auto* nearby = qobject_cast<qp::NearbyPanel*>(t.panel(qp::NearbyPanel::NAME));
             QObject::connect(nearby->menu(), &QMenu::aboutToShow, [&t] { t.m_flag = true; });
             nearby->list()->setCurrentItem(nearby->list()->topLevelItem(2));
             // The list is activated and focused by hand instead of through press, because the
             // request goes in as a context-menu event rather than a key click.
             ASSERT_TRUE(activate(nearby));
             nearby->list()->setFocus();
             const QPoint row = nearby->list()->visualItemRect(nearby->list()->topLevelItem(2)).center();
             // A Keyboard-reason event at the centre of row 2, given in both local and global
             // coordinates, stands for the desktop's Menu key.
             QContextMenuEvent request(QContextMenuEvent::Keyboard, row, nearby->list()->mapToGlobal(row));
             QApplication::sendEvent(nearby->list(), &request);
             settle();
         },
         [](Keys& t) { return t.m_flag; }},
        {"游戏面板", "F6 goes from the map to the next panel",
         [](Keys& t) {
             t.openGame(false);
             t.press(t.panel(qp::MapWindow::NAME)->findChild<QListWidget*>(QStringLiteral("actionList")), Qt::Key_F6);
         },
         [](Keys& t) {
             // The new active window can come later than settle, so the check waits until the
             // nearby panel becomes active.
             return QTest::qWaitFor([&] { return QApplication::activeWindow() == t.panel(qp::NearbyPanel::NAME); });
         }},
        {"游戏面板", "Shift+F6 goes from the map to the panel before it",
         [](Keys& t) {
             t.openGame(false);
             t.press(t.panel(qp::MapWindow::NAME)->findChild<QListWidget*>(QStringLiteral("actionList")), Qt::Key_F6,
                     Qt::ShiftModifier);
         },
         [](Keys& t) {
             // Shift reverses the F6 cycle, so the panel expected before the map is the attribute
             // panel.
             return QTest::qWaitFor([&] { return QApplication::activeWindow() == t.panel(qp::AttributePanel::NAME); });
         }},
    };
    // Each row starts with no windows open: dropScene closes what the row opened, and m_flag is
    // cleared before the next row.
    for (const KeyRow& row : rows) {
        SCOPED_TRACE(std::string(row.window) + ": " + row.key);
        row.act(*this);
        EXPECT_TRUE(row.happened(*this));
        dropScene();
        m_flag = false;
    }
}

// A window opens with the focus on its first control and Tab visits the controls in the order
// the window is read in, where the order they were made in differs: (a scene, the control the
// window opens with, the controls Tab reaches next).
TEST_F(Keys, TabFollowsTheLayout) {
    // chain's first name is the control the window should open focused on; the rest are the
    // controls Tab must reach, in order.
    const struct {
        const char* scene;
        QStringList chain;
    } cases[] = {
        {"foundation-materials",
         {"imageButton", "nameEdit", "restrictionList", "createButton", "storyButton", "materialList", "materialChoice",
          "quantityBox", "addButton", "withdrawButton"}},
        {"expansion-materials",
         {"imageButton", "annexNameEdit", "createButton", "describeButton", "materialList", "materialChoice"}},
        {"character-creation",
         {"changeAvatarButton", "nameEdit", "sexBox", "raceBox", "raceHelpButton", "minusButton0", "plusButton0",
          "helpButton0", "minusButton1"}},
        {"registration",
         {"accountEdit", "passwordEdit", "confirmationEdit", "emailEdit", "registerButton", "backButton"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene);
        QWidget* scene = openScene(QString::fromLatin1(c.scene));
        auto* first = scene->findChild<QWidget*>(c.chain.first());
        ASSERT_NE(first, nullptr);
        // Activating the window gives the focus to its opening control, which must not be null.
        ASSERT_TRUE(activate(first->window()));
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QStringList visited{QApplication::focusWidget()->objectName()}; // where the window opens
        // Presses Tab chain.size()-1 times and records each control that gets the focus;
        // registration lists 6 names, so it takes 5 Tabs.
        while (visited.size() < c.chain.size()) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        // The lists are compared whole, so a wrong opening control or any step out of order fails
        // the case.
        EXPECT_EQ(visited, c.chain);
        dropScene();
    }
}

} // namespace
