/*
 * Implements the main frame. The constructor builds the captions and wires up the keep-alive
 * timer, the panel keys, the reconnect listener and the title's response to connection changes. It
 * then restores placement and starts the handshake on a worker. Commands from workers reach
 * onCommand through post, which hands them to the user-interface thread. Resizes, moves and state
 * changes re-lay the captions, recentre the account forms, tile the game panels through
 * PanelLayout and pass the geometry to the placement writer. Every other window is found by name
 * in the WindowRegistry, so a form that is not open is simply skipped.
 */
#include "app/MainWindow.h"

#include <algorithm>

#include "account/LoginForm.h"
#include "account/NoticeForm.h"
#include "account/RegisterForm.h"
#include "account/UpdateForm.h"
#include "app/ClientContext.h"
#include "app/PanelKeys.h"
#include "app/PanelLayout.h"
#include "app/PlacementWriter.h"
#include "app/WindowPlacement.h"
#include "character/AttributePanel.h"
#include "character/CharacterCreationForm.h"
#include "items/BackpackForm.h"
#include "platform/Gbk.h"
#include "trade/TradeForm.h"
#include "ui/Accessible.h"
#include "ui/Dialogs.h"
#include "ui/MessageDialog.h"
#include "ui/Placement.h"
#include "world/ChatWindow.h"
#include "world/FunctionBar.h"
#include "world/InfoBar.h"
#include "world/MapWindow.h"
#include "world/NearbyPanel.h"

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScreen>

namespace qp {
namespace {

const QString CONNECTING = QStringLiteral("正在连接青萍修仙世界，请稍候...");
const QString LOADING = QStringLiteral("正在加载中，请稍候...");
const QString VERSION_REQUEST_FAILED = QStringLiteral("糟糕！请求青萍修仙世界失败啦~！重启游戏试试吧！");
const QString BACKGROUND = QStringLiteral(":/pictures/background.jpg");
const QString TITLE = QStringLiteral("青萍问道录");

// A game panel of the main window, unless one of its name is open already.
template <typename Panel> void openPanel(ClientContext& context, QWidget* mainWindow) {
    // Keyed on the registry, so calling this again while the panel is open does not create a
    // second one; the new panel is parented to the main window.
    if (!context.windows.isOpen(Panel::NAME)) {
        (new Panel(context, mainWindow))->show();
    }
}

QSize screenSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen a 1920×1080 screen is assumed.
    return screen ? screen->size() : QSize(1920, 1080);
}

} // namespace

MainWindow::MainWindow(ClientContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_title(new QLabel(QStringLiteral("青萍问道录"), this)),
      m_versionCaption(new QLabel(QStringLiteral("版本号："), this)), m_version(new QLabel(this)),
      m_status(new QLabel(this)), m_placement(std::make_unique<PlacementWriter>(context.config())) {
    setWindowTitle(TITLE);
    m_title->setObjectName(QStringLiteral("titleLabel"));
    m_versionCaption->setObjectName(QStringLiteral("versionCaptionLabel"));
    m_version->setObjectName(QStringLiteral("versionLabel"));
    m_status->setObjectName(QStringLiteral("statusLabel"));
    m_keepAlive.setObjectName(QStringLiteral("keepAliveTimer"));

    QFont titleFont = m_title->font();
    titleFont.setPointSize(40);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_title->setAlignment(Qt::AlignCenter);
    m_status->setAlignment(Qt::AlignCenter);
    m_versionCaption->adjustSize();

    // Each timeout asks the protocol for another keep-alive; the timer only runs once
    // startKeepAlive has started it.
    connect(&m_keepAlive, &QTimer::timeout, this, [this] { m_context.protocol.startKeepAlive(); });
    installPanelKeys(m_context, *this);

    // Registered under MAIN_WINDOW, the name under which the dispatcher finds its CommandTarget.
    m_context.windows.add(MAIN_WINDOW, this);
    ui::MessageDialog::setMainWindow(this);
    // The listener may be called from a worker. It therefore moves to the user-interface thread
    // and, through the QPointer, does nothing if the window is gone by the time the call is run.
    m_context.protocol.setReconnectListener([self = QPointer<MainWindow>(this), &context = m_context] {
        context.ui.run([self] {
            if (self) {
                self->refreshAfterReconnect();
            }
        });
    });
    // The title says when the line is down, wherever the player is (the information bar says
    // it in the game too).
    connect(&m_context.connection, &ConnectionMonitor::changed, this,
            [this](ConnectionMonitor::State state, int retrySeconds) {
                // Connected shows the bare title. Any other state appends the monitor's text in
                // 【】; for Offline with 5 seconds, that text includes the 5.
                setWindowTitle(state == ConnectionMonitor::State::Connected
                                   ? TITLE
                                   : TITLE + QStringLiteral(" 【") + ConnectionMonitor::text(state, retrySeconds) +
                                         QStringLiteral("】"));
            });

    setStatus(CONNECTING);
    // The session keeps the version as GBK bytes, so it is decoded before it goes into the label.
    m_version->setText(fromGbk(m_context.session.version));
    m_version->adjustSize();
    // Placement is restored before layoutControls, so the captions are laid out for the restored
    // size.
    restorePlacement();
    layoutControls();

    // The handshake's first message; it also opens the connection. A failure shows nothing and
    // leaves the status as it is. Sent from a worker so that a slow connect never freezes the
    // window.
    m_context.protocol.startWorker([&protocol = m_context.protocol] { protocol.control("00", "&"); });
}

MainWindow::~MainWindow() {
    // Cleared first so no new reconnect call targets this window; a call already handed to the
    // user-interface thread is stopped by the QPointer.
    m_context.protocol.setReconnectListener(nullptr);
    m_context.windows.remove(MAIN_WINDOW, this);
}

void MainWindow::refreshAfterReconnect() {
    // Each panel is looked up by name and cast, so a closed panel, or a window of another type
    // under that name, is skipped.
    if (auto* map = qobject_cast<MapWindow*>(m_context.windows.window(MapWindow::NAME))) {
        map->requestRefresh();
    }
    if (auto* backpack = qobject_cast<BackpackForm*>(m_context.windows.window(BackpackForm::NAME))) {
        backpack->refresh();
    }
    if (auto* trade = qobject_cast<TradeForm*>(m_context.windows.window(TradeForm::NAME))) {
        trade->endAfterLostLine();
    }
}

void MainWindow::restorePlacement() {
    const ConfigStore config = m_context.config();
    // A returning player gets the rectangle and state that WindowPlacement::load reads from
    // configure.dof, given the screen size.
    if (m_context.session.hasRunBefore) {
        const WindowPlacement placement = WindowPlacement::load(config, screenSize());
        resize(placement.rect.size());
        move(placement.rect.topLeft());
        setWindowState(WindowPlacement::windowStates(placement.state));
    } else {
        // The size the window returns to when it is restored from maximised, and the size it
        // keeps where nothing maximises it (a screen without a window manager).
        const QSize screen = screenSize();
        // For example, a 1366×768 screen gives 1280×720, and a 1024×600 screen gives 1024×600.
        resize(std::min(1280, screen.width()), std::min(720, screen.height()));
        setWindowState(Qt::WindowMaximized);
        WindowPlacement::markFirstStart(config);
    }
}

void MainWindow::post(int command) {
    // ui.run returns only when onCommand has finished, so a worker that posts a command continues
    // after the form has been opened.
    m_context.ui.run([this, command] { onCommand(command); });
}

void MainWindow::onCommand(int command, const QString& text) {
    switch (command) {
    case OpenUpdateForm:
        openUpdateForm();
        break;
    case OpenLoginForm:
        openLoginForm();
        break;
    case OpenNoticeForm:
        openNoticeForm();
        break;
    case EnterCharacterCreation:
        setStatus(LOADING);
        openCharacterCreation();
        break;
    case EnterGame:
        openGamePanels();
        m_context.protocol.startKeepAlive();
        break;
    case ShowPrompt:
        ui::Dialogs::current().prompt(text);
        break;
    case RequestVersion:
        requestVersion();
        break;
    default:
        break;
    }
}

void MainWindow::openUpdateForm() {
    (new UpdateForm(m_context, this))->show();
}

void MainWindow::openLoginForm() {
    (new LoginForm(m_context, this))->show();
}

void MainWindow::openNoticeForm() {
    (new NoticeForm(m_context, this))->show();
}

void MainWindow::openCharacterCreation() {
    (new CharacterCreationForm(m_context, this))->show();
}

// In this order: attributes, map, nearby players, chat, functions, information; then tiled.
void MainWindow::openGamePanels() {
    openPanel<AttributePanel>(m_context, this);
    openPanel<MapWindow>(m_context, this);
    openPanel<NearbyPanel>(m_context, this);
    openPanel<ChatWindow>(m_context, this);
    openPanel<FunctionBar>(m_context, this);
    openPanel<InfoBar>(m_context, this);
    // Tiling runs after all six panels are open, so PanelLayout sees the whole set at once.
    placeOwnedWindows();
}

void MainWindow::requestVersion() {
    QPointer<MainWindow> self(this);
    ClientContext& context = m_context;
    // Runs on a worker. On failure only the status line changes, and only if the window still
    // exists; `context` is captured by reference.
    context.protocol.startWorker([self, &context] {
        if (!context.protocol.request("00", "0")) {
            context.ui.run([self] {
                if (self) {
                    self->setStatus(VERSION_REQUEST_FAILED);
                }
            });
        }
    });
}

void MainWindow::startKeepAlive() {
    // start restarts a running timer, so the first timeout is always a full interval from this
    // call.
    m_keepAlive.setInterval(KEEPALIVE_INTERVAL);
    m_keepAlive.start();
}

void MainWindow::showBackground() {
    // A missing resource leaves m_background null, so paintEvent draws nothing extra.
    if (!QFile::exists(BACKGROUND)) {
        return;
    }
    m_background = QPixmap(BACKGROUND);
    update();
}

void MainWindow::showPrompt(const QString& text) {
    // The text travels with its own request: two prompts at once each show their own.
    m_context.ui.run([this, text] { onCommand(ShowPrompt, text); });
}

void MainWindow::bringToFront() {
    if (isMinimized()) {
        // Only the minimised bit is cleared, so a window that was maximised comes back maximised.
        setWindowState(windowState() & ~Qt::WindowMinimized);
    }
    show();
    raise();
    activateWindow();
}

void MainWindow::setStatus(const QString& text) {
    m_status->setText(text);
    // The text is announced as well as shown, and the layout is redone because the new text can
    // change the line's hinted height.
    ui::announce(m_status, text);
    layoutControls();
}

void MainWindow::hideCaptions() {
    for (QLabel* label : {m_title, m_versionCaption, m_version, m_status}) {
        label->hide();
    }
}

void MainWindow::layoutControls() {
    const int w = width();
    const int h = height();
    // The title band starts 50 pixels down and is an eighth of the height tall, for example 90
    // pixels at h = 720.
    m_title->setGeometry(0, 50, w, h / 8);
    m_versionCaption->move(10, h - 80);
    // The version text sits right after its caption; the caption's width was fixed by adjustSize
    // in the constructor.
    m_version->move(m_versionCaption->x() + m_versionCaption->width(), h - 80);
    const int statusHeight = m_status->sizeHint().height();
    // Centred vertically on h/2 at its hinted height; for example, h = 720 with a 20-pixel hint
    // puts it at y = 350.
    m_status->setGeometry(0, h / 2 - statusHeight / 2, w, statusHeight);
}

void MainWindow::recentreForms() {
    const int w = width();
    const int h = height();
    for (const QString& name : {LoginForm::NAME, RegisterForm::NAME, UpdateForm::NAME}) {
        if (QWidget* form = m_context.windows.window(name)) {
            // Integer centring: a 400-wide form in a 1280-wide window lands at x = 440.
            form->move((w - form->width()) / 2, (h - form->height()) / 2);
        }
    }
    if (QWidget* notice = m_context.windows.window(NoticeForm::NAME)) {
        // The notice takes two thirds of each side, starting a sixth across and a fifth down; at
        // 1200×900 it is placed at 200,180 with size 800×600.
        notice->setGeometry(ui::wholePixels(w / 6.0), ui::wholePixels(h / 5.0), ui::wholePixels(w / 1.5),
                            ui::wholePixels(h / 1.5));
    }
}

void MainWindow::placeOwnedWindows() {
    const QRect main = frameGeometry();
    // Centred on frameGeometry, the outer rectangle of the main window including its frame.
    if (QWidget* creation = m_context.windows.window(CharacterCreationForm::NAME)) {
        creation->move(ui::wholePixels(main.x() + main.width() / 2.0 - creation->width() / 2.0),
                       ui::wholePixels(main.y() + main.height() / 2.0 - creation->height() / 2.0));
    }
    QSet<QString> open;
    QSize resourceView;
    // Only panels registered right now take part; the resources panel's current size is passed to
    // compute along with the set.
    QStringList names = PanelLayout::gamePanels();
    names << PanelLayout::RESOURCES;
    for (const QString& name : names) {
        if (const QWidget* panel = m_context.windows.window(name)) {
            open.insert(name);
            if (name == PanelLayout::RESOURCES) {
                resourceView = panel->size();
            }
        }
    }
    const auto rects = PanelLayout::compute(main, open, resourceView);
    for (auto it = rects.begin(); it != rects.end(); ++it) {
        // Every returned key is looked up and positioned without a null check, so compute must
        // return only names that are in `open`.
        m_context.windows.window(it.key())->setGeometry(it.value());
    }
}

void MainWindow::savePlacement() {
    // The geometry is read here, on the user-interface thread; the writer saves it on its own
    // thread once the window has settled.
    m_placement->update(WindowPlacement::stateOf(windowState()), QRect(x(), y(), width(), height()));
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The captions and forms follow the new size, the game panels follow the new frame, and the
    // result is handed on to be saved.
    layoutControls();
    recentreForms();
    placeOwnedWindows();
    savePlacement();
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // Captions and forms are children, so they move with the window; only the panels, which are
    // windows of their own, need to follow.
    placeOwnedWindows();
    savePlacement();
}

// Minimising and restoring change no size here, unlike a resize; the state is saved all the same,
// so that weizhi follows the window into and out of the minimised state.
void MainWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The isVisible check keeps state changes made before the first show, such as the maximise in
    // restorePlacement, from being saved.
    if (event->type() == QEvent::WindowStateChange && isVisible()) {
        savePlacement();
    }
}

void MainWindow::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (!m_background.isNull()) {
        QPainter painter(this);
        // Scaled smoothly: at 150 % or 200 % the picture is stretched over more pixels than it has.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(rect(), m_background);
    }
}

} // namespace qp
