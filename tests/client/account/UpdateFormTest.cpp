/*
 * Tests for the update window. The session's versionInfo holds "|"-separated pieces in this order:
 * latest version, website, download link and notes link. The form consumes versionInfo when it is
 * built, fills the labels and edits from it and centres itself. Copy buttons put a link on the
 * clipboard. The visit buttons, a left click on an edit and the update button open links through
 * BrowserStandIn, which records what would have been opened. Cancel and malformed information end
 * the program, which the fixture counts in m_endings.
 */
#include "AccountFixture.h"
#include "BrowserStandIn.h"

#include "account/UpdateForm.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using qp::UpdateForm;
using qp::ui::Icon;

class UpdateFormTest : public AccountFixture {
protected:
    UpdateForm* open(qp::ByteView versionInfo) {
        // Set before the form is built, because the constructor reads the information and clears
        // it.
        m_context.session.versionInfo.set(qp::ByteSet(versionInfo));
        auto* form = new UpdateForm(m_context, &m_main);
        form->show();
        return form;
    }
    static QString label(UpdateForm* form, const char* name) { return form->findChild<QLabel*>(name)->text(); }
    static QLineEdit* edit(UpdateForm* form, const char* name) { return form->findChild<QLineEdit*>(name); }
    static void click(UpdateForm* form, const QString& name) { form->findChild<QPushButton*>(name)->click(); }

    static constexpr qp::ByteView INFO = "V2.0|http://qingping.example/|http://qingping.example/dl|notes.example/v2";
};

TEST_F(UpdateFormTest, ShowsBothVersionsAndTheThreeLinksAndTakesTheInformation) {
    UpdateForm* form = open(INFO);
    // The current version comes from the fixture's session, not from the update information.
    EXPECT_EQ(label(form, "currentVersionLabel"), QStringLiteral("V1.5"));
    EXPECT_EQ(label(form, "latestVersionLabel"), QStringLiteral("V2.0"));
    EXPECT_EQ(edit(form, "websiteEdit")->text(), QStringLiteral("http://qingping.example/"));
    EXPECT_EQ(edit(form, "downloadEdit")->text(), QStringLiteral("http://qingping.example/dl"));
    EXPECT_EQ(edit(form, "notesEdit")->text(), QStringLiteral("notes.example/v2"));
    EXPECT_TRUE(m_context.session.versionInfo.get().empty()); // used once
    EXPECT_EQ(form->pos(), QPoint((1000 - form->width()) / 2, (700 - form->height()) / 2));
    // Valid information must not end the program.
    EXPECT_EQ(m_endings, 0);
}

TEST_F(UpdateFormTest, InformationWithoutFourPiecesEndsTheProgram) {
    // Only three pieces, so the form ends the program once while being built.
    open("V2.0|http://a|http://b");
    EXPECT_EQ(m_endings, 1);
}

TEST_F(UpdateFormTest, CopyPutsTheLinkOnTheClipboard) {
    // The notes link is empty: the clipboard takes an empty text too.
    UpdateForm* form = open("V2.0|http://site|http://download||");
    ASSERT_EQ(m_endings, 0);
    ASSERT_EQ(edit(form, "downloadEdit")->text(), QStringLiteral("http://download"));
    // copyButton1 to copyButton3 map to the website, download and notes edits in that order.
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        m_dialogs.clear();
        // The clipboard is seeded with other text, so copying the empty notes link visibly
        // replaces it.
        QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
        click(form, QStringLiteral("copyButton%1").arg(i));
        const char* edits[] = {"websiteEdit", "downloadEdit", "notesEdit"};
        EXPECT_EQ(QGuiApplication::clipboard()->text(), edit(form, edits[i - 1])->text());
        ASSERT_EQ(dialogs().size(), 1);
        EXPECT_EQ(dialogs()[0].text,
                  QStringLiteral("复制网址成功！\r\n请向往浏览器右键粘帖网址或直接 Ctrl+V 粘帖访问即可！"));
        EXPECT_EQ(dialogs()[0].title, QStringLiteral("成功！"));
        EXPECT_EQ(dialogs()[0].icon, Icon::Information);
        EXPECT_EQ(dialogs()[0].owner, form);
    }
}

TEST_F(UpdateFormTest, VisitButtonsMousePressesAndUpdateOpenTheLinks) {
    BrowserStandIn browser;
    UpdateForm* form = open(INFO);
    click(form, QStringLiteral("visitButton1"));
    click(form, QStringLiteral("visitButton3"));
    QTest::mouseClick(edit(form, "downloadEdit"), Qt::LeftButton);
    QTest::mouseClick(edit(form, "websiteEdit"), Qt::RightButton); // only the left button opens
    click(form, QStringLiteral("updateButton"));
    const QList<QUrl> expected{
        QUrl(QStringLiteral("http://qingping.example/")), QUrl(QStringLiteral("http://notes.example/v2")),
        QUrl(QStringLiteral("http://qingping.example/dl")), QUrl(QStringLiteral("http://qingping.example/dl"))};
    EXPECT_EQ(browser.opened, expected);
    EXPECT_TRUE(m_context.windows.isOpen(UpdateForm::NAME)); // the window stays
    EXPECT_EQ(m_endings, 0);
}

TEST_F(UpdateFormTest, LinksThatAreNoWebAddressesOpenNothing) {
    BrowserStandIn browser;
    // None of these links is an http address, so the visit buttons and the update button open
    // nothing at all.
    UpdateForm* form = open("V2.0|file:///etc/passwd|/usr/bin/xterm|javascript:alert(1)");
    for (int i = 1; i <= 3; ++i) {
        click(form, QStringLiteral("visitButton%1").arg(i));
    }
    click(form, QStringLiteral("updateButton"));
    EXPECT_TRUE(browser.opened.isEmpty());
}

// Cancel ends the program exactly once.
TEST_F(UpdateFormTest, CancelEndsTheProgram) {
    UpdateForm* form = open(INFO);
    click(form, QStringLiteral("cancelButton"));
    EXPECT_EQ(m_endings, 1);
}

} // namespace
