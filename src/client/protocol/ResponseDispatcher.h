#pragma once

#include "protocol/RoutingTable.h"
#include "text/ByteSet.h"

#include <functional>

namespace qp {

class SessionState;
class UiBridge;
class WindowRegistry;

// Decodes every packet the server sends and hands its data to the handler of the window that
// owns its class and code (RoutingTable), on the user-interface thread and only while that
// window is open. DF0003 is the connection control: a new ticket, or an order to leave.
//
// dispatch() runs on the request client's dispatch thread, one packet at a time; it waits until
// the handler has finished, so handlers run in arrival order and a modal window holds back the
// replies behind it. Anything that does not decode or has no route is dropped silently.
class ResponseDispatcher {
public:
    ResponseDispatcher(SessionState& session, WindowRegistry& windows, UiBridge& ui, RoutingTable routes);

    void dispatch(ByteView packet);

    // How a server order ends the program; by default the user-interface loop is asked to quit
    // with exit code 0, which runs the normal shutdown.
    void setEndProcess(std::function<void()> endProcess);

private:
    void control(ByteView code, ByteView data);
    void postToMainWindow(int command);

    SessionState& m_session;
    WindowRegistry& m_windows;
    UiBridge& m_ui;
    RoutingTable m_routes;
    std::function<void()> m_endProcess;
};

} // namespace qp
