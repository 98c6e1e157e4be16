/*
 * Decides whether a request's id field is the session's logged-in player, accepting only up to 18
 * digits.
 */
#include "server/requests/Call.h"

#include "text/Number.h"

namespace qp::server {

bool Call::speaksFor(ByteView idField) const {
    // The 18-digit limit keeps toInt64 within int64 range: any 18-digit number is below
    // 9223372036854775807, while some 19-digit numbers are not.
    return session && session->playerId > 0 && isDigits(idField) && idField.size() <= 18 &&
           toInt64(idField) == session->playerId;
}

} // namespace qp::server
