/*
 * Turns a sealed packet body into a Request. It unseals within MAX_REQUEST_BYTES, parses, and
 * requires a six-byte class and a two-byte code. It then splits any trailer into ticket and
 * counter at the trailer's last bar.
 */
#include "server/requests/Request.h"

#include "protocol/Envelope.h"
#include "text/Number.h"

namespace qp::server {

std::optional<Request> decodeRequest(ByteView body) {
    const ByteSet plain = envelope::unseal(body, MAX_REQUEST_BYTES);
    if (plain.empty()) {
        return std::nullopt;
    }
    auto message = envelope::parseRequest(plain);
    if (!message || message->cls.size() != 6 || message->code.size() != 2) {
        return std::nullopt;
    }
    Request request;
    request.cls = std::move(message->cls);
    request.code = std::move(message->code);
    request.data = std::move(message->data);
    request.hasTrailer = message->hasTrailer;
    if (request.hasTrailer) {
        const ByteView trailer = message->trailer;
        // rfind keeps any earlier bars in the ticket, for example "ab|cd|7" gives ticket "ab|cd"
        // and counter 7. A trailer with no bar refuses the whole request.
        const std::size_t bar = trailer.rfind('|');
        if (bar == ByteView::npos) {
            return std::nullopt;
        }
        request.ticket = ByteSet(trailer.substr(0, bar));
        const ByteView counter = trailer.substr(bar + 1);
        // More than 18 digits, or any non-digit, leaves the counter at 0 instead of failing the
        // request.
        request.counter = isDigits(counter) && counter.size() <= 18 ? toInt64(counter) : 0;
    }
    return request;
}

} // namespace qp::server
