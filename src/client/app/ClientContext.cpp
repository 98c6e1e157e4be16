/*
 * Builds the shared client state with the dispatcher and protocol wired in, and tears it down only
 * once, from shutdown or the destructor.
 */
#include "app/ClientContext.h"

#include "net/RequestClient.h"
#include "platform/HttpGet.h"
#include "protocol/GameRoutes.h"

namespace qp {

// The initialisers rely on declaration order: session, windows, ui and connection exist before
// dispatcher and protocol take references to them.
ClientContext::ClientContext() : dispatcher(session, windows, ui, gameRoutes(session)), protocol(session, dispatcher, connection) {}

ClientContext::~ClientContext() {
    shutdown();
}

ConfigStore ClientContext::config() const {
    return ConfigStore::inDataDirectory(session.paths.dataDirectory);
}

void ClientContext::shutdown() {
    if (m_shutDown) {
        return;
    }
    m_shutDown = true;
    ui.close();
    HttpGet::cancelAll();
    protocol.stopWorkers();
    session.client->disconnect();
}

} // namespace qp
