/*
 * Reads and writes the main window's state and rectangle as integer keys of the chuangkou section
 * in the config store. It corrects a loaded rectangle so that it fits the screen and meets a
 * minimum size, and it converts between Qt window-state flags and the stored integer state.
 */
#include "app/WindowPlacement.h"

#include "platform/ConfigStore.h"

#include <algorithm>

namespace qp {
namespace {

const QString WINDOW = QStringLiteral("chuangkou");
const QString FIRST_START = QStringLiteral("xt");

} // namespace

WindowPlacement WindowPlacement::load(const ConfigStore& config, const QSize& screen) {
    WindowPlacement placement;
    // A missing state reads as Centred. Whatever the four rectangle keys give is passed through
    // correct(), so the loaded size is never below 800 x 600.
    placement.state = config.readInt(WINDOW, QStringLiteral("weizhi"), Centred);
    const QRect saved(
        config.readInt(WINDOW, QStringLiteral("zuobian")), config.readInt(WINDOW, QStringLiteral("dingbian")),
        config.readInt(WINDOW, QStringLiteral("kuandu")), config.readInt(WINDOW, QStringLiteral("gaodu")));
    placement.rect = correct(saved, screen);
    return placement;
}

void WindowPlacement::save(const ConfigStore& config, int state, const QRect& rect) {
    config.writeInt(WINDOW, QStringLiteral("weizhi"), state);
    // The state is written first. A maximised window keeps the rectangle saved from its last
    // non-maximised save, so restoring it gives back that size.
    if (state == Maximised) {
        return;
    }
    config.writeInt(WINDOW, QStringLiteral("zuobian"), rect.x());
    config.writeInt(WINDOW, QStringLiteral("dingbian"), rect.y());
    config.writeInt(WINDOW, QStringLiteral("kuandu"), rect.width());
    config.writeInt(WINDOW, QStringLiteral("gaodu"), rect.height());
}

// All four values are written as strings under the xt section, not the chuangkou section.
void WindowPlacement::markFirstStart(const ConfigStore& config) {
    config.write(FIRST_START, QStringLiteral("shouciyunxing"), QStringLiteral("1"));
    config.write(FIRST_START, QStringLiteral("dingbian"), QStringLiteral("0"));
    config.write(FIRST_START, QStringLiteral("kuandu"), QStringLiteral("1280"));
    config.write(FIRST_START, QStringLiteral("gaodu"), QStringLiteral("720"));
}

QRect WindowPlacement::correct(const QRect& saved, const QSize& screen) {
    int left = saved.x();
    int top = saved.y();
    // Example on a 1920 x 1080 screen: a left of 2500 or -5 becomes 0, while 1920 itself is kept
    // because the test is ">" and not ">=". A width of 640 becomes 800.
    if (left < 0 || left > screen.width()) {
        left = 0;
    }
    if (top < 0 || top > screen.height()) {
        top = 0;
    }
    return QRect(left, top, std::max(saved.width(), 800), std::max(saved.height(), 600));
}

int WindowPlacement::stateOf(Qt::WindowStates states) {
    // Minimised is tested first, so states carrying both flags, as a minimised maximised window
    // does, are stored as Minimised.
    if (states & Qt::WindowMinimized) {
        return Minimised;
    }
    if (states & Qt::WindowMaximized) {
        return Maximised;
    }
    return Normal;
}

Qt::WindowStates WindowPlacement::windowStates(int state) {
    switch (state) {
    case Minimised:
        return Qt::WindowMinimized;
    case Maximised:
        return Qt::WindowMaximized;
    // Centred and any unknown value both give no state flags.
    default:
        return Qt::WindowNoState;
    }
}

} // namespace qp
