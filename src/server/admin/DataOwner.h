#pragma once

#include <string>

namespace qp::server::dataOwner {

// When the process runs as root and the data directory belongs to another user (an installed
// server's own system user), switches the process to that user and its group for good. Does
// nothing otherwise. False and `error` set when the switch fails.
bool become(const std::string& dataDirectory, std::string& error);

} // namespace qp::server::dataOwner
