#pragma once

#include "WorldFixture.h"

#include "cultivation/Meditation.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

// The client stack with the player "4711" and helpers to reach the controls of the technique
// and great-dao windows by their object names.
class CultivationFixture : public WorldFixture {
protected:
    template <typename W> static W* find(const QWidget* window, const QString& name) {
        W* found = window->findChild<W*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    static QPushButton* button(const QWidget* window, const QString& name) { return find<QPushButton>(window, name); }
    static QString text(const QWidget* window, const QString& name) { return find<QLabel>(window, name)->text(); }
    static bool panelShown(const QWidget* window, const QString& name) {
        return find<QFrame>(window, name)->isVisible();
    }
    // Runs the meditation of `window` for `ticks` ticks.
    static void tick(const QWidget* window, int ticks) {
        auto* meditation = window->findChild<qp::Meditation*>();
        ASSERT_NE(meditation, nullptr);
        for (int i = 0; i < ticks; ++i) {
            meditation->tick();
        }
    }
};
