#pragma once

#include <QString>
#include <QUrl>

namespace qp {

// Opens a web address in the player's default browser. The addresses come from the server, so
// only http and https are opened: a text naming a local program or file opens nothing.
class WebLink {
public:
    WebLink() = delete;

    // The address as a web link ("www.example.com" becomes http://www.example.com), or an
    // invalid URL when it is no http or https address.
    static QUrl toWebUrl(const QString& text);

    // True when the browser was asked to open it.
    static bool open(const QString& text);
};

} // namespace qp
