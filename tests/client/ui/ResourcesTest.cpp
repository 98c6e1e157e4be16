/*
 * Checks that the background picture loads from the built-in Qt resource path and is at least
 * 1280×720.
 */
#include <QImage>
#include <gtest/gtest.h>

TEST(Resources, BackgroundPictureIsBuiltIn) {
    const QImage background(QStringLiteral(":/pictures/background.jpg"));
    ASSERT_FALSE(background.isNull());
    EXPECT_GE(background.width(), 1280);
    EXPECT_GE(background.height(), 720);
}
