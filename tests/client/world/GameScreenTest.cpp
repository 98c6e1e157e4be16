#include "AccountFixture.h"

#include "app/MainWindow.h"
#include "app/PanelLayout.h"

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

} // namespace
