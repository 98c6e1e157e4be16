#pragma once

#include "text/ByteSet.h"

#include <QObject>
#include <QPointer>
#include <functional>

namespace qp {

class ClientContext;

// The one way a window sends a request without holding the user-interface thread: the send runs
// on a worker; when it fails, `onFailure` runs on the user-interface thread, and only while
// `owner` still exists (a closed window shows nothing). Requests sent this way leave in the order
// they were sent. Class DF0001 unless `cls` says otherwise.
void requestInBackground(ClientContext& context, QObject* owner, ByteView code, ByteSet data,
                         std::function<void()> onFailure = {});
void sendInBackground(ClientContext& context, QObject* owner, ByteView cls, ByteView code, ByteSet data,
                      std::function<void()> onFailure = {});

} // namespace qp
