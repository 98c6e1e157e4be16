/*
 * Tests the character creation form, a child of the main window registered under its title.
 * Opening it requests the talent pool with "05". onPoolReply sets the pool, the plus and minus
 * buttons move points between the pool and seven attributes, and the race box swaps the row of
 * racial bonuses without touching spent points. startGame checks the pool, the name and its
 * characters in a fixed order, then sends "06" with the token, name, sex, race, spent points and
 * avatar link. onCreateReply either warns or hands EnterGame to the main window and closes the
 * form. Further tests cover the avatar link panel, the help panel and keeping the form inside the
 * main window.
 */
#include "AccountFixture.h"
#include "LocalHttpServer.h"
#include "PngBytes.h"

#include "character/CharacterCreationForm.h"
#include "text/Gbk.h"
#include "text/Number.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

namespace {

using qp::CharacterCreationForm;
using qp::ui::Icon;

class CharacterCreationFormTest : public AccountFixture {
protected:
    CharacterCreationForm* open() {
        auto* form = new CharacterCreationForm(m_context, &m_main);
        form->show();
        return form;
    }
    template <typename T> static T* child(QWidget* form, const QString& name) {
        T* found = form->findChild<T*>(name);
        // A missing child is reported with its name as a non-fatal failure, and the null is still
        // returned to the caller.
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    static void click(QWidget* form, const QString& name) { child<QPushButton>(form, name)->click(); }
    static QString text(QWidget* form, const QString& name) { return child<QLabel>(form, name)->text(); }
    static QString points(QWidget* form, int i) { return text(form, QStringLiteral("pointsLabel%1").arg(i)); }
    QString defaultAvatar(const char* file) const {
        // The default avatars are served under /avatars/ from the port one above the fixture
        // peer's port.
        return QStringLiteral("http://127.0.0.1:%1/avatars/%2").arg(m_peer.port() + 1).arg(QLatin1String(file));
    }
    void expectOneMessage(const QString& text, const QString& title, Icon icon) {
        ASSERT_EQ(dialogs().size(), 1);
        EXPECT_EQ(dialogs()[0].text, text);
        EXPECT_EQ(dialogs()[0].title, title);
        EXPECT_EQ(dialogs()[0].icon, icon);
        // Clearing after each check lets the next expectOneMessage count only the dialogs raised
        // since.
        m_dialogs.clear();
    }
};

TEST_F(CharacterCreationFormTest, OpensTranslucentWithTheHumanRowAndAsksForThePool) {
    CharacterCreationForm* form = open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("创建人物"));
    EXPECT_TRUE(m_context.windows.isOpen(QStringLiteral("创建人物")));
    EXPECT_NEAR(form->windowOpacity(), 180.0 / 255.0, 0.01);
    EXPECT_EQ(text(form, "poolLabel"), QStringLiteral("0"));
    EXPECT_EQ(child<QComboBox>(form, "sexBox")->currentText(), QStringLiteral("男性"));
    // Human bonuses in attribute order; the race test further down reads the same row as the
    // string "0110000".
    const QString human[] = {"0", "1", "1", "0", "0", "0", "0"};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(text(form, QStringLiteral("bonusLabel%1").arg(i)), human[i]);
    }
    EXPECT_EQ(form->chosenAvatarLink(), defaultAvatar("male.png"));
    EXPECT_FALSE(child<QWidget>(form, "helpPanel")->isVisible());
    EXPECT_FALSE(child<QWidget>(form, "avatarPanel")->isVisible());
    ASSERT_TRUE(waitForRequests("05"));
    // The pool request carries "1" as its data, not the session token.
    EXPECT_EQ(requests("05")[0].data, "1");
    EXPECT_TRUE(dialogs().isEmpty());
}

TEST_F(CharacterCreationFormTest, FailedSendsWarn) {
    // Pointing the session at a closed port makes every send fail. Both the pool request sent on
    // opening and the "06" sent by startGame then produce a warning, each with its own text.
    m_context.session.server.port = qp::test::closedPort();
    CharacterCreationForm* form = open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs().isEmpty(); }, WAIT_MS));
    EXPECT_EQ(dialogs()[0].owner, form);
    expectOneMessage(QStringLiteral("请求服务器失败或网络繁忙！请稍候重试！"), QStringLiteral("警告！"), Icon::Warning);

    // The pool is still 0 and the name is set, so startGame passes its checks and reaches the
    // send.
    child<QLineEdit>(form, "nameEdit")->setText(QStringLiteral("青云子"));
    form->startGame();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs().isEmpty(); }, WAIT_MS));
    expectOneMessage(QStringLiteral("服务器繁忙或网络连接失败！请稍候重试！"), QStringLiteral("警告！"), Icon::Warning);
}

TEST_F(CharacterCreationFormTest, PlusAndMinusKeepWithinThePool) {
    CharacterCreationForm* form = open();
    // No pool yet: every plus refuses.
    click(form, "plusButton3");
    expectOneMessage(QStringLiteral("剩余天赋点不足！"), QStringLiteral("提示："), Icon::Information);
    click(form, "minusButton3");
    expectOneMessage(QStringLiteral("已减到最低值！"), QStringLiteral("提示："), Icon::Information);

    form->onPoolReply("2");
    EXPECT_EQ(text(form, "poolLabel"), QStringLiteral("2"));
    // With a pool of 2, two pluses on different attributes take one point each, leaving 0. The
    // third plus is refused, and minus on attribute 6 returns its point, making the pool 1.
    click(form, "plusButton0");
    click(form, "plusButton6");
    EXPECT_EQ(points(form, 0), QStringLiteral("1"));
    EXPECT_EQ(points(form, 6), QStringLiteral("1"));
    EXPECT_EQ(text(form, "poolLabel"), QStringLiteral("0"));
    EXPECT_TRUE(dialogs().isEmpty());
    click(form, "plusButton0");
    expectOneMessage(QStringLiteral("剩余天赋点不足！"), QStringLiteral("提示："), Icon::Information);
    click(form, "minusButton6");
    EXPECT_EQ(points(form, 6), QStringLiteral("0"));
    EXPECT_EQ(text(form, "poolLabel"), QStringLiteral("1"));

    // Race changes show the race's row and keep what was spent.
    const std::pair<QString, QString> rows[] = {{QStringLiteral("妖族"), QStringLiteral("2000000")},
                                                {QStringLiteral("魔族"), QStringLiteral("1000001")},
                                                {QStringLiteral("古族"), QStringLiteral("1111111")},
                                                {QStringLiteral("人族"), QStringLiteral("0110000")}};
    // Each race shows its own seven bonuses, while attribute 0 keeps its spent 1 and the pool
    // stays at 1.
    for (const auto& [race, row] : rows) {
        child<QComboBox>(form, "raceBox")->setCurrentText(race);
        QString shown;
        for (int i = 0; i < 7; ++i) {
            shown += text(form, QStringLiteral("bonusLabel%1").arg(i));
        }
        EXPECT_EQ(shown, row) << race.toStdString();
        EXPECT_EQ(points(form, 0), QStringLiteral("1"));
        EXPECT_EQ(text(form, "poolLabel"), QStringLiteral("1"));
    }

    // The pool is shown as sent; text that is no number counts as 0; an empty reply is an error.
    form->onPoolReply("abc");
    EXPECT_EQ(text(form, "poolLabel"), QStringLiteral("abc"));
    click(form, "plusButton1");
    expectOneMessage(QStringLiteral("剩余天赋点不足！"), QStringLiteral("提示："), Icon::Information);
    form->onPoolReply("");
    expectOneMessage(QStringLiteral("数据出错！"), QStringLiteral("警告！"), Icon::Warning);
    EXPECT_EQ(text(form, "poolLabel"), QStringLiteral("abc"));
}

TEST_F(CharacterCreationFormTest, StartGameChecksInOrderAndSendsTheAllocatedPointsOnly) {
    m_context.session.setSessionToken("4711");
    CharacterCreationForm* form = open();
    auto* name = child<QLineEdit>(form, "nameEdit");
    const QString notGbk = QStringLiteral("姓名中含有无法识别的字符！请只使用中文、字母、数字和常用符号！");
    struct Case {
        int pool;
        QString name;
        QString message; // empty: "06" goes out
        QString title;
        bool focusesName;
    };
    // The cases run in order against the same form. A non-zero pool is reported before an empty
    // name, then whitespace, then characters outside GBK. Only the last case, a full-width space,
    // passes, which is why a single "06" is expected. The whitespace cases expect the title
    // without the colon.
    const Case cases[] = {
        {1, {}, QStringLiteral("请先分配完成天赋点！"), QStringLiteral("提示："), false},
        {0, {}, QStringLiteral("姓名不能为空！"), QStringLiteral("提示："), true},
        {0, QStringLiteral("青 云"), QStringLiteral("姓名不能使用空格类字符！"), QStringLiteral("提示"), true},
        {0, QStringLiteral("青云 "), QStringLiteral("姓名不能使用空格类字符！"), QStringLiteral("提示"), true},
        // Characters GBK cannot hold would all reach the server as "?": "云😀" and "云🙂" alike.
        {0, QStringLiteral("云😀"), notGbk, QStringLiteral("提示："), true},
        {0, QStringLiteral("云🙂"), notGbk, QStringLiteral("提示："), true},
        {0, QStringLiteral("云\U00020000"), notGbk, QStringLiteral("提示："), true},
        {0, QStringLiteral("　"), {}, {}, false}, // a full-width space passes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        form->onPoolReply(qp::decimal(c.pool));
        name->setText(c.name);
        // Focus is moved away first so that focusesName shows whether startGame itself put focus
        // on the name edit.
        child<QComboBox>(form, "sexBox")->setFocus();
        form->startGame();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(dialogs().isEmpty());
            continue;
        }
        expectOneMessage(c.message, c.title, Icon::Information);
        EXPECT_EQ(form->focusWidget() == name, c.focusesName);
    }
    ASSERT_TRUE(waitForRequests("06"));
    EXPECT_EQ(requests("06").size(), 1U);

    // A pool of 3 spent as 1 on attribute 0 and 2 on attribute 2 gives points 1,0,2,0,0,0,0. The
    // race 古族 shows its 1111111 row on screen, but the request carries only these spent points.
    form->onPoolReply("3");
    click(form, "plusButton0");
    click(form, "plusButton2");
    click(form, "plusButton2");
    child<QComboBox>(form, "sexBox")->setCurrentText(QStringLiteral("女性"));
    child<QComboBox>(form, "raceBox")->setCurrentText(QStringLiteral("古族"));
    name->setText(QStringLiteral("云梦"));
    form->startGame();
    ASSERT_TRUE(waitForRequests("06", 2));
    // The sex was changed to 女性 and no link was typed, so the default female avatar is the last
    // field.
    EXPECT_EQ(requests("06")[1].data, qp::gbk("4711|&|云梦|&|女性|&|古族|&|1|&|0|&|2|&|0|&|0|&|0|&|0|&|") +
                                          qp::ByteSet(defaultAvatar("female.png").toStdString()) + "|&|");
}

TEST_F(CharacterCreationFormTest, CreationResults) {
    struct Case {
        qp::ByteSet data;
        QString message; // empty: no message
        QString title;
        int times;
    };
    // "-1" warns three times under a title with a colon, while "7" and "-5" raise nothing. Every
    // code here leaves the form open and sends no command to the main window.
    const Case cases[] = {
        {"3", QStringLiteral("您输入的姓名已被其他道友占用！"), QStringLiteral("提示："), 1},
        {"1", QStringLiteral("ID号不存在！"), QStringLiteral("警告！"), 1},
        {"0", QStringLiteral("数据出错！"), QStringLiteral("警告！"), 1},
        {"", QStringLiteral("数据出错！"), QStringLiteral("警告！"), 1},
        {"-1", QStringLiteral("数据非法篡改！请文明游戏！"), QStringLiteral("警告："), 3},
        {"7", {}, {}, 0},
        {"-5", {}, {}, 0},
    };
    CharacterCreationForm* form = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        m_dialogs.clear();
        form->onCreateReply(c.data);
        ASSERT_EQ(dialogs().size(), c.times);
        for (const Entry& entry : dialogs()) {
            EXPECT_EQ(entry.text, c.message);
            EXPECT_EQ(entry.title, c.title);
            // The expected icon follows the title: Information for "提示：", Warning otherwise.
            EXPECT_EQ(entry.icon, c.title == QStringLiteral("提示：") ? Icon::Information : Icon::Warning);
            EXPECT_EQ(entry.owner, form);
        }
        EXPECT_TRUE(m_main.commands.isEmpty());
        EXPECT_TRUE(m_context.windows.isOpen(CharacterCreationForm::NAME));
    }

    // The QPointer turns null once the form is deleted, which gone() checks after the success code
    // "2".
    QPointer<CharacterCreationForm> created = form;
    form->onCreateReply("2");
    EXPECT_EQ(m_main.commands, QList<int>{qp::EnterGame});
    EXPECT_TRUE(gone(created));
}

TEST_F(CharacterCreationFormTest, SexChangesTheAvatarOnlyWhileNoLinkIsTyped) {
    CharacterCreationForm* form = open();
    auto* sex = child<QComboBox>(form, "sexBox");
    sex->setCurrentText(QStringLiteral("女性"));
    EXPECT_EQ(form->chosenAvatarLink(), defaultAvatar("female.png"));

    // Typed, then cancelled: the edit keeps its text, so the sex no longer changes the picture.
    click(form, "changeAvatarButton");
    // Cancel hides the panel, but the edit keeps the typed link. Once a link is in the edit, the
    // sex box no longer swaps the default avatar.
    EXPECT_TRUE(child<QWidget>(form, "avatarPanel")->isVisible());
    child<QLineEdit>(form, "avatarLinkEdit")->setText(QStringLiteral("http://example.invalid/me.png"));
    click(form, "avatarCancelButton");
    EXPECT_FALSE(child<QWidget>(form, "avatarPanel")->isVisible());
    sex->setCurrentText(QStringLiteral("男性"));
    EXPECT_EQ(form->chosenAvatarLink(), defaultAvatar("female.png"));

    // Confirmed: the typed link is taken as it is.
    click(form, "changeAvatarButton");
    // Confirm is clicked without retyping, so the link still left in the edit from before is taken
    // verbatim.
    click(form, "avatarConfirmButton");
    EXPECT_EQ(form->chosenAvatarLink(), QStringLiteral("http://example.invalid/me.png"));
    EXPECT_FALSE(child<QWidget>(form, "avatarPanel")->isVisible());
    EXPECT_TRUE(dialogs().isEmpty());
}

TEST_F(CharacterCreationFormTest, ConfirmedAvatarLinkArrivesInThePictureBox) {
    const std::string png = pngBytes(40, 40);
    // A local HTTP server hands out a 40 by 40 PNG at /me.png; other paths, such as /missing.png,
    // have no route.
    LocalHttpServer host([&png](httplib::Server& server) {
        server.Get("/me.png", [&png](const httplib::Request&, httplib::Response& response) {
            response.set_content(png, "image/png");
        });
    });
    CharacterCreationForm* form = open();
    auto* picture = child<QLabel>(form, "avatarPicture");
    click(form, "changeAvatarButton");
    child<QLineEdit>(form, "avatarLinkEdit")->setText(QString::fromStdString(host.url("/me.png")));
    click(form, "avatarConfirmButton");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !picture->pixmap().isNull(); }, WAIT_MS));

    // A link that gives nothing leaves the box empty.
    click(form, "changeAvatarButton");
    child<QLineEdit>(form, "avatarLinkEdit")->setText(QString::fromStdString(host.url("/missing.png")));
    click(form, "avatarConfirmButton");
    // The picture goes back to empty, so a failed download clears the avatar shown before.
    EXPECT_TRUE(QTest::qWaitFor([&] { return picture->pixmap().isNull(); }, WAIT_MS));
}

TEST_F(CharacterCreationFormTest, HelpButtonsFillAndEmptyTheHelpPanel) {
    CharacterCreationForm* form = open();
    auto* panel = child<QWidget>(form, "helpPanel");
    auto* help = child<QTextEdit>(form, "helpText");
    click(form, "helpButton2");
    EXPECT_TRUE(panel->isVisible());
    // helpButton2 shows a fixed text; understoodButton both hides the panel and clears that text.
    EXPECT_EQ(help->toPlainText(),
              QStringLiteral("心境的高低会直接影响修行的速度。\n\n传说在天地间也会有很多触发提升心境的人文物理呢！"));
    click(form, "understoodButton");
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(help->toPlainText().isEmpty());

    child<QComboBox>(form, "raceBox")->setCurrentText(QStringLiteral("妖族"));
    // The race help text follows the race currently chosen in raceBox.
    click(form, "raceHelpButton");
    EXPECT_EQ(help->toPlainText(), QStringLiteral("妖族天生拥有更强的躯体。\n\n先天：\n\n体质+2"));
}

TEST_F(CharacterCreationFormTest, MovingKeepsTheFormInsideTheMainWindow) {
    m_main.setGeometry(100, 100, 1000, 700);
    m_main.show();
    CharacterCreationForm* form = open();
    const QRect main = m_main.frameGeometry();
    // A move 40 pixels above and left of the main window is clamped to 5 pixels inside its
    // top-left corner. An overshoot past the bottom-right lands exactly on the main window's
    // bottom-right corner.
    form->move(main.x() - 40, main.y() - 40);
    EXPECT_EQ(form->frameGeometry().topLeft(), main.topLeft() + QPoint(5, 5));
    form->move(main.x() + main.width() - 10, main.y() + main.height() - 10);
    EXPECT_EQ(form->frameGeometry().bottomRight(), main.bottomRight());
}

} // namespace
