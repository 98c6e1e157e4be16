#pragma once

#include "ClientServerFixture.h"
#include "buildings/MaterialExchange.h"
#include "items/ResourceForm.h"
#include "server/network/ServerConfig.h"
#include "server/world/BuiltInWorld.h"
#include "text/Gbk.h"
#include "world/ChatWindow.h"
#include "world/FunctionBar.h"
#include "world/MapWindow.h"
#include "world/NearbyPanel.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStringList>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <string>
#include <utility>
#include <vector>

namespace qp::test {

// The steps of a player in the game that several end-to-end tests take: a world of their own,
// walking the map, finding a row in a list.
class GameStepsFixture : public ClientServerFixture {
protected:
    // Writes the built-in world with every `from` text replaced by its `to` into the server's
    // data folder and points `config` at it; a missing text fails the test (the world changed).
    void useWorldWith(server::ServerConfig& config, const std::vector<std::pair<std::string, std::string>>& changes) {
        std::string world(server::BUILT_IN_WORLD);
        for (const auto& [from, to] : changes) {
            const auto at = world.find(from);
            ASSERT_NE(at, std::string::npos) << "the world file changed: " << from;
            world.replace(at, from.size(), to);
        }
        const QString path = m_serverData.filePath(QStringLiteral("test-world.toml"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(world.data(), static_cast<qint64>(world.size()));
        config.worldFile = path.toStdString();
    }

    // Waits until the place shown offers `action`.
    static bool offers(MapWindow* map, const QString& action) {
        auto* actions = map->findChild<QListWidget*>(QStringLiteral("actionList"));
        return QTest::qWaitFor(
            [&] { return !actions->findItems(action, Qt::MatchExactly).isEmpty() && !actions->isHidden(); }, WAIT_MS);
    }

    // Lists the areas of the place shown ("展开") and walks into the one with `key`; true once
    // the place's answer has shown it.
    bool walkTo(MapWindow* map, const QString& key) {
        auto* grid = map->findChild<QTableWidget*>(QStringLiteral("areaGrid"));
        if (!offers(map, QStringLiteral("展开"))) {
            return false;
        }
        map->runPlaceAction(QStringLiteral("展开"));
        int row = -1;
        const bool listed = QTest::qWaitFor(
            [&] {
                for (int r = 0; r < grid->rowCount(); ++r) {
                    if (grid->item(r, 2) != nullptr && grid->item(r, 2)->text() == key) {
                        row = r;
                        return true;
                    }
                }
                return false;
            },
            WAIT_MS);
        if (!listed) {
            return false;
        }
        map->chooseArea(row);
        return QTest::qWaitFor(
            [&] { return grid->isHidden() && m_context.session.currentPlace.get() == gbk(key.toStdString()); },
            WAIT_MS);
    }

    // Whether a prompt with `text` was shown (waiting for it), and all texts shown so far.
    bool prompted(const QString& text) {
        return QTest::qWaitFor(
            [&] {
                for (const auto& entry : m_dialogs.entries()) {
                    if (entry.text == text) {
                        return true;
                    }
                }
                return false;
            },
            WAIT_MS);
    }
    QString dialogTexts() const {
        QStringList texts;
        for (const auto& entry : m_dialogs.entries()) {
            texts << entry.text;
        }
        return texts.join(QStringLiteral(" / "));
    }

    FunctionBar* functionBar() { return qobject_cast<FunctionBar*>(m_context.windows.window(FunctionBar::NAME)); }

    // One gathering of `name` at the resource view, until the boast of it reaches the chat.
    void gather(ResourceForm* resources, ChatWindow* chat, const QString& name) {
        auto* list = resources->findChild<QTreeWidget*>(QStringLiteral("resourceList"));
        QTreeWidgetItem* row = nullptr;
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return (row = rowNamed(list, ResourceForm::Name, name)) != nullptr; }, WAIT_MS));
        const int boasts = chat->log()->toPlainText().count(name);
        list->setCurrentItem(row);
        press(resources, "gatherButton");
        ASSERT_TRUE(QTest::qWaitFor([&] { return chat->log()->toPlainText().count(name) > boasts; }, WAIT_MS))
            << chat->log()->toPlainText().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !resources->gathering(); }, WAIT_MS));
    }

    // Chooses `name` in a building form's material list (a foundation's or an annex's), waits for
    // the owned count and pours `quantity`.
    void pour(QWidget* form, const QString& name, const QString& owned, int quantity) {
        auto* choices = form->findChild<QComboBox*>(QStringLiteral("materialChoice"));
        auto* ownedLabel = form->findChild<QLabel*>(QStringLiteral("ownedLabel"));
        auto* list = form->findChild<QTreeWidget*>(QStringLiteral("materialList"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return choices->findText(name) >= 0; }, WAIT_MS)) << name.toStdString();
        const int index = choices->findText(name);
        choices->setCurrentIndex(index);
        emit choices->activated(index);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ownedLabel->text() == owned; }, WAIT_MS))
            << ownedLabel->text().toStdString();
        form->findChild<QSpinBox*>(QStringLiteral("quantityBox"))->setValue(quantity);
        press(form, "addButton");
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QTreeWidgetItem* row = rowNamed(list, MaterialExchange::Name, name);
                return row != nullptr && row->text(MaterialExchange::Quantity) == QString::number(quantity);
            },
            WAIT_MS));
    }

    // "离开" to `key`, until the server's answer has shown it (its own way out is another place):
    // the action list then is the new place's, not the one left.
    bool leaveTo(MapWindow* map, const char* key) {
        map->runPlaceAction(QStringLiteral("离开"));
        return QTest::qWaitFor(
            [&] {
                return m_context.session.currentPlace.get() == ByteSet(key) &&
                       m_context.session.leaveTarget.get() != ByteSet(key);
            },
            WAIT_MS);
    }

    // Whether "附近道友" lists a player named `name`; waiting until it does, or no longer does.
    bool nearbyShows(const QString& name) {
        auto* nearby = qobject_cast<NearbyPanel*>(m_context.windows.window(NearbyPanel::NAME));
        return nearby != nullptr && rowNamed(nearby->list(), 1, name) != nullptr;
    }
    bool waitForNearby(const QString& name, bool shown) {
        return QTest::qWaitFor([&] { return nearbyShows(name) == shown; }, WAIT_MS);
    }

    // The first row of `list` whose `column` reads `name`, or none.
    static QTreeWidgetItem* rowNamed(QTreeWidget* list, int column, const QString& name) {
        for (int r = 0; r < list->topLevelItemCount(); ++r) {
            if (list->topLevelItem(r)->text(column) == name) {
                return list->topLevelItem(r);
            }
        }
        return nullptr;
    }
};

} // namespace qp::test
