#pragma once

#include <QList>
#include <QObject>

class QWidget;

namespace qp::ui {

// Feature windows and dialogs stay above the game panels and the main window. The panels are
// windows of their own, and a window manager raises the one the player clicks above every
// window that is not bound to it: the map covered the personal information window, and the
// 大道 window went behind the map while its dissipation question was up. So whenever a window of
// the game becomes active, or the player presses the mouse in a panel or the main window, the
// windows over the game are raised again in the order the player last activated them (a modal
// one last), once the event has been handled. The game panels install the rule
// (prepareGamePanel); it watches the whole application through one event filter.
class WindowStacking : public QObject {
    Q_OBJECT
public:
    // Installs the rule once; later calls do nothing.
    static void install();

    // Whether `window` is one of the windows kept over the game: a visible top-level window that
    // is no game panel, owned by another window or a dialog (so not the main window), and no
    // popup or tool tip.
    static bool isOverTheGame(const QWidget* window);
    // The windows over the game, in the order they are raised: the ones activated longest ago
    // first, the modal ones after the others.
    static QList<QWidget*> windowsOverTheGame();
    // Raises them in that order, without activating any of them, while a game panel shows.
    static void raiseOverTheGame();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WindowStacking(QObject* parent);
    void schedule();

    quint64 m_activations = 0;
    bool m_scheduled = false;
};

} // namespace qp::ui
