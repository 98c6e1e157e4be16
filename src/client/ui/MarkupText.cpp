/*
 * Parses the inline colour markup of GBK texts into runs and appends them to text views. Colour
 * names are first rewritten into numeric tags; the text is then split at each "/#" tag, and each
 * piece at its "/ " into colour and text. insertRuns turns each run into one formatted insertion
 * at the document's end. Break tokens are expanded and rows split with the same character-aware
 * search.
 */
#include "ui/MarkupText.h"

#include "platform/Gbk.h"
#include "text/Gbk.h"
#include "text/Number.h"
#include "text/Split.h"

#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <array>
#include <utility>

namespace qp::ui::MarkupText {
namespace {

constexpr ByteView TAG = "/#";
constexpr ByteView RUN_START = "/ ";
constexpr ByteView ROW_BREAK = "//";
constexpr ByteView PARAGRAPH = "\r\n\r\n";

// The thirteen colour names and the numbers they stand for, in the order they are expanded.
const std::vector<std::pair<ByteSet, ByteSet>>& colourNames() {
    // Built on first use; C++ initialises a function-local static only once, even when several
    // threads arrive together.
    static const std::vector<std::pair<ByteSet, ByteSet>> names = [] {
        constexpr std::array<std::pair<const char*, const char*>, 13> table{{
            {"白色", "16777215"},
            {"红色", "255"},
            {"橙色", "42495"},
            {"黄色", "65535"},
            {"墨绿", "32768"},
            {"亮绿", "65280"},
            {"蓝色", "16711680"},
            {"浅蓝", "15509504"},
            {"紫色", "16711824"},
            {"灰色", "8421504"},
            {"浅灰", "12632256"},
            {"棕色", "535921"},
            {"黑色", "0"},
        }};
        std::vector<std::pair<ByteSet, ByteSet>> out;
        for (const auto& [name, value] : table) {
            // Both sides keep the tag prefix, so only a name that follows "/#" is replaced, e.g.
            // "/#红色" becomes "/#255".
            out.emplace_back(ByteSet(TAG) + gbk(name), ByteSet(TAG) + value);
        }
        return out;
    }();
    return names;
}

// Every occurrence of `from` that starts a character, replaced by `to`.
ByteSet replaceAll(ByteView text, ByteView from, ByteView to) {
    ByteSet out;
    std::size_t start = 0;
    // Each search starts after the previous hit, so replaced text is never searched again.
    for (std::size_t hit = findText(text, from); hit != ByteView::npos; hit = findText(text, from, start)) {
        out.append(text.substr(start, hit - start));
        out.append(to);
        start = hit + from.size();
    }
    // The tail after the last hit, or the whole text when nothing was found.
    out.append(text.substr(start));
    return out;
}

} // namespace

QTextCharFormat runFormat(const QColor& colour) {
    QTextCharFormat format;
    // Every property is set, and setCharFormat replaces the whole format, so no effect from
    // earlier text carries into a run.
    format.setFontFamilies({QStringLiteral("宋体")});
    format.setFontPointSize(9);
    format.setFontWeight(QFont::Normal);
    format.setFontItalic(false);
    format.setFontUnderline(false);
    format.setFontStrikeOut(false);
    format.setForeground(colour);
    return format;
}

QColor toColor(uint32_t colour) {
    // For example, 255 gives red 255, green 0 and blue 0; bits above the third byte are ignored.
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

std::vector<Run> parseColoured(ByteView text) {
    ByteSet expanded(text);
    for (const auto& [name, value] : colourNames()) {
        expanded = replaceAll(expanded, name, value);
    }
    const std::vector<ByteSet> pieces = splitText(expanded, TAG);
    std::vector<Run> runs;
    // The first piece is whatever stands before the first tag: never shown.
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        const std::vector<ByteSet> parts = splitText(pieces[i], RUN_START);
        // A piece with no "/ ", or with more than one, drops this run and every later one.
        if (parts.size() != 2) {
            break;
        }
        Run run;
        // Example: "/#红色/ a/#x/ b" expands to "/#255/ a/#x/ b". That gives a run of colour 255
        // with text "a", then a run of colour 0 ("x" is not digits) with text "b\r\n".
        run.colour = isDigits(parts[0]) ? static_cast<uint32_t>(toInt64(parts[0])) : 0;
        run.text = parts[1];
        if (i + 1 == pieces.size()) {
            run.text += "\r\n";
        }
        runs.push_back(std::move(run));
    }
    return runs;
}

namespace {

void insertRuns(QTextDocument* document, ByteView text, const std::function<QColor(const QColor&)>& shown) {
    for (const Run& run : parseColoured(text)) {
        // A fresh cursor at the end for each run, so each run lands after the previous one
        // whatever the view's own cursor holds.
        QTextCursor cursor(document);
        cursor.movePosition(QTextCursor::End);
        // An empty `shown` leaves the colour as parsed.
        const QColor colour = shown ? shown(toColor(run.colour)) : toColor(run.colour);
        cursor.setCharFormat(runFormat(colour));
        // A "\r\n" is one line break in the view (a lone '\r' would start a block of its own).
        QString runText = fromGbk(run.text);
        runText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        cursor.insertText(runText, runFormat(colour));
    }
}

} // namespace

void appendColoured(QTextEdit* view, ByteView text, const std::function<QColor(const QColor&)>& shown) {
    if (view == nullptr) {
        return;
    }
    insertRuns(view->document(), text, shown);
    // Moving the view's cursor to the end is what lets ensureCursorVisible scroll to the last
    // line.
    QTextCursor end = view->textCursor();
    end.movePosition(QTextCursor::End);
    view->setTextCursor(end);
    view->ensureCursorVisible();
}

void appendColoured(QPlainTextEdit* view, ByteView text, const std::function<QColor(const QColor&)>& shown) {
    if (view == nullptr) {
        return;
    }
    insertRuns(view->document(), text, shown);
    view->moveCursor(QTextCursor::End);
    view->ensureCursorVisible();
}

ByteSet expandBreaks(ByteView text, ByteView token) {
    // An empty token returns the text unchanged instead of reaching replaceAll.
    if (token.empty()) {
        return ByteSet(text);
    }
    return replaceAll(text, token, PARAGRAPH);
}

QString expandBreaks(const QString& text, const QString& token) {
    // A QString holds whole characters, so a plain replacement never matches inside one.
    if (token.isEmpty()) {
        return text;
    }
    return QString(text).replace(token, QStringLiteral("\r\n\r\n"));
}

std::vector<ByteSet> splitRows(ByteView text) {
    return splitText(text, ROW_BREAK);
}

} // namespace qp::ui::MarkupText
