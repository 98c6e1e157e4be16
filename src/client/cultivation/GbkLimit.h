#pragma once

class QLineEdit;
class QTextEdit;

namespace qp {

// Input boxes whose text the server stores in a fixed number of GBK bytes: typing or pasting
// beyond the limit is cut back to whole characters that fit.
class GbkLimit {
public:
    GbkLimit() = delete;

    static void apply(QLineEdit* box, int maxBytes);
    static void apply(QTextEdit* box, int maxBytes);
};

} // namespace qp
