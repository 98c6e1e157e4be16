#include "protocol/RoutingTable.h"

namespace qp {

RoutingTable& RoutingTable::add(ByteView cls, const QString& window, std::initializer_list<ByteView> codes,
                                Handler handler) {
    for (const ByteView code : codes) {
        m_routes.insert_or_assign({ByteSet(cls), ByteSet(code)}, Route{window, handler});
    }
    return *this;
}

RoutingTable& RoutingTable::ignore(ByteView cls, std::initializer_list<ByteView> codes) {
    for (const ByteView code : codes) {
        m_routes.insert_or_assign({ByteSet(cls), ByteSet(code)}, Route{});
    }
    return *this;
}

const RoutingTable::Route* RoutingTable::find(ByteView cls, ByteView code) const {
    const auto it = m_routes.find({ByteSet(cls), ByteSet(code)});
    if (it == m_routes.end() || !it->second.handler) {
        return nullptr;
    }
    return &it->second;
}

} // namespace qp
