#pragma once

#include "text/ByteSet.h"

#include <optional>
#include <string>

// Turning a class, code and data into the bytes on the wire and back, for reading captures.
namespace qp::bot::capture {

struct SealInput {
    ByteSet cls;
    ByteSet code;
    ByteSet data;
    ByteSet ticket;          // DF0001 and DF0002 only
    int64_t counter = 1;     // DF0001 and DF0002 only
    ByteSet number = "0011"; // the message number of the frame
    bool framed = true;      // false: only the sealed packet (the message body)
};

ByteSet seal(const SealInput& input);

// Decodes wire bytes: framed messages ("EMSG" frames, one or more) or a bare sealed packet.
// Returns one description per message, or an error text that starts with "error:".
std::string describe(ByteView wire);

} // namespace qp::bot::capture
