#pragma once

#include "text/ByteSet.h"

#include <QString>

namespace qp {

// The fixed table of item types: codes "1".."12" on the wire, names on screen.
class ItemTypeTable {
public:
    ItemTypeTable() = delete;

    // The name of the row whose code is exactly `code` ("01" and " 1" match nothing); any other
    // text gives "其他".
    static QString nameOf(const QString& code);
    // The same for the code as it came on the wire (no conversion: lists name every row).
    static QString nameOf(ByteView code);
    // The code of the row whose name is exactly `name`; any other text, "其他" included, gives "0".
    static QString codeOf(const QString& name);
};

} // namespace qp
