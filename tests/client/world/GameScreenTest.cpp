#include "AccountFixture.h"

#include "app/MainWindow.h"
#include "app/PanelLayout.h"
#include "world/FunctionBar.h"

#include <QDialog>
#include <QTest>
#include <utility>

namespace {

using qp::MainWindow;
using qp::PanelLayout;

class GameScreenTest : public ClientStackFixture {
protected:
    void SetUp() override {
        ClientStackFixture::SetUp();
        m_context.session.hasRunBefore = true;
        m_context.session.setSessionToken("4711");
    }
    QWidget* panel(const QString& name) const { return m_context.windows.window(name); }
};

TEST_F(GameScreenTest, CommandFiveOpensTheSixTranslucentPanelsTiledOverTheMainWindow) {
    MainWindow window(m_context);
    window.show();
    window.resize(QSize(1200, 800) - (window.frameGeometry().size() - window.size()));
    window.onCommand(qp::EnterGame);

    for (const QString& name : PanelLayout::gamePanels()) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_NE(panel(name), nullptr);
        EXPECT_EQ(panel(name)->windowTitle(), name);
        EXPECT_TRUE(panel(name)->isVisible());
        EXPECT_TRUE(panel(name)->isWindow());
        EXPECT_NEAR(panel(name)->windowOpacity(), 180.0 / 255.0, 0.01);
    }
    // The example of a 1200 x 800 main window.
    const QPoint origin = window.frameGeometry().topLeft();
    const QPoint at = origin + QPoint(9, 32);
    EXPECT_EQ(panel(PanelLayout::ATTRIBUTES)->geometry(), QRect(at, QSize(266, 500)));
    EXPECT_EQ(panel(PanelLayout::MAP)->geometry(), QRect(at + QPoint(266, 0), QSize(750, 500)));
    EXPECT_EQ(panel(PanelLayout::NEARBY)->geometry(), QRect(at + QPoint(266 + 750, 0), QSize(170, 500)));
    EXPECT_EQ(panel(PanelLayout::CHAT)->geometry(), QRect(at + QPoint(266, 500), QSize(750, 263)));
    EXPECT_EQ(panel(PanelLayout::FUNCTIONS)->geometry(), QRect(at + QPoint(266 + 750, 500), QSize(170, 263)));
    EXPECT_EQ(panel(PanelLayout::INFORMATION)->geometry(), QRect(at + QPoint(0, 500), QSize(266, 263)));

    // The attribute panel asks for its values, and the keep-alive goes out once.
    ASSERT_TRUE(waitForRequests("07"));
    ASSERT_TRUE(waitForRequests("08"));
    EXPECT_EQ(requests("07")[0].data, "4711");
    EXPECT_EQ(requests("08")[0].data, "4711");

    // A second command 5 opens no second set of panels.
    QWidget* attributes = panel(PanelLayout::ATTRIBUTES);
    window.onCommand(qp::EnterGame);
    EXPECT_EQ(panel(PanelLayout::ATTRIBUTES), attributes);

    // Moving and resizing the main window carries every panel along.
    window.move(window.pos() + QPoint(40, 30));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return panel(PanelLayout::INFORMATION)->pos() == window.frameGeometry().topLeft() + QPoint(9, 532); },
        WAIT_MS));
    window.resize(window.size() + QSize(100, 0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel(PanelLayout::ATTRIBUTES)->width() == 1300 * 2 / 9; }, WAIT_MS));
    const QRect nearby = panel(PanelLayout::NEARBY)->geometry();
    EXPECT_EQ(nearby.x() + nearby.width(), window.frameGeometry().x() + 1300 - 5);
    EXPECT_TRUE(dialogs().isEmpty());
}

// Records the top-level windows that are raised, in order.
class RaiseRecorder : public QObject {
public:
    RaiseRecorder() { qApp->installEventFilter(this); }
    ~RaiseRecorder() override { qApp->removeEventFilter(this); }

    QStringList take() {
        QCoreApplication::processEvents(); // the windows are raised once the event is handled
        return std::exchange(m_raised, {});
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::ZOrderChange && widget != nullptr && widget->isWindow()) {
            m_raised << widget->objectName();
        }
        return false;
    }

private:
    QStringList m_raised;
};

// A window manager raises a panel the player clicks over everything not bound to it: the map
// covered the personal information window, and the 大道 window went behind the map while its
// question was up. Whatever the player presses or activates among the panels and the main
// window, the feature windows and dialogs come back above them, in the order the player last
// used them and the question last; a panel or the main window is never raised by this.
TEST_F(GameScreenTest, FeatureWindowsAndQuestionsStayAboveThePanels) {
    MainWindow window(m_context);
    window.show();
    window.resize(QSize(1200, 800) - (window.frameGeometry().size() - window.size()));
    window.onCommand(qp::EnterGame);
    auto* functions = qobject_cast<qp::FunctionBar*>(panel(PanelLayout::FUNCTIONS));
    ASSERT_NE(functions, nullptr);
    functions->open(QStringLiteral("装备"));
    functions->open(QStringLiteral("大道"));
    QWidget* info = panel(QStringLiteral("个人信息"));
    QWidget* daos = panel(QStringLiteral("大道"));
    ASSERT_NE(info, nullptr);
    ASSERT_NE(daos, nullptr);
    QCoreApplication::processEvents(); // what the platform reports about the new windows
    const auto activate = [](QWidget* widget) {
        QEvent activation(QEvent::WindowActivate);
        QApplication::sendEvent(widget, &activation);
    };
    activate(info);
    activate(daos);

    RaiseRecorder raised;
    raised.take();
    const QStringList features{QStringLiteral("个人信息"), QStringLiteral("大道")};
    QTest::mouseClick(panel(PanelLayout::MAP), Qt::LeftButton);
    EXPECT_EQ(raised.take(), features) << "a click on the map";
    activate(panel(PanelLayout::ATTRIBUTES));
    EXPECT_EQ(raised.take(), features) << "the attribute panel activated";
    activate(&window);
    EXPECT_EQ(raised.take(), features) << "the main window activated";
    activate(info); // the player turns to the personal information
    EXPECT_EQ(raised.take(), (QStringList{QStringLiteral("大道"), QStringLiteral("个人信息")}));

    // A question of the 大道 window, owned by the map, is up: it comes last.
    QDialog question(panel(PanelLayout::MAP));
    question.setObjectName(QStringLiteral("question"));
    question.setWindowModality(Qt::ApplicationModal);
    question.show();
    QCoreApplication::processEvents();
    activate(daos);
    activate(&question);
    raised.take();
    activate(panel(PanelLayout::MAP));
    EXPECT_EQ(raised.take(),
              (QStringList{QStringLiteral("个人信息"), QStringLiteral("大道"), QStringLiteral("question")}));
    question.close();
}

} // namespace
