#pragma once

#include <QString>

namespace qp {

// Where the client keeps its local files: "Data" next to the executable, created when missing
// (one level). When that is not writable, as for a program installed system-wide, the per-user
// data directory of the platform instead.
class DataDirectory {
public:
    // Creates the directory when needed and returns it; empty when neither can be made.
    static QString prepare(const QString& runDirectory);

private:
    static bool isWritable(const QString& directory);
};

} // namespace qp
