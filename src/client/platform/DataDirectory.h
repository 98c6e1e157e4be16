#pragma once

#include <QString>

namespace qp {

// Where the client keeps its local files: "Data" next to the executable, created when missing
// (one level). When that is not writable, or the program is installed system-wide (it runs from
// /usr, where even root must not leave a player's files), the per-user data directory of the
// platform instead.
class DataDirectory {
public:
    // Creates the directory when needed and returns it; empty when neither can be made.
    static QString prepare(const QString& runDirectory);

private:
    static bool isWritable(const QString& directory);
};

} // namespace qp
