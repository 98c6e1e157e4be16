#pragma once

#include "text/ByteSet.h"

#include <QColor>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class QPlainTextEdit;
class QTextCharFormat;
class QTextEdit;

// The small inline markup of texts shown to the player: colour tags that start coloured runs
// ("/#红色/ text" or "/#255/ text") and tokens that stand for line breaks. Every search steps
// over two-byte GBK characters, so a tag is never found on the trail byte of a character.
namespace qp::ui::MarkupText {

// One coloured run: its colour as a platform colour number (0x00BBGGRR) and its GBK text.
struct Run {
    uint32_t colour = 0;
    ByteSet text;

    bool operator==(const Run&) const = default;
};

// The platform colour number 0x00BBGGRR as a colour (red in the low byte).
QColor toColor(uint32_t colour);

// The format every coloured run is shown with: face 宋体, 9 points, no effects, `colour`.
QTextCharFormat runFormat(const QColor& colour);

// The runs a colour-tagged GBK text shows, in order. Text before the first tag is dropped; a
// piece without exactly one "/ " ends the message there (earlier runs stay); the run of the
// message's last piece ends with "\r\n". A colour word outside the thirteen names and not all
// digits is black.
std::vector<Run> parseColoured(ByteView text);

// Appends the runs of a colour-tagged GBK text at the end of `view` (face 宋体, 9 points, no
// effects) and scrolls it to its last line. A view with a background of its own passes `shown`,
// which turns each run's colour into the one drawn there.
void appendColoured(QTextEdit* view, ByteView text, const std::function<QColor(const QColor&)>& shown = {});
// The same for a plain-text view with formatted runs, the view of long logs: it drops old lines
// from the top (QTextDocument::maximumBlockCount) without laying out the rest again.
void appendColoured(QPlainTextEdit* view, ByteView text, const std::function<QColor(const QColor&)>& shown = {});

// The text with every `token` replaced by "\r\n\r\n" ("//" in prompts, "/换行符/" in item texts).
ByteSet expandBreaks(ByteView text, ByteView token);
QString expandBreaks(const QString& text, const QString& token);

// The pieces between the "//" of a text: an empty piece inside becomes an empty row, a
// trailing "//" adds none.
std::vector<ByteSet> splitRows(ByteView text);

} // namespace qp::ui::MarkupText
