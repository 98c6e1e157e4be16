#pragma once

#include "platform/Gbk.h"

#include <QFrame>
#include <QSize>
#include <QString>

namespace qp {

// What every account window sets up first: named for the window registry and the theme,
// deleted when closed, painted on its own background, with the given frame and, when given,
// a fixed size.
void prepareAccountWindow(QFrame& window, const QString& name, QFrame::Shape shape, QSize fixedSize = {});

// Login and registration refuse a password with characters GBK cannot hold with this message.
inline const QString PASSWORD_CHARACTERS = notGbkMessage(QStringLiteral("密码"));

} // namespace qp
