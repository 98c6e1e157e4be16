/*
 * Tests the personal info window, a child of the main window that opens centred over it. Opening
 * sends "60" with the session token. onInfoReply fills 24 rows from a 24-field record and shows
 * either a built-in body picture chosen by sex or, when the record has a link, the downloaded
 * image. The body panel sends "61" with a new link only after that link yields an image, and keeps
 * its confirm button disabled until onBodyImageReply answers. Each reply code maps to one prompt
 * or none. SetUp gives every test the token "4711".
 */
#include "AccountFixture.h"
#include "LocalHttpServer.h"
#include "PngBytes.h"

#include "character/BodyPicture.h"
#include "character/PersonalInfoWindow.h"
#include "text/Gbk.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

using qp::BodyPicture;
using qp::PersonalInfoWindow;
using Kind = qp::ui::RecordingDialogs::Kind;

// The 24 fields of reply "60": field n reads "fn", the sex and the body-image link as given.
qp::ByteSet record(const std::string& sex, const std::string& link) {
    // Fields 1 to 22 read "f1" to "f22", except field 11, which holds the GBK sex. Field 23 is
    // "f23" and field 24 is the link, each followed by "|&|".
    qp::ByteSet data;
    for (int n = 1; n <= 22; ++n) {
        data += (n == 11 ? qp::gbk(sex) : "f" + std::to_string(n)) + "|&|";
    }
    return data + "f23|&|" + link + "|&|";
}


class PersonalInfoWindowTest : public AccountFixture {
protected:
    void SetUp() override {
        AccountFixture::SetUp();
        m_context.session.setSessionToken("4711");
    }
    PersonalInfoWindow* open() {
        auto* window = new PersonalInfoWindow(m_context, &m_main);
        window->show();
        return window;
    }
    static QStringList rows(PersonalInfoWindow* window) {
        auto* list = window->findChild<QTreeWidget*>("infoList");
        QStringList shown;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            shown << list->topLevelItem(i)->text(1) + QLatin1Char('=') + list->topLevelItem(i)->text(2);
        }
        return shown;
    }
    static QImage picture(PersonalInfoWindow* window) {
        return window->findChild<QLabel*>("bodyPicture")->pixmap().toImage();
    }
};

TEST_F(PersonalInfoWindowTest, OpensOverTheMainWindowAndAsksForTheRecord) {
    m_main.move(100, 50);
    PersonalInfoWindow* window = open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("个人信息"));
    const QRect main = m_main.frameGeometry();
    // The expected position centres the window on the main frame, halving in floating point and
    // truncating to int.
    EXPECT_EQ(window->pos(), QPoint(static_cast<int>(main.x() + main.width() / 2.0 - window->width() / 2.0),
                                    static_cast<int>(main.y() + main.height() / 2.0 - window->height() / 2.0)));
    EXPECT_EQ(window->findChild<QLabel*>("bodyPicture")->size(), QSize(352, 487));
    EXPECT_FALSE(window->findChild<QWidget*>("bodyPanel")->isVisible());
    ASSERT_TRUE(waitForRequests("60"));
    EXPECT_EQ(requests("60")[0].data, "4711");
}

TEST_F(PersonalInfoWindowTest, TwentyFourFieldsFillTheRowsAndTheBuiltInPicture) {
    PersonalInfoWindow* window = open();
    window->onInfoReply(record("男性", "0"));
    // The first row shows the session token, not a record field. The row 年龄 shows f9 ahead of 寿元
    // with f8, so the rows do not follow field order.
    const QStringList filled{"ID=4711",     "名称=f1",     "境界=f2",  "身份=f3",  "称号=f4",  "势力=f5",
                             "势力职位=f6", "轮回次数=f7", "年龄=f9",  "寿元=f8",  "种族=f10", "性别=男性",
                             "父亲=f12",    "母亲=f13",    "师尊=f14", "道侣=f15", "体质=f16", "悟性=f17",
                             "心境=f18",    "神识=f19",    "身法=f20", "灵魂=f21", "气运=f22", "罪恶值=f23"};
    EXPECT_EQ(rows(window), filled);
    // A link of "0" keeps the built-in picture chosen for the sex.
    EXPECT_EQ(picture(window), BodyPicture::forSex(QStringLiteral("男性")).toImage());

    const QImage female = BodyPicture::draw(false).toImage();
    EXPECT_NE(female, picture(window));
    // Both 女性 and 未知 with an empty link get the picture from draw(false), which differs from the
    // male picture.
    for (const char* sex : {"女性", "未知"}) {
        window->onInfoReply(record(sex, ""));
        EXPECT_EQ(picture(window), female) << sex;
    }

    // -1, and any other field count, leave the list as it is.
    for (const qp::ByteSet& ignored : {qp::ByteSet("-1"), qp::ByteSet("-1|&|"), record("男性", "0") + "x|&|",
                                       qp::ByteSet(record("男性", "0"), 0, record("男性", "0").size() - 5)}) {
        // Neither "-1", nor 25 fields, nor a record cut short by its last 5 bytes changes the
        // list. Row 11 therefore still shows 未知 from the last accepted record.
        window->onInfoReply(ignored);
        EXPECT_EQ(rows(window).size(), 24);
        EXPECT_EQ(rows(window)[11], QStringLiteral("性别=未知"));
    }
    EXPECT_TRUE(dialogs().isEmpty());
}

TEST_F(PersonalInfoWindowTest, BodyImageLinkOfTheRecordIsDownloaded) {
    const std::string red = pngBytes(30, 40, Qt::red);
    LocalHttpServer host([&red](httplib::Server& server) {
        server.Get("/body.png", [&red](const httplib::Request&, httplib::Response& response) {
            response.set_content(red, "image/png");
        });
    });
    PersonalInfoWindow* window = open();
    window->onInfoReply(record("男性", host.url("/body.png")));
    // (176, 243) is the centre of the 352 by 487 picture, so once downloaded the red image must
    // cover at least that point.
    EXPECT_TRUE(QTest::qWaitFor([&] { return picture(window).pixelColor(176, 243) == QColor(Qt::red); }, WAIT_MS));
}

TEST_F(PersonalInfoWindowTest, ChangingTheBodyImage) {
    const std::string green = pngBytes(30, 40, Qt::green);
    LocalHttpServer host([&green](httplib::Server& server) {
        server.Get("/new.png", [&green](const httplib::Request&, httplib::Response& response) {
            response.set_content(green, "image/png");
        });
    });
    PersonalInfoWindow* window = open();
    auto* confirm = window->findChild<QPushButton*>("bodyConfirmButton");
    auto* panel = window->findChild<QWidget*>("bodyPanel");
    window->findChild<QPushButton*>("bodyPanelButton")->click();
    EXPECT_TRUE(panel->isVisible());

    // A link that gives nothing is refused and nothing is sent.
    window->findChild<QLineEdit*>("bodyLinkEdit")->setText(QString::fromStdString(host.url("/missing.png")));
    // The link is checked by downloading it before anything is sent. The missing path fails, so
    // the prompt appears and confirm stays enabled.
    confirm->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs().isEmpty(); }, WAIT_MS));
    EXPECT_EQ(prompts(), QList<QString>{QStringLiteral("您输入的是无效图链！")});
    EXPECT_TRUE(confirm->isEnabled());
    m_dialogs.clear();

    const std::string link = host.url("/new.png");
    window->findChild<QLineEdit*>("bodyLinkEdit")->setText(QString::fromStdString(link));
    confirm->click();
    ASSERT_TRUE(waitForRequests("61"));
    // The request carries the token and the link, and only one "61" goes out although confirm was
    // clicked twice.
    EXPECT_EQ(requests("61")[0].data, "4711|&|" + link + "|&|");
    EXPECT_EQ(requests("61").size(), 1U);
    EXPECT_FALSE(confirm->isEnabled());

    // Reply "1" re-enables confirm, hides the panel and shows the new picture at once, with no
    // wait.
    window->onBodyImageReply("1");
    EXPECT_TRUE(confirm->isEnabled());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(picture(window).pixelColor(176, 243), QColor(Qt::green));
    EXPECT_EQ(prompts(), QList<QString>{QStringLiteral("更换形象完成！")});
}

TEST_F(PersonalInfoWindowTest, RefusalsAndEquipmentButtonsPrompt) {
    PersonalInfoWindow* window = open();
    const std::pair<qp::ByteSet, QString> results[] = {
        {"-3", QStringLiteral("更换失败！")}, {"0", QStringLiteral("请求出错！")}, {"-1", QStringLiteral("请求出错！")},
        {"-2", QStringLiteral("请求出错！")}, {"", QStringLiteral("更换出错！")},  {"5", QString()},
    };
    for (const auto& [data, message] : results) {
        SCOPED_TRACE(data);
        m_dialogs.clear();
        window->onBodyImageReply(data);
        EXPECT_EQ(prompts(), message.isEmpty() ? QList<QString>{} : QList<QString>{message});
    }

    // With nothing equipped or selected, each equipment button only prompts.
    const std::pair<const char*, QString> buttons[] = {
        {"wearButton", QStringLiteral("您当前没有任何可佩带的法宝哦！")},
        {"removeButton", QStringLiteral("请从右侧装备栏选择要卸下的法宝！")},
        {"viewButton", QStringLiteral("请从右侧装备栏选择要查看的法宝！")},
    };
    for (const auto& [name, message] : buttons) {
        m_dialogs.clear();
        window->findChild<QPushButton*>(QString::fromLatin1(name))->click();
        EXPECT_EQ(prompts(), QList<QString>{message});
    }
}

} // namespace
