#pragma once

#include "text/ByteSet.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <initializer_list>
#include <map>
#include <utility>

namespace qp {

// Where each reply goes: class -> code -> the window that owns it and its handler. Rows are
// written like the protocol's own tables, one row per window and handler:
//
//     routes.add(CLASS_REQUEST, "LoginForm", {"02"}, method(&LoginForm::onLoginReply));
//
// A handler receives the owning window and the reply's data bytes; the dispatcher calls it on
// the user-interface thread, and only while the window is open. A class and code is routed (or
// ignored) once: a second row for it is a mistake in the table and throws std::logic_error.
class RoutingTable {
public:
    using Handler = std::function<void(QWidget* window, const ByteSet& data)>;

    struct Route {
        QString window;
        Handler handler;
    };

    RoutingTable& add(ByteView cls, const QString& window, std::initializer_list<ByteView> codes, Handler handler);
    // Codes that are known and dropped on purpose.
    RoutingTable& ignore(ByteView cls, std::initializer_list<ByteView> codes);

    // The row for a class and code; null when the code is unknown or ignored.
    const Route* find(ByteView cls, ByteView code) const;

private:
    std::map<std::pair<ByteSet, ByteSet>, Route> m_routes;
};

// Ends the program with a message naming `window`: a route's window name belongs to a window
// of another class than its handler takes, a mistake that must not pass silently.
[[noreturn]] void wrongWindowType(const QWidget* window, const char* expected);

// A window's reply method as a handler: method(&LoginForm::onLoginReply).
template <typename Window> RoutingTable::Handler method(void (Window::*handler)(const ByteSet&)) {
    return [handler](QWidget* window, const ByteSet& data) {
        auto* owner = dynamic_cast<Window*>(window);
        if (owner == nullptr) {
            wrongWindowType(window, Window::staticMetaObject.className());
        }
        (owner->*handler)(data);
    };
}

} // namespace qp
