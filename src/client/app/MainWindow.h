#pragma once

#include "app/CommandTarget.h"

#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <memory>

class QLabel;

namespace qp {

class ClientContext;
class PlacementWriter;

// The client's frame, "青萍问道录": title, version and status lines, the keep-alive timer and,
// in the game, the background picture. It restores and saves its own placement, starts the
// handshake when it is created, runs the numbered commands that reply handlers post to it and
// keeps the account forms and the game panels placed over it.
class MainWindow : public QWidget, public CommandTarget {
    Q_OBJECT

public:
    static constexpr int KEEPALIVE_INTERVAL = 300000; // ms

    // The creation handler: placement from configure.dof (maximised on a first start), then the
    // handshake's first message. Registers itself as MAIN_WINDOW.
    explicit MainWindow(ClientContext& context, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Runs the command on the user-interface thread and returns when it has finished; from the
    // user-interface thread itself it runs at once.
    void post(int command) override;
    // 1 update form, 2 login form, 3 notice form, 4 character creation, 5 the game panels,
    // 6 the prompt showing `text`, 7 request the version; any other number does nothing.
    void onCommand(int command, const QString& text = {});

    // Sends the keep-alive every KEEPALIVE_INTERVAL from now on.
    void startKeepAlive();
    // The in-game background picture, when the client has one.
    void showBackground();
    // Shows `text` in the shared prompt (command 6) and returns when the player closed it.
    void showPrompt(const QString& text);
    // Another copy of the client was started: come to the front, restored.
    void bringToFront();
    // The status line under the title.
    void setStatus(const QString& text);
    // Hides the title, the version caption, the version and the status line (entering the game).
    void hideCaptions();
    // The line came back after a drop: every open panel asks again for what it shows (the place
    // and who stands there, an open backpack; the keep-alive's answer refreshes the attributes);
    // a trade that was running has ended.
    void refreshAfterReconnect();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Filled in by the account windows.
    void openUpdateForm();
    void openLoginForm();
    void openNoticeForm();
    // Filled in by the character and game windows.
    void openCharacterCreation();
    void openGamePanels();

    void restorePlacement();
    void requestVersion();
    void layoutControls();
    void recentreForms();
    void placeOwnedWindows();
    void savePlacement();

    ClientContext& m_context;
    QLabel* m_title;
    QLabel* m_versionCaption;
    QLabel* m_version;
    QLabel* m_status;
    QTimer m_keepAlive{this};
    QPixmap m_background;
    std::unique_ptr<PlacementWriter> m_placement;
};

} // namespace qp
