#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace qp::ui {

// The prompt window "提示：": a read-only text area filling most of the window and one button
// "确定" that closes it. Texts show "\r\n" as one line break.
class PromptWindow : public QDialog {
    Q_OBJECT
public:
    explicit PromptWindow(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;

private:
    QPlainTextEdit* m_text;
    QPushButton* m_ok;
};

} // namespace qp::ui
