/*
 * Queues each send on the protocol's worker queue. When a send fails, the failure callback is
 * handed to the user-interface thread, behind a QPointer check on the owner. A request is a send
 * with the class fixed to the request class.
 */
#include "app/BackgroundRequest.h"

#include "app/ClientContext.h"
#include "protocol/Envelope.h"

namespace qp {

void sendInBackground(ClientContext& context, QObject* owner, ByteView cls, ByteView code, ByteSet data,
                      std::function<void()> onFailure) {
    // The classes and data are moved or copied into ByteSet values, so the queued lambda keeps its
    // own bytes after this call has returned.
    context.protocol.queueSend([&context, owner = QPointer<QObject>(owner), cls = ByteSet(cls), code = ByteSet(code),
                                data = std::move(data), onFailure = std::move(onFailure)] {
        // A send that succeeds, or one without a failure callback, ends here and never reaches the
        // user-interface thread.
        if (context.protocol.send(cls, code, data) || !onFailure) {
            return;
        }
        context.ui.run([owner, onFailure] {
            if (owner) {
                onFailure();
            }
        });
    });
}

void requestInBackground(ClientContext& context, QObject* owner, ByteView code, ByteSet data,
                         std::function<void()> onFailure) {
    sendInBackground(context, owner, envelope::CLASS_REQUEST, code, std::move(data), std::move(onFailure));
}

} // namespace qp
