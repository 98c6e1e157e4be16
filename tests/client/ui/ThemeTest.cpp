#include "AccountFixture.h"

#include "ModalWatcher.h"
#include "account/LoginForm.h"
#include "account/NoticeForm.h"
#include "text/Gbk.h"
#include "ui/QtDialogs.h"
#include "ui/Theme.h"
#include "world/ChatWindow.h"

#include <QAbstractButton>
#include <QImage>
#include <QMessageBox>
#include <QPlainTextEdit>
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

// The chat log keeps its dark ink under the theme and inside its panel's style sheet, from its
// palette alone.
TEST_F(ThemeTest, TheChatLogKeepsItsDarkBackground) {
    auto* chat = new qp::ChatWindow(m_context, &m_main);
    chat->resize(600, 260);
    chat->show();
    chat->onChatPush(qp::gbk("/#白色/ 道友好！"));
    QApplication::processEvents();

    const QImage picture = chat->log()->viewport()->grab().toImage();
    const QColor ink = chat->log()->palette().color(QPalette::Base);
    EXPECT_LT(ink.lightness(), 60);
    EXPECT_EQ(QColor(picture.pixel(picture.width() / 2, picture.height() - 10)), ink);
    chat->close();
}

// A message box over an account form is painted in the theme's paper, and is wide enough for its
// title beside the title bar's buttons (a narrow box cut "提示：" to "提…").
TEST_F(ThemeTest, MessageBoxesAreThemedAndWideEnoughForTheirTitles) {
    auto* form = new qp::LoginForm(m_context, &m_main);
    m_main.show();
    form->show();
    QImage picture;
    int width = 0;
    int titleWidth = 0;
    ModalWatcher watcher([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        picture = box->grab().toImage();
        width = box->width();
        titleWidth = box->fontMetrics().horizontalAdvance(box->windowTitle());
        box->button(QMessageBox::Ok)->click();
    });
    qp::ui::QtDialogs().messageBox(form, QStringLiteral("请输入帐号！"), QStringLiteral("提示："),
                                   qp::ui::Icon::Information);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(QColor(picture.pixel(2, picture.height() - 3)), qApp->palette().color(QPalette::Window));
    EXPECT_GE(width, titleWidth + qp::ui::QtDialogs::TITLE_BAR_ROOM);
    EXPECT_GE(width, qp::ui::QtDialogs::MIN_BOX_WIDTH);
    form->close();
}

} // namespace
