#pragma once

#include "ui/Dialogs.h"

#include <QList>
#include <QString>
#include <mutex>

namespace qp::ui {

// Dialogs for tests: every call is recorded instead of shown; questions answer `answer`.
class RecordingDialogs : public Dialogs {
public:
    enum class Kind { MessageBox, Question, Prompt };
    struct Entry {
        Kind kind;
        QString text;
        QString title;
        // Questions and prompts always record Information.
        Icon icon = Icon::Information;
        // Only stored, never dereferenced by this class.
        QWidget* owner = nullptr;
    };

    void messageBox(QWidget* owner, const QString& text, const QString& title, Icon icon) override;
    bool question(QWidget* owner, const QString& text, const QString& title) override;
    void prompt(const QString& text) override;

    QList<Entry> entries() const;
    void clear();
    void setAnswer(bool yes);

private:
    // Mutable so the const entries() can lock it; calls may come from several threads.
    mutable std::mutex m_mutex;
    QList<Entry> m_entries;
    // Questions answer yes until setAnswer(false).
    bool m_answer = true;
};

} // namespace qp::ui
