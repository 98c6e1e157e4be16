#include "app/WindowPlacement.h"
#include "app/PlacementWriter.h"
#include "platform/ConfigStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using qp::ConfigStore;
using qp::WindowPlacement;

TEST(WindowPlacement, CorrectsASavedRectangleForTheScreen) {
    const QSize screen(1920, 1080);
    struct Case {
        QRect saved, expected;
    };
    const Case cases[] = {
        {QRect(100, 80, 1024, 700), QRect(100, 80, 1024, 700)},
        {QRect(5000, 80, 1024, 700), QRect(0, 80, 1024, 700)},   // left beyond the screen width
        {QRect(100, 2000, 1024, 700), QRect(100, 0, 1024, 700)}, // top beyond the screen height
        {QRect(-5, -7, 1024, 700), QRect(0, 0, 1024, 700)},
        {QRect(1920, 1080, 1024, 700), QRect(1920, 1080, 1024, 700)}, // equal is not greater
        {QRect(10, 10, 300, 200), QRect(10, 10, 800, 600)},
        {QRect(0, 0, 0, 0), QRect(0, 0, 800, 600)}, // nothing saved
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WindowPlacement::correct(c.saved, screen), c.expected);
    }
}

TEST(WindowPlacement, MaximisedSavesOnlyTheStateAndKeepsTheLastRectangle) {
    QTemporaryDir dir;
    const ConfigStore config = ConfigStore::inDataDirectory(dir.path());
    WindowPlacement::save(config, WindowPlacement::Normal, QRect(40, 30, 1024, 700));
    WindowPlacement::save(config, WindowPlacement::Maximised, QRect(0, 0, 1920, 1080));
    QFile file(config.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("[chuangkou]\r\nweizhi=3\r\nzuobian=40\r\ndingbian=30\r\n"
                                         "kuandu=1024\r\ngaodu=700\r\n"));

    const WindowPlacement loaded = WindowPlacement::load(config, QSize(1920, 1080));
    EXPECT_EQ(loaded.state, WindowPlacement::Maximised);
    EXPECT_EQ(loaded.rect, QRect(40, 30, 1024, 700));
    // Nothing saved: the state reads as "centred" and the rectangle as the smallest size.
    const WindowPlacement empty = WindowPlacement::load(ConfigStore::inDataDirectory(dir.filePath("none")), {});
    EXPECT_EQ(empty.state, WindowPlacement::Centred);
    EXPECT_EQ(empty.rect, QRect(0, 0, 800, 600));
}

// A window dragged or resized reports many placements in a row: they make one write of the
// newest, once the window has settled, and closing writes what is still waiting.
TEST(PlacementWriter, ChangesInARowMakeOneWriteOfTheNewest) {
    QTemporaryDir dir;
    const ConfigStore config = ConfigStore::inDataDirectory(dir.path());
    auto writer = std::make_unique<qp::PlacementWriter>(config);
    for (int n = 1; n <= 50; ++n) {
        writer->update(WindowPlacement::Normal, QRect(n, 2 * n, 900, 700));
    }
    EXPECT_EQ(writer->writes(), 0); // still moving
    ASSERT_TRUE(QTest::qWaitFor([&] { return writer->writes() > 0; }, 30000));
    QTest::qWait(2 * qp::PlacementWriter::SETTLE_DELAY.count());
    EXPECT_EQ(writer->writes(), 1);
    EXPECT_EQ(WindowPlacement::load(config, QSize(1920, 1080)).rect, QRect(50, 100, 900, 700));

    writer->update(WindowPlacement::Maximised, QRect(0, 0, 1920, 1080));
    writer.reset();
    EXPECT_EQ(WindowPlacement::load(config, QSize(1920, 1080)).state, WindowPlacement::Maximised);
}

} // namespace
