#include "AccountFixture.h"

#include "account/NoticeForm.h"
#include "text/Gbk.h"
#include "ui/Theme.h"

#include <QImage>
#include <QTextEdit>

namespace {

class ThemeTest : public AccountFixture {
protected:
    void SetUp() override {
        AccountFixture::SetUp();
        qp::ui::applyTheme(*qApp);
    }
};

// The announcement is painted in the colours the server sends, not in the theme's paper and ink.
TEST_F(ThemeTest, TheAnnouncementKeepsTheServersColours) {
    auto* form = new qp::NoticeForm(m_context, &m_main);
    m_main.show();
    form->show();
    // Text 255 is red (0x00BBGGRR), background 15509504 light blue.
    form->onNoticeReply(qp::gbk("道友好！|&|255|&|15509504|&|"));
    auto* text = form->findChild<QTextEdit*>("noticeText");
    ASSERT_NE(text, nullptr);
    QApplication::processEvents();

    const QImage picture = text->viewport()->grab().toImage();
    const QColor background(0x00, 0xA8, 0xEC);
    EXPECT_EQ(QColor(picture.pixel(picture.width() / 2, picture.height() - 10)), background);
    EXPECT_EQ(text->viewport()->palette().color(QPalette::Base), background);
    EXPECT_EQ(text->palette().color(QPalette::Text), QColor(0xFF, 0, 0));
    form->close();
}

} // namespace
