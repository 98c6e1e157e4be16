#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <mutex>

namespace qp {

// The windows that are open, by window name ("LoginForm", "属性面板", ...). A window adds
// itself when it opens; a destroyed window (Qt::WA_DeleteOnClose) is gone on its own, and a
// window that only hides when closed removes itself. The dispatcher asks for the window right
// before it hands it a reply.
class WindowRegistry {
public:
    // Replaces an earlier window of the same name.
    void add(const QString& name, QWidget* window);
    // Removes the name; with `window` given, only while the name still means that window.
    void remove(const QString& name, const QWidget* window = nullptr);

    bool isOpen(const QString& name) const;
    // The open window of that name, or null. Use it on the user-interface thread.
    QWidget* window(const QString& name) const;

private:
    mutable std::mutex m_mutex;
    QHash<QString, QPointer<QWidget>> m_windows;
};

} // namespace qp
