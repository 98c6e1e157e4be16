#include "ui/Theme.h"

#include "ui/Ink.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QPalette>
#include <QStringList>

namespace qp::ui {
namespace {

using ink::INK;
using ink::INK_FADED;
using ink::JADE;
using ink::PAPER;
using ink::PAPER_LIGHT;
using ink::PAPER_SHADE;

// Body text: a CJK sans face; the first one installed wins.
const QStringList BODY_FAMILIES = {
    QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
    QStringLiteral("Microsoft YaHei"),     QStringLiteral("PingFang SC"),      QStringLiteral("Droid Sans Fallback"),
};

// The big title: a brush (kai) face where one is installed, else the body face in bold.
const QStringList TITLE_FAMILIES = {
    QStringLiteral("KaiTi"),         QStringLiteral("STKaiti"), QStringLiteral("AR PL UKai CN"),
    QStringLiteral("AR PL UKai TW"), QStringLiteral("楷体"),
};

QString firstInstalled(const QStringList& candidates) {
    const QStringList installed = QFontDatabase::families();
    for (const QString& family : candidates) {
        if (installed.contains(family, Qt::CaseInsensitive)) {
            return family;
        }
    }
    return {};
}

QPalette palette() {
    QPalette colours;
    colours.setColor(QPalette::Window, PAPER);
    colours.setColor(QPalette::WindowText, INK);
    colours.setColor(QPalette::Base, PAPER_LIGHT);
    colours.setColor(QPalette::AlternateBase, PAPER_SHADE);
    colours.setColor(QPalette::Text, INK);
    colours.setColor(QPalette::Button, PAPER_SHADE);
    colours.setColor(QPalette::ButtonText, INK);
    colours.setColor(QPalette::BrightText, PAPER_LIGHT);
    colours.setColor(QPalette::Light, PAPER_LIGHT);
    colours.setColor(QPalette::Midlight, QColor(0xee, 0xe7, 0xd6));
    colours.setColor(QPalette::Mid, QColor(0xc4, 0xb8, 0x9c));
    colours.setColor(QPalette::Dark, QColor(0xa3, 0x97, 0x7c));
    colours.setColor(QPalette::Shadow, QColor(0x5c, 0x55, 0x48));
    colours.setColor(QPalette::Highlight, JADE);
    colours.setColor(QPalette::HighlightedText, PAPER_LIGHT);
    colours.setColor(QPalette::Link, QColor(0x2f, 0x6b, 0x55));
    colours.setColor(QPalette::LinkVisited, QColor(0x5e, 0x4b, 0x6b));
    colours.setColor(QPalette::ToolTipBase, PAPER_LIGHT);
    colours.setColor(QPalette::ToolTipText, INK);
    colours.setColor(QPalette::PlaceholderText, INK_FADED);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        colours.setColor(QPalette::Disabled, role, INK_FADED);
    }
    return colours;
}

// Kept to controls whose colours no code sets: text views (announcement, prompt, chat) take
// their colours from their palettes, so no rule here names them.
QString styleSheet(const QString& titleFamily) {
    QString sheet = QStringLiteral(R"(
QFrame#LoginForm, QFrame#RegisterForm, QFrame#UpdateForm, QFrame#NoticeForm {
    background-color: #faf6ec;
    border: 1px solid #b9ac8f;
    border-radius: 10px;
}
QPushButton {
    color: #fbf8f0;
    background-color: #5b8a74;
    border: 1px solid #4a7662;
    border-radius: 5px;
    padding: 3px 14px;
    min-height: 18px;
}
QPushButton:hover { background-color: #6a9a83; }
QPushButton:pressed { background-color: #487260; }
QPushButton:focus { border-color: #2f5646; }
QPushButton:default { border-color: #2f5646; }
QPushButton:disabled { color: #9a9484; background-color: #ddd6c6; border-color: #cbc2ad; }
QLineEdit {
    background-color: #fffdf7;
    border: 1px solid #c4b89c;
    border-radius: 4px;
    padding: 2px 5px;
    selection-background-color: #5b8a74;
}
QLineEdit:focus { border-color: #5b8a74; }
QLineEdit:read-only { background-color: #f3eee2; }
QLineEdit:disabled { color: #9a9484; background-color: #eee8da; }
QLabel#titleLabel { color: #1c1a17; }
QLabel#statusLabel, QLabel#versionCaptionLabel, QLabel#versionLabel { color: #5a5447; }
)");
    if (!titleFamily.isEmpty()) {
        sheet += QStringLiteral("QLabel#titleLabel { font-family: \"%1\"; }\n").arg(titleFamily);
    }
    return sheet;
}

} // namespace

void applyTheme(QApplication& application) {
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setPalette(palette());
    QFont font = QApplication::font();
    const QString body = firstInstalled(BODY_FAMILIES);
    if (!body.isEmpty()) {
        font.setFamilies({body});
    }
    font.setHintingPreference(QFont::PreferNoHinting);
    QApplication::setFont(font);
    // Without this a style sheet pins every widget's palette when it is first shown, so that a
    // palette set later (the announcement's colours) no longer reaches the text view's viewport.
    QCoreApplication::setAttribute(Qt::AA_UseStyleSheetPropagationInWidgetStyles);
    application.setStyleSheet(styleSheet(firstInstalled(TITLE_FAMILIES)));
}

} // namespace qp::ui
