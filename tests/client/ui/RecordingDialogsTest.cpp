/*
 * Checks that RecordingDialogs, once installed as the current Dialogs, keeps each messageBox call
 * as an entry instead of showing a window.
 */
#include "ui/Dialogs.h"
#include "ui/RecordingDialogs.h"

#include <gtest/gtest.h>

namespace {

TEST(RecordingDialogs, RecordsWhatWouldBeShown) {
    qp::ui::RecordingDialogs dialogs;
    qp::ui::Dialogs::install(&dialogs);
    qp::ui::Dialogs::current().messageBox(nullptr, QStringLiteral("禁止重复运行程序！"), QStringLiteral("友情提醒:"),
                                          qp::ui::Icon::Information);
    qp::ui::Dialogs::current().messageBox(nullptr, QStringLiteral("x"), QString(), qp::ui::Icon::Warning);
    const auto entries = dialogs.entries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].title, QStringLiteral("友情提醒:"));
    // A Warning call with an empty title records the same default title that QtDialogs shows.
    EXPECT_EQ(entries[1].title, QStringLiteral("信息：")); // the default title
    // Uninstalled before the local dialogs object is destroyed.
    qp::ui::Dialogs::install(nullptr);
}

} // namespace
