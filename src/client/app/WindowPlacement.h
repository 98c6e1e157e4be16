#pragma once

#include <QRect>
#include <QSize>
#include <Qt>

namespace qp {

class ConfigStore;

// The main window's state and rectangle as configure.dof keeps them: [chuangkou] weizhi
// (0 normal, 1 centred, 2 minimised, 3 maximised) and zuobian, dingbian, kuandu, gaodu.
struct WindowPlacement {
    enum State { Normal = 0, Centred = 1, Minimised = 2, Maximised = 3 };

    int state = Centred;
    QRect rect;

    // What was saved, with the rectangle corrected for `screen`.
    static WindowPlacement load(const ConfigStore& config, const QSize& screen);
    // weizhi first; the rectangle only when not maximised, so the last normal one stays.
    static void save(const ConfigStore& config, int state, const QRect& rect);
    // The first start: [xt] shouciyunxing, dingbian, kuandu, gaodu.
    static void markFirstStart(const ConfigStore& config);

    // A negative or off-screen left or top becomes 0; the size is at least 800 x 600.
    static QRect correct(const QRect& saved, const QSize& screen);
    static int stateOf(Qt::WindowStates states);
    static Qt::WindowStates windowStates(int state);
};

} // namespace qp
