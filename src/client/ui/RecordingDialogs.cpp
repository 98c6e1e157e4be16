/*
 * Records each dialog call under one mutex instead of showing anything. Tests read copies through
 * entries(), reset the record with clear() and choose the answer to questions with setAnswer().
 */
#include "ui/RecordingDialogs.h"

namespace qp::ui {

void RecordingDialogs::messageBox(QWidget* owner, const QString& text, const QString& title, Icon icon) {
    std::lock_guard lock(m_mutex);
    // An empty title is stored as the default "信息：", as QtDialogs shows it; question stores its
    // title unchanged.
    m_entries.append({Kind::MessageBox, text, title.isEmpty() ? QStringLiteral("信息：") : title, icon, owner});
}

bool RecordingDialogs::question(QWidget* owner, const QString& text, const QString& title) {
    std::lock_guard lock(m_mutex);
    m_entries.append({Kind::Question, text, title, Icon::Information, owner});
    return m_answer;
}

void RecordingDialogs::prompt(const QString& text) {
    std::lock_guard lock(m_mutex);
    // A prompt has no owner and records the prompt window's title.
    m_entries.append({Kind::Prompt, text, QStringLiteral("提示："), Icon::Information, nullptr});
}

QList<RecordingDialogs::Entry> RecordingDialogs::entries() const {
    std::lock_guard lock(m_mutex);
    return m_entries;
}

void RecordingDialogs::clear() {
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

void RecordingDialogs::setAnswer(bool yes) {
    std::lock_guard lock(m_mutex);
    m_answer = yes;
}

} // namespace qp::ui
