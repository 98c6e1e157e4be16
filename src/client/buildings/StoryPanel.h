#pragma once

#include <QFrame>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace qp {

// A building's background story, written over the whole form: the counter follows every change
// (an ideograph counts one, an ASCII character half) and "确定" hides the panel only while the
// story is within its limit; otherwise a balloon at the mouse says it is too long.
class StoryPanel : public QFrame {
    Q_OBJECT
public:
    explicit StoryPanel(QWidget* parent);

    QPlainTextEdit* story() const { return m_story; }
    // The story's length as counted.
    int length() const { return m_length; }

    // "确定": true when the panel was hidden.
    bool confirm();

private:
    void count();

    QPlainTextEdit* m_story;
    QLabel* m_counter;
    QLabel* m_overLimit;
    QPushButton* m_confirm;
    int m_length = 0;
};

} // namespace qp
