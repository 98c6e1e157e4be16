#pragma once

#include <QString>
#include <QWidget>
#include <utility>

namespace qp::ui {

// A new control of type W with its object name (the handle tests and scenes find it by) and the
// constructor arguments of W, e.g. named<QPushButton>("okButton", QStringLiteral("确定"), parent).
template <typename W, typename... Args> W* named(const char* name, Args&&... args) {
    auto* made = new W(std::forward<Args>(args)...);
    made->setObjectName(QString::fromLatin1(name));
    return made;
}

} // namespace qp::ui
