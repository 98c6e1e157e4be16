#pragma once

#include <QString>

namespace qp {

// The per-user runtime directory (XDG_RUNTIME_DIR) that the single-instance guard and Qt use.
// A session without one (a plain console, a container, a virtual screen) would make Qt warn and
// fall back on a shared folder; the client gives itself a private one instead.
class RuntimeDirectory {
public:
    RuntimeDirectory() = delete;

    // When XDG_RUNTIME_DIR is not set: makes `fallback` (default: a folder of this user's own
    // under the temporary directory) with access for the owner only and sets the variable to
    // it. A folder there that is a link or belongs to another user is not used. Call it before
    // the application object is created. True when XDG_RUNTIME_DIR is set afterwards.
    static bool provide(const QString& fallback = {});
};

} // namespace qp
