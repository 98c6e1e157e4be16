/*
 * Keeps the table that maps a reply's class and code to its window and handler. add and ignore
 * store one row per listed code through insertOnce, which throws on any pair already present, so a
 * doubled row fails while the table is being built; find returns null for unknown and ignored
 * pairs alike.
 */
#include "protocol/RoutingTable.h"

#include <QtGlobal>
#include <stdexcept>
#include <string>

namespace qp {
namespace {

void insertOnce(std::map<std::pair<ByteSet, ByteSet>, RoutingTable::Route>& routes, ByteView cls, ByteView code,
                RoutingTable::Route route) {
    if (!routes.try_emplace({ByteSet(cls), ByteSet(code)}, std::move(route)).second) {
        throw std::logic_error("reply " + std::string(cls) + " " + std::string(code) + " is routed twice");
    }
}

} // namespace

void wrongWindowType(const QWidget* window, const char* expected) {
    qFatal("A reply for a %s went to window \"%s\" of class %s", expected,
           window ? qUtf8Printable(window->objectName()) : "", window ? window->metaObject()->className() : "none");
}

RoutingTable& RoutingTable::add(ByteView cls, const QString& window, std::initializer_list<ByteView> codes,
                                Handler handler) {
    for (const ByteView code : codes) {
        insertOnce(m_routes, cls, code, Route{window, handler});
    }
    return *this;
}

RoutingTable& RoutingTable::ignore(ByteView cls, std::initializer_list<ByteView> codes) {
    for (const ByteView code : codes) {
        insertOnce(m_routes, cls, code, Route{});
    }
    return *this;
}

const RoutingTable::Route* RoutingTable::find(ByteView cls, ByteView code) const {
    const auto it = m_routes.find({ByteSet(cls), ByteSet(code)});
    // An ignored row is stored with an empty handler, which is how it comes to read as absent
    // here.
    if (it == m_routes.end() || !it->second.handler) {
        return nullptr;
    }
    return &it->second;
}

} // namespace qp
