#pragma once

#include "app/ClientContext.h"
#include "scenes/SceneBook.h"
#include "ui/RecordingDialogs.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

// A client that talks to no server (nothing listens on port 1), as the scene book's pictures
// use it, with recorded dialogs; the windows are the scene book's.
class SceneFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The windows as the program shows them: its theme's fonts, paddings and colours.
        static const bool themed = [] {
            qp::ui::applyTheme(*qApp);
            return true;
        }();
        static_cast<void>(themed);
        qp::ui::Dialogs::install(&m_dialogs);
        m_context.session.version = qp::ByteSet(qp::CLIENT_VERSION);
        m_context.session.paths.dataDirectory = m_data.path();
        m_context.session.hasRunBefore = true;
        m_context.session.server.port = 1;
    }

    void TearDown() override {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            window->close();
        }
        settle();
        m_context.shutdown();
        qp::ui::Dialogs::install(nullptr);
    }

    // Lets pending layouts, paints, posted work and deletions run.
    static void settle() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Shows `window` and waits until it is the active window (keys reach only the active one),
    // after the activations that showing other windows asked for.
    static bool activate(QWidget* window) {
        window->show();
        settle();
        window->raise();
        window->activateWindow();
        return QTest::qWaitFor([window] {
            settle();
            return QApplication::activeWindow() == window;
        });
    }

    QTemporaryDir m_data;
    qp::ui::RecordingDialogs m_dialogs;
    qp::ClientContext m_context;
};
