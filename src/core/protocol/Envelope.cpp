/*
 * Builds and parses plain packets and seals them for the wire. seal encrypts first and then
 * compresses; unseal undoes this in reverse order. parseReply and parseRequest both take the
 * header apart with setHeader, and only parseRequest removes a trailer.
 */
#include "protocol/Envelope.h"

#include "net/PayloadCipher.h"
#include "protocol/Separators.h"
#include "text/Number.h"
#include "text/Split.h"

namespace qp::envelope {

using separators::PACKET_SEPARATOR;

// For ticket "T" and counter 7 the result is "T|7".
ByteSet trailer(ByteView ticket, int64_t counter) {
    ByteSet out(ticket);
    out.append("|").append(decimal(counter));
    return out;
}

ByteSet buildPlain(ByteView cls, ByteView code, ByteView data, std::optional<ByteView> trailerText) {
    ByteSet plain;
    // The extra space is only a reservation; append grows the buffer if the trailer needs more.
    plain.reserve(cls.size() + code.size() + data.size() + 2 * PACKET_SEPARATOR.size() + 24);
    plain.append(cls).append(code).append(PACKET_SEPARATOR).append(data);
    if (trailerText) {
        plain.append(PACKET_SEPARATOR).append(*trailerText);
    }
    return plain;
}

ByteSet seal(ByteView plain, int level) {
    return PayloadCipher::compress(PayloadCipher::encrypt(plain, PayloadCipher::PACKET_PASSWORD), level);
}

ByteSet unseal(ByteView wire) {
    return PayloadCipher::decrypt(PayloadCipher::decompress(wire), PayloadCipher::PACKET_PASSWORD);
}

ByteSet unseal(ByteView wire, uint32_t limit) {
    return PayloadCipher::decrypt(PayloadCipher::decompress(wire, limit), PayloadCipher::PACKET_PASSWORD);
}

namespace {

// The header is read as text up to its first NUL. cls and code may overlap or be short: a header
// "DF" gives cls "DF" and code "DF".
void setHeader(Message& message, ByteView header) {
    header = untilNul(header);
    message.cls = ByteSet(header.substr(0, 6));
    message.code = ByteSet(header.substr(header.size() >= 2 ? header.size() - 2 : 0));
}

} // namespace

std::optional<Message> parseReply(ByteView plain) {
    // Limiting the split to two pieces keeps any later separators inside the data.
    const auto pieces = splitBytes(plain, PACKET_SEPARATOR, 2);
    if (pieces.size() != 2) {
        return std::nullopt;
    }
    Message message;
    setHeader(message, pieces[0]);
    message.data = pieces[1];
    return message;
}

std::optional<Message> parseRequest(ByteView plain) {
    const std::size_t first = plain.find(PACKET_SEPARATOR);
    // A packet with no separator, or one that starts with it (an empty header), is no request.
    if (first == ByteView::npos || first == 0) {
        return std::nullopt;
    }
    Message message;
    setHeader(message, plain.substr(0, first));
    ByteView rest = plain.substr(first + PACKET_SEPARATOR.size());
    if (message.cls != CLASS_CONTROL) {
        // Searching from the end lets the data itself contain separators; a request of any class
        // but the control class needs at least two separators.
        const std::size_t last = rest.rfind(PACKET_SEPARATOR);
        if (last == ByteView::npos) {
            return std::nullopt;
        }
        message.trailer = ByteSet(rest.substr(last + PACKET_SEPARATOR.size()));
        message.hasTrailer = true;
        rest = rest.substr(0, last);
    }
    message.data = ByteSet(rest);
    return message;
}

} // namespace qp::envelope
