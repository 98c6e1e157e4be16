#pragma once

#include "text/ByteSet.h"

// A session ticket: a random positive decimal number of 18 digits (about 60 random bits). The
// server keeps only its hash.
namespace qp::server::ticket {

ByteSet generate();
ByteSet hash(ByteView ticket);
// The form the server hands out: 1 to 19 digits without a leading zero.
bool wellFormed(ByteView ticket);

} // namespace qp::server::ticket
