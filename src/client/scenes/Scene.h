#pragma once

#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace qp::scenes {

// One picture of what a player sees: a file name and a builder that returns the window in the
// state shown (already filled, not yet shown).
struct Scene {
    QString name;
    std::function<std::unique_ptr<QWidget>()> build;
};

} // namespace qp::scenes
