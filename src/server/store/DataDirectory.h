#pragma once

#include <string>

namespace qp::server {

// The server's files are its own: the data directory is 0700 and the database with its -wal and
// -shm files 0600. prepare() creates the directory, tightens one that exists (when this user owns
// it and it is no shared sticky directory such as /tmp), creates the database file 0600 and
// tightens the files an earlier run left; SQLite gives the -wal and -shm it creates the mode of
// the database file. False and `error` set when the directory cannot be made or used.
namespace dataDirectory {

bool prepare(const std::string& directory, const std::string& databaseFile, std::string& error);

} // namespace dataDirectory

} // namespace qp::server
