#pragma once

#include "ui/MarkupText.h"

#include <QColor>
#include <QHash>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTextCharFormat>
#include <functional>
#include <vector>

class QPushButton;

namespace qp {

// The chat's log: coloured lines on a dark background, read-only, the oldest lines leaving
// from the top in batches once it holds its line limit (a line leaving moves every line in view,
// so that the whole view is drawn again: once a batch, not once a line).
//
// At the bottom the view follows new lines. Scrolled up, it holds the lines the player reads,
// also while the oldest leave, and a small bar at its bottom counts the lines below; the bar,
// End (or Ctrl+End) and scrolling down to the end follow again. Each line is one edit of the
// document: one layout, and one accessibility text-insertion event carrying just that line (Qt 6.4
// has no announcement event).
class ChatView : public QPlainTextEdit {
    Q_OBJECT
public:
    // `shown` turns a run's colour into the one drawn on this view's background.
    ChatView(std::function<QColor(const QColor&)> shown, QWidget* parent);

    // Keeps at most `maximum` lines: the next line beyond drops the oldest `batch` of them at once.
    void setLineLimit(int maximum, int batch);

    // Appends the runs at the end and returns the text they show. The last run of a whole
    // message ends with "\r\n": the next message starts a line of its own, otherwise it goes on
    // on the same line.
    QString appendRuns(const std::vector<ui::MarkupText::Run>& runs);
    // Earlier lines in `colour` with `separator` under them, before any new line arrives; they
    // are put in place without an accessibility event, so they are not read out again.
    void showHistory(const QStringList& lines, const QString& separator, const QColor& colour);

    // At the bottom: new lines scroll into view.
    bool isFollowing() const;
    // Lines that arrived below while the view held.
    int unseenLines() const { return m_unseen; }
    QPushButton* newLinesMarker() const { return m_marker; }
    // Goes to the last line and follows again.
    void followNewLines();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void reportLinesOnly();
    void dropOldestLines();
    const QTextCharFormat& formatFor(uint32_t colour);
    void onScrolled();
    void placeMarker();
    void keepFollowing(const std::function<void()>& relayout);
    void updateMarker();

    std::function<QColor(const QColor&)> m_shown;
    QHash<uint32_t, QTextCharFormat> m_formats;
    QPushButton* m_marker;
    int m_maximumLines = 0; // 0: no limit
    int m_trimBatch = 1;
    int m_unseen = 0;
    bool m_following = true;
    // The last message ended its line: the next one starts a block.
    bool m_lineEnded = false;
    // Set while this view moves its own scroll bar: only the player's scrolling holds or follows.
    bool m_adjusting = false;
};

} // namespace qp
