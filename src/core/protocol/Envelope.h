#pragma once

#include "net/PayloadCipher.h"
#include "text/ByteSet.h"

#include <cstdint>
#include <optional>

// The envelope around every game message: header (class + two-digit code), PACKET_SEPARATOR,
// data and, on every class but DF0003, PACKET_SEPARATOR and a trailer of ticket + "|" + counter.
// The wire form is compress(encrypt(plain, packet password)).
namespace qp::envelope {

inline constexpr ByteView CLASS_REQUEST = "DF0001"; // requests and their replies
inline constexpr ByteView CLASS_PUSH = "DF0002";    // events the server pushes
inline constexpr ByteView CLASS_CONTROL = "DF0003"; // connection control

// "ticket|counter"
ByteSet trailer(ByteView ticket, int64_t counter);

// The plain packet. The trailer is added only when `trailerText` is given.
ByteSet buildPlain(ByteView cls, ByteView code, ByteView data, std::optional<ByteView> trailerText);

ByteSet seal(ByteView plain, int level = PayloadCipher::DEFAULT_LEVEL); // encrypt, then compress
ByteSet unseal(ByteView wire);  // decompress, then decrypt; empty on failure
// The same for a packet that may inflate to at most `limit` bytes (see PayloadCipher).
ByteSet unseal(ByteView wire, uint32_t limit);

struct Message {
    ByteSet cls;  // first 6 bytes of the header
    ByteSet code; // last 2 bytes of the header
    ByteSet data;
    ByteSet trailer; // requests only
    bool hasTrailer = false;
};

// A reply as the client reads it: split at the separator into at most 2 pieces (anything
// behind a second separator is ignored); anything but exactly 2 pieces is no reply.
std::optional<Message> parseReply(ByteView plain);

// A request as the server reads it: the header up to the first separator and, except for
// DF0003, the trailer after the last one; the data is everything between.
std::optional<Message> parseRequest(ByteView plain);

} // namespace qp::envelope
