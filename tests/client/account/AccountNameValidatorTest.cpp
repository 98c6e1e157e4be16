/*
 * Checks AccountNameValidator two ways: as a per-character test over every ASCII code, and as a
 * QLineEdit validator fed by synthetic key presses that carry only text.
 */
#include "account/AccountNameValidator.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(AccountNameValidator, AcceptsDigitsLettersAndCodes91To96Only) {
    for (char16_t c = 1; c < 128; ++c) {
        const bool expected =
            (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= 91 && c <= 96);
        EXPECT_EQ(qp::AccountNameValidator::accepts(QChar(c)), expected) << "code " << int(c);
    }
    EXPECT_FALSE(qp::AccountNameValidator::accepts(QChar(u'中')));
    EXPECT_FALSE(qp::AccountNameValidator::accepts(QChar(0xFF21))); // full-width A
}

// Types each character as a key press carrying that text (as a keyboard or input method would).
void type(QWidget* widget, const QString& text) {
    for (const QChar character : text) {
        // Key_unknown with a text makes the line edit insert the text, so only the validator
        // decides what stays.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QApplication::sendEvent(widget, &press);
    }
}

TEST(AccountNameValidator, TypingKeepsOnlyAcceptedCharacters) {
    QLineEdit edit;
    edit.setValidator(new qp::AccountNameValidator(&edit));
    type(&edit, QStringLiteral("ab_1"));
    EXPECT_EQ(edit.text(), QStringLiteral("ab_1"));
    // The space, the CJK character, '@' (64) and '{' (123) are refused. '[' (91) and '`' (96) are
    // kept, which gives "ab_1[`".
    type(&edit, QStringLiteral(" 中@{[`"));
    EXPECT_EQ(edit.text(), QStringLiteral("ab_1[`"));
    // Deleting is not filtered, so Backspace still shortens the text.
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), QStringLiteral("ab_1["));
}

} // namespace
