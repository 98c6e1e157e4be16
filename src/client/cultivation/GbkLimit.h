#pragma once

class QLineEdit;
class QTextEdit;

namespace qp {

// Input boxes whose text the server stores in a fixed number of GBK bytes: a keystroke, paste or
// drop that would take the text past the limit is refused as a whole, so the text keeps every
// character it had and the cursor stays where it was. Each edit costs one pass over the text.
class GbkLimit {
public:
    GbkLimit() = delete;

    static void apply(QLineEdit* box, int maxBytes);
    static void apply(QTextEdit* box, int maxBytes);
};

} // namespace qp
