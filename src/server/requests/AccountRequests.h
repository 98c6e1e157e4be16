#pragma once

#include "server/requests/Call.h"

// Registration "01" and login "02".
namespace qp::server::accountRequests {

// "01": account, password and e-mail, each followed by the image separator. Answers 0 for
// malformed data, 1 for fields the rules refuse, 2 and 3 for a taken account or e-mail,
// 4 when the account is created (committed first), 5 while registration is closed.
void registerAccount(const CallPtr& call);

// "02": account and password. Answers -1 .. -5 (unknown account, wrong password, logins
// closed, banned, online on another live connection), 0 for malformed data, or the player id.
void logIn(const CallPtr& call);

} // namespace qp::server::accountRequests
