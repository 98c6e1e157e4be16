#pragma once

#include <QFrame>
#include <QSize>
#include <QString>

namespace qp {

// What every account window sets up first: named for the window registry and the theme,
// deleted when closed, painted on its own background, with the given frame and, when given,
// a fixed size.
void prepareAccountWindow(QFrame& window, const QString& name, QFrame::Shape shape, QSize fixedSize = {});

// Login and registration refuse a password with characters GBK cannot hold with this message.
inline const QString PASSWORD_CHARACTERS =
    QStringLiteral("密码中含有无法识别的字符！请只使用中文、字母、数字和常用符号！");

} // namespace qp
