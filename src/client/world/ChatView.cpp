#include "world/ChatView.h"

#include "platform/Gbk.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QPlainTextDocumentLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <utility>

namespace qp {
namespace {

// The bar that says there are new lines below: this far above the view's bottom edge.
constexpr int CHAT_MARKER_GAP = 6;

const QString CHAT_MARKER_STYLE = QStringLiteral(
    "QPushButton { background-color: #d9b45a; color: #1f262b; border: none; border-radius: 9px;"
    " padding: 2px 14px; }"
    "QPushButton:hover { background-color: #ecc96c; }");

bool isCaretKey(int key) {
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
        return true;
    default:
        return false;
    }
}

// The last block with text at or above `block`: a caret there is not pushed along by new lines.
QTextBlock lastLineWithText(QTextBlock block) {
    while (block.isValid() && block.length() <= 1 && block.previous().isValid()) {
        block = block.previous();
    }
    return block;
}

} // namespace

ChatView::ChatView(std::function<QColor(const QColor&)> shown, QWidget* parent)
    : QPlainTextEdit(parent), m_shown(std::move(shown)), m_marker(new QPushButton(this)) {
    setReadOnly(true);
    // The caret lets the keyboard (and a screen reader) walk the lines.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setUndoRedoEnabled(false);
    // Every run shows in the same face and size, so that is the view's font and the runs'
    // formats hold only their colours: a format with a font of its own has that font resolved
    // again whenever its line is laid out or drawn, which made a line about half as dear again.
    setFont(ui::MarkupText::runFormat(QColor()).font().resolve(font()));

    m_marker->setObjectName(QStringLiteral("newLinesMarker"));
    m_marker->setFocusPolicy(Qt::NoFocus);
    m_marker->setCursor(Qt::PointingHandCursor);
    m_marker->setStyleSheet(CHAT_MARKER_STYLE);
    m_marker->setAccessibleName(QStringLiteral("回到最新消息"));
    m_marker->setAccessibleDescription(QStringLiteral("下方有新的聊天消息；按下回到底部，之后新消息会自动显示"));
    m_marker->hide();
    connect(m_marker, &QPushButton::clicked, this, &ChatView::followNewLines);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &ChatView::onScrolled);
    reportLinesOnly();
}

// Qt's text control reports every edit of the document to accessibility (an insertion per run,
// a removal per line that leaves at the top); this view reports whole lines itself instead.
// The control listens to contentsChange for nothing else.
void ChatView::reportLinesOnly() {
    QObject::disconnect(document(), &QTextDocument::contentsChange, nullptr, nullptr);
}

void ChatView::setLineLimit(int maximum, int batch) {
    m_maximumLines = std::max(0, maximum);
    m_trimBatch = std::clamp(batch, 1, std::max(1, m_maximumLines));
}

void ChatView::dropOldestLines() {
    QTextDocument* doc = document();
    if (m_maximumLines <= 0 || doc->blockCount() <= m_maximumLines) {
        return;
    }
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor,
                        doc->blockCount() - m_maximumLines + m_trimBatch - 1);
    cursor.removeSelectedText();
}

bool ChatView::isFollowing() const {
    return m_following;
}

const QTextCharFormat& ChatView::formatFor(uint32_t colour) {
    auto found = m_formats.find(colour);
    if (found == m_formats.end()) {
        const QColor plain = ui::MarkupText::toColor(colour);
        QTextCharFormat format;
        format.setForeground(m_shown ? m_shown(plain) : plain);
        found = m_formats.insert(colour, format);
    }
    return *found;
}

QString ChatView::appendRuns(const std::vector<ui::MarkupText::Run>& runs) {
    if (runs.empty()) {
        return {};
    }
    QScrollBar* bar = verticalScrollBar();
    QTextDocument* doc = document();
    const QTextBlock top = firstVisibleBlock();
    const int topNumber = top.blockNumber();
    const int lineInTop = std::max(0, bar->value() - top.firstLineNumber());
    const int blocksBefore = doc->blockCount();
    const int charactersBefore = doc->characterCount();

    m_adjusting = true;
    // A message that ended its line leaves no empty block behind (which would be laid out and
    // drawn as a last, empty line): the next one starts a block first.
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    const int newBlock = m_lineEnded && !doc->isEmpty() ? 1 : 0;
    if (newBlock != 0) {
        cursor.insertBlock();
    }
    const int from = cursor.position();
    QString shown;
    bool endsLine = false;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        QString text = fromGbk(runs[i].text);
        // A "\r\n" is one line break in the view (a lone '\r' starts a block of its own, as '\n').
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (i + 1 == runs.size() && text.endsWith(QLatin1Char('\n'))) {
            text.chop(1);
            endsLine = true;
        }
        if (!text.isEmpty()) {
            cursor.insertText(text, formatFor(runs[i].colour));
            shown += text;
        }
    }
    cursor.endEditBlock();
    m_lineEnded = endsLine;
    dropOldestLines();
    const int breaks = static_cast<int>(shown.count(QLatin1Char('\n')) + shown.count(QLatin1Char('\r')));

    // One event for the line, which a screen reader reads out; lines that left the top are
    // reported as gone, unread.
    QAccessibleTextInsertEvent inserted(this, from, shown);
    QAccessible::updateAccessibility(&inserted);
    const int charactersRemoved = charactersBefore + newBlock + static_cast<int>(shown.size()) - doc->characterCount();
    if (charactersRemoved > 0) {
        QAccessibleTextRemoveEvent removed(this, 0, QString(charactersRemoved, QLatin1Char(' ')));
        QAccessible::updateAccessibility(&removed);
    }

    if (m_following) {
        bar->setValue(bar->maximum());
    } else {
        // The oldest lines may have left the top: the lines read stay where they were.
        const int removed = blocksBefore + newBlock + breaks - doc->blockCount();
        const int keptNumber = topNumber - removed;
        const QTextBlock kept = doc->findBlockByNumber(std::max(0, keptNumber));
        bar->setValue(kept.firstLineNumber() + (keptNumber >= 0 ? lineInTop : 0));
        ++m_unseen;
    }
    m_adjusting = false;
    updateMarker();
    return shown;
}

void ChatView::showHistory(const QStringList& lines, const QString& separator, const QColor& colour) {
    if (lines.isEmpty()) {
        return;
    }
    // Filled before the view shows it: the text control reports only changes of its document.
    QTextDocument* old = document();
    auto* doc = new QTextDocument(this);
    doc->setDocumentLayout(new QPlainTextDocumentLayout(doc));
    doc->setDefaultFont(old->defaultFont());
    doc->setUndoRedoEnabled(false);
    QTextCharFormat format;
    format.setForeground(m_shown ? m_shown(colour) : colour);
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    for (const QString& line : lines) {
        cursor.insertText(line + QLatin1Char('\n'), format);
    }
    cursor.insertText(separator, format);
    cursor.endEditBlock();
    m_lineEnded = true;
    doc->setUndoRedoEnabled(old->isUndoRedoEnabled());

    m_adjusting = true;
    setDocument(doc);
    reportLinesOnly();
    m_adjusting = false;
    followNewLines();
}

void ChatView::followNewLines() {
    m_following = true;
    m_unseen = 0;
    // The caret waits on the last line with text, so that the arrows start from there.
    QTextCursor caret(lastLineWithText(document()->lastBlock()));
    if (caret.position() != textCursor().position()) {
        setTextCursor(caret);
    }
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    updateMarker();
}

void ChatView::onScrolled() {
    if (m_adjusting) {
        return;
    }
    const QScrollBar* bar = verticalScrollBar();
    m_following = bar->value() >= bar->maximum();
    if (m_following) {
        m_unseen = 0;
    }
    updateMarker();
}

void ChatView::updateMarker() {
    const bool show = !m_following && m_unseen > 0;
    if (show) {
        m_marker->setText(QStringLiteral("▼ 下方有 %1 条新消息").arg(m_unseen));
        placeMarker();
    }
    if (show != m_marker->isVisible()) {
        m_marker->setVisible(show);
    }
}

void ChatView::placeMarker() {
    const QSize size = m_marker->sizeHint();
    const QRect area = viewport()->geometry();
    m_marker->setGeometry(area.left() + (area.width() - size.width()) / 2, area.bottom() - size.height() - CHAT_MARKER_GAP,
                          size.width(), size.height());
    m_marker->raise();
}

void ChatView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_End && !(event->modifiers() & Qt::ShiftModifier)) {
        followNewLines();
        event->accept();
        return;
    }
    // A caret left out of sight (the lines moved on) starts from the last line in view, so that
    // an arrow does not jump the view to where the caret was.
    if (isCaretKey(event->key()) && !viewport()->rect().intersects(cursorRect())) {
        const QTextCursor inView = cursorForPosition(QPoint(0, viewport()->height() - 1));
        setTextCursor(QTextCursor(lastLineWithText(inView.block())));
    }
    QPlainTextEdit::keyPressEvent(event);
    // The text edit scrolls to the caret with the scroll bar's signals blocked.
    onScrolled();
}

// A selection dragged beyond the view's edge scrolls it the same way.
void ChatView::mouseReleaseEvent(QMouseEvent* event) {
    QPlainTextEdit::mouseReleaseEvent(event);
    onScrolled();
}

// Runs the text edit's own handling of a resize or a show, which may move the scroll bar; a
// view that followed still shows the last line afterwards.
void ChatView::keepFollowing(const std::function<void()>& relayout) {
    const bool following = m_following;
    m_adjusting = true;
    relayout();
    m_adjusting = false;
    if (following) {
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    }
}

void ChatView::resizeEvent(QResizeEvent* event) {
    // A new width wraps the lines anew.
    keepFollowing([&] { QPlainTextEdit::resizeEvent(event); });
    placeMarker();
}

void ChatView::showEvent(QShowEvent* event) {
    keepFollowing([&] { QPlainTextEdit::showEvent(event); });
}

} // namespace qp
