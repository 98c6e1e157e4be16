#pragma once

#include "app/ConnectionMonitor.h"
#include "app/SessionState.h"
#include "app/UiBridge.h"
#include "app/WindowRegistry.h"
#include "platform/ConfigStore.h"
#include "protocol/GameProtocol.h"
#include "protocol/ResponseDispatcher.h"

namespace qp {

// Everything a window of the running client works with: the session record, the open windows,
// the hand-off to the user-interface thread, the dispatcher and the protocol. ClientApp makes
// one for the process and passes it to the windows it opens; tests make their own. Create it
// on the user-interface thread.
class ClientContext {
public:
    ClientContext();
    ~ClientContext();

    ClientContext(const ClientContext&) = delete;
    ClientContext& operator=(const ClientContext&) = delete;

    // configure.dof in the Data directory.
    ConfigStore config() const;

    // The closing order, on the user-interface thread: release the threads that wait for it,
    // end the picture downloads, give the workers a second to finish (connects in progress are
    // called off), then close the connection and wait for its threads. Nothing here waits for a
    // thread that is itself waiting for the user-interface thread. Runs once.
    void shutdown();

    SessionState session;
    WindowRegistry windows;
    UiBridge ui;
    ConnectionMonitor connection;
    ResponseDispatcher dispatcher;
    GameProtocol protocol;

private:
    bool m_shutDown = false;
};

} // namespace qp
