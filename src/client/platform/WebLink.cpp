/*
 * Turns text into an http or https URL and hands only such URLs to the desktop's browser.
 */
#include "platform/WebLink.h"

#include <QDesktopServices>

namespace qp {

QUrl WebLink::toWebUrl(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return {};
    }
    // fromUserInput supplies a scheme for bare addresses, so the scheme and host checks come after
    // it.
    const QUrl url = QUrl::fromUserInput(trimmed);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QStringLiteral("http") && scheme != QStringLiteral("https"))) {
        return {};
    }
    return url;
}

bool WebLink::open(const QString& text) {
    const QUrl url = toWebUrl(text);
    return url.isValid() && QDesktopServices::openUrl(url);
}

} // namespace qp
