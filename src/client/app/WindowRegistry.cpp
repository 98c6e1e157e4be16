/*
 * Maps window names to QPointer under a mutex. A destroyed widget's pointer turns null by itself,
 * so window() and isOpen() report it closed even before any remove() call.
 */
#include "app/WindowRegistry.h"

namespace qp {

void WindowRegistry::add(const QString& name, QWidget* window) {
    std::lock_guard lock(m_mutex);
    m_windows.insert(name, QPointer<QWidget>(window));
}

void WindowRegistry::remove(const QString& name, const QWidget* window) {
    std::lock_guard lock(m_mutex);
    const auto it = m_windows.find(name);
    // With a window given, the entry is erased only if the name still points at it. This keeps a
    // closing window's destructor from removing a newer window registered under the same name.
    if (it != m_windows.end() && (window == nullptr || it.value() == window)) {
        m_windows.erase(it);
    }
}

bool WindowRegistry::isOpen(const QString& name) const {
    return window(name) != nullptr;
}

QWidget* WindowRegistry::window(const QString& name) const {
    std::lock_guard lock(m_mutex);
    return m_windows.value(name).data();
}

} // namespace qp
