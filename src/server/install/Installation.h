#pragma once

#include <string>

// Where the server's own files are, found from where its executable is, so that neither an
// installation nor a build tree needs a path compiled in:
//   installed, /usr/bin/qingping-server: pictures and world file in /usr/share/qingping-server,
//     options in /etc/qingping-server/qingping-server.conf;
//   built, BUILD/bin/qingping-server (and the tests beside it): pictures in BUILD/pictures, no
//     options file.
namespace qp::server::installation {

// The folder of the running executable; empty when the system does not tell.
std::string executableFolder();

// The folder the picture host serves by default: SHARE/pictures when the server is installed,
// else the pictures the build draws.
std::string pictureFolder();

// The options file read when --config is not given: only for an installed server in /usr/bin,
// and only when the file exists; empty otherwise.
std::string defaultConfigFile();

} // namespace qp::server::installation
