/*
 * Builds every client window the scene list names, each in a fixed state and without a server.
 * Builders set session and configuration values, construct a window or the main window, feed it
 * reply strings encoded as the handlers take them, and then click, select or type as a player
 * would. The in-game scenes show the live main window, enter the game and fill its panels; several
 * of them paint more than one window into a single label. allScenes gathers these builders and the
 * cultivation ones under their file names, and gameScreen returns the filled live game screen
 * itself.
 */
#include "scenes/SceneBook.h"
#include "scenes/CultivationScenes.h"

#include "account/LoginForm.h"
#include "account/NoticeForm.h"
#include "account/RegisterForm.h"
#include "account/RememberedAccount.h"
#include "app/ClientContext.h"
#include "app/MainWindow.h"
#include "app/PanelLayout.h"
#include "buildings/ExpansionForm.h"
#include "buildings/ExpansionTypeForm.h"
#include "buildings/FoundationForm.h"
#include "character/AttributePanel.h"
#include "character/CharacterCreationForm.h"
#include "character/PersonalInfoWindow.h"
#include "items/BackpackForm.h"
#include "items/ItemPanel.h"
#include "items/ResourceForm.h"
#include "platform/Gbk.h"
#include "server/content/BuiltInContent.h"
#include "text/Gbk.h"
#include "trade/TradeForm.h"
#include "trade/TradeMessages.h"
#include "ui/ConsentDialog.h"
#include "ui/Crisp.h"
#include "ui/GamePanel.h"
#include "ui/MarkupText.h"
#include "ui/PromptWindow.h"
#include "world/ChatLogFile.h"
#include "world/ChatView.h"
#include "world/ChatWindow.h"
#include "world/InfoBar.h"
#include "world/MapPictures.h"
#include "world/MapWindow.h"
#include "world/NearbyPanel.h"
#include "world/ProbeSettingsWindow.h"
#include "world/ProbeWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextEdit>
#include <QThreadPool>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <functional>

namespace qp::scenes {
namespace {

// The size used by the scenes that show the main window before the game; the in-game scenes pass a
// size of their own.
constexpr QSize MAIN_SIZE(1100, 680);

std::unique_ptr<MainWindow> mainWindow(ClientContext& context) {
    auto window = std::make_unique<MainWindow>(context);
    // The window state is cleared so that a maximized or full-screen state cannot override the
    // fixed size set next.
    window->setWindowState(Qt::WindowNoState);
    window->resize(MAIN_SIZE);
    return window;
}

std::unique_ptr<QWidget> connecting(ClientContext& context) {
    return mainWindow(context);
}

std::unique_ptr<QWidget> login(ClientContext& context) {
    // An account is saved to the data directory just before the login form is opened, so the form
    // opens with an account already remembered, and it is forgotten again before the builder
    // returns, so no later scene finds it.
    RememberedAccount::save(context.session.paths.dataDirectory, QStringLiteral("qingyun_zi"),
                            QStringLiteral("secret"));
    auto window = mainWindow(context);
    window->onCommand(OpenLoginForm);
    RememberedAccount::forget(context.session.paths.dataDirectory);
    return window;
}

std::unique_ptr<QWidget> registration(ClientContext& context) {
    auto window = mainWindow(context);
    // The form is a child of the main window, which owns it and deletes it with itself; it is
    // shown over the window the scene returns.
    auto* form = new RegisterForm(context, window.get());
    const std::pair<const char*, QString> fields[] = {{"accountEdit", QStringLiteral("qingyun_zi")},
                                                      {"passwordEdit", QStringLiteral("secret")},
                                                      {"confirmationEdit", QStringLiteral("secret")},
                                                      {"emailEdit", QStringLiteral("qingyun@example.com")}};
    for (const auto& [name, value] : fields) {
        // Each field name must match an object name in the form, or findChild returns null here.
        form->findChild<QLineEdit*>(QString::fromLatin1(name))->setText(value);
    }
    form->show();
    return window;
}

std::unique_ptr<QWidget> update(ClientContext& context) {
    // The version info fields are separated by "|", and they are set in the session before the
    // update form is opened.
    context.session.versionInfo.set(
        gbk("V1.6|http://qingping.example/|http://qingping.example/download/qingping-1.6.zip|"
            "http://qingping.example/notes/1.6"));
    auto window = mainWindow(context);
    window->onCommand(OpenUpdateForm);
    return window;
}

std::unique_ptr<QWidget> announcement(ClientContext& context) {
    auto window = mainWindow(context);
    window->onCommand(OpenNoticeForm);
    // The notice form is found in the window registry under its name; if the command opened none,
    // the scene shows only the main window.
    if (auto* notice = qobject_cast<NoticeForm*>(context.windows.window(NoticeForm::NAME))) {
        // Lines are broken with CR LF, and the text is followed by "|&|"-separated fields and a
        // final "|&|", passed on just as given.
        notice->onNoticeReply(
            gbk("【青萍问道录 开服公告】\r\n\r\n诸位道友：\r\n\r\n青萍之末，风起于微。新服“云梦泽”今日辰时开启，"
                "灵气复苏，万象更新。\r\n\r\n一、新入道者可于创建人物后领取筑基丹三枚。\r\n"
                "二、功法、大道与建筑玩法全面开放。\r\n三、请文明修行，切勿使用非正常手段破坏游戏平衡。\r\n\r\n"
                "愿诸位道友早证大道！|&|2105376|&|14609903|&|"));
    }
    return window;
}

// The announcement a new player reads: the server's default one, the first-steps guide.
std::unique_ptr<QWidget> firstStepsGuide(ClientContext& context) {
    auto window = mainWindow(context);
    window->onCommand(OpenNoticeForm);
    // The guide text is read from the server's built-in content: whatever follows
    // "announcement.text = " up to the next newline.
    const std::string_view content = server::BUILT_IN_CONTENT;
    const std::string_view key = "announcement.text = ";
    const auto at = content.find(key);
    auto* notice = qobject_cast<NoticeForm*>(context.windows.window(NoticeForm::NAME));
    if (notice != nullptr && at != std::string_view::npos) {
        const auto start = at + key.size();
        // If no newline follows, find returns npos and the subtraction wraps around to a huge
        // count, which substr clamps, so the rest of the content is taken.
        const std::string_view line = content.substr(start, content.find('\n', start) - start);
        QString text = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
        // The content stores each break as a backslash followed by n; these become CR LF, as in
        // the announcement reply above.
        text.replace(QStringLiteral("\\n"), QStringLiteral("\r\n"));
        // The text is re-encoded and given the same trailing "|&|" fields a notice reply carries.
        notice->onNoticeReply(toGbk(text) + "|&|0|&|15794175|&|");
    }
    return window;
}

std::unique_ptr<QWidget> inGame(ClientContext& context) {
    auto window = mainWindow(context);
    // This is the connecting scene's window with its captions hidden and the in-game background
    // shown.
    window->hideCaptions();
    window->showBackground();
    return window;
}

std::unique_ptr<QWidget> prompt(ClientContext&) {
    auto window = std::make_unique<ui::PromptWindow>();
    // The second argument names the break marker used in the text; its two "//" markers divide it
    // into three lines.
    window->setText(ui::MarkupText::expandBreaks(
        QStringLiteral("道友闭关七日，终有所悟。//灵气自丹田而起，游走周天，修为精进一层。//切记：欲速则不达。"),
        QStringLiteral("//")));
    return window;
}

std::unique_ptr<QWidget> colouredChat(ClientContext&) {
    auto view = std::make_unique<QTextBrowser>();
    view->setWindowTitle(QStringLiteral("聊天"));
    view->resize(520, 200);
    view->setStyleSheet(QStringLiteral("QTextBrowser { background: #1e1e1e; }"));
    // Each line changes colour at its "/#…/" markers, and it is encoded as a pushed chat line
    // would be before appendColoured adds it.
    for (const char* line : {
             "/#黄色/ 【世界】/#白色/ 青云子：/#亮绿/ 有道友同去北冥采集灵草吗？",
             "/#红色/ 【系统】/#浅蓝/ 天降异象，东海之滨灵气暴涨！",
             "/#橙色/ 【门派】/#白色/ 玄机：/#浅灰/ 今夜子时，演武场论道。",
             "/#紫色/ 【私聊】/#棕色/ 无名氏/#白色/ 对你说：多谢道友相助。",
         }) {
        ui::MarkupText::appendColoured(view.get(), gbk(line));
    }
    return view;
}

std::unique_ptr<QWidget> creationForm(ClientContext& context, bool withHelp) {
    auto form = std::make_unique<CharacterCreationForm>(context, nullptr);
    form->onPoolReply("4");
    form->findChild<QLineEdit*>(QStringLiteral("nameEdit"))->setText(QStringLiteral("青云子"));
    form->findChild<QComboBox*>(QStringLiteral("raceBox"))->setCurrentText(QStringLiteral("魔族"));
    // Four clicks: two on the first attribute's plus button and one each on the third and the
    // seventh.
    for (const char* button : {"plusButton0", "plusButton0", "plusButton2", "plusButton6"}) {
        form->findChild<QPushButton*>(QString::fromLatin1(button))->click();
    }
    if (withHelp) {
        // Only the help scene opens the first attribute's help.
        form->findChild<QPushButton*>(QStringLiteral("helpButton0"))->click();
    }
    return form;
}

std::unique_ptr<QWidget> characterCreation(ClientContext& context) {
    return creationForm(context, false);
}

std::unique_ptr<QWidget> characterCreationHelp(ClientContext& context) {
    return creationForm(context, true);
}

// The information bar showing `state`, kept from the scene's own failed sends (it talks to no
// server, so the line would read as lost whatever the scene shows).
void showLine(ClientContext& context, ConnectionMonitor::State state, int retrySeconds) {
    // Every connection from the connection monitor to the bar is removed, so state changes caused
    // by the scene's own failed sends no longer reach it and the state set next stays.
    if (auto* information = qobject_cast<InfoBar*>(context.windows.window(InfoBar::NAME))) {
        QObject::disconnect(&context.connection, nullptr, information, nullptr);
        information->showConnection(state, retrySeconds);
    }
}

// The main window in the game, shown at `size` with its six panels open and filled in by `fill`.
std::unique_ptr<MainWindow> liveGameScreen(ClientContext& context, QSize size,
                                           const std::function<void(ClientContext&)>& fill) {
    auto window = std::make_unique<MainWindow>(context);
    window->setWindowState(Qt::WindowNoState);
    window->hideCaptions();
    window->showBackground();
    // The window is placed at the origin so that the panel offsets computed in gamePanels against
    // the frame's top left line up with the grab.
    window->setGeometry(QRect(QPoint(0, 0), size));
    window->show();
    window->onCommand(EnterGame);
    // Connected is set first; the offline and reconnecting scenes replace it later through fill.
    showLine(context, ConnectionMonitor::State::Connected, 0);
    if (auto* attributes = qobject_cast<AttributePanel*>(context.windows.window(AttributePanel::NAME))) {
        attributes->onAttributesReply(
            gbk("青云子|&|http://127.0.0.1:2/avatars/male.png|&|1200|&|860|&|5000|&|1234|&|练气三层|&|"));
    }
    if (auto* information = qobject_cast<InfoBar*>(context.windows.window(InfoBar::NAME))) {
        information->onEraReply("3|120");
    }
    // fill runs after the attribute and era replies, so whatever it sets is drawn on top of those.
    if (fill) {
        fill(context);
    }
    // A few passes of the event loop let the queued work from the replies above run before the
    // caller grabs or shows the window.
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
    }
    return window;
}

// The six panels over the main window as a player sees them: each panel drawn translucent over
// the in-game background at the place the layout gives it.
std::unique_ptr<QWidget> gamePanels(ClientContext& context, QSize size,
                                    const std::function<void(ClientContext&)>& fill = {}) {
    // The live window is destroyed when this function returns; only the picture grabbed from it
    // survives, in the label.
    const std::unique_ptr<MainWindow> window = liveGameScreen(context, size, fill);
    const QRect main = window->frameGeometry();
    QPixmap picture = window->grab();
    QPainter painter(&picture);
    // PANEL_OPACITY is on a 0 to 255 scale, so dividing it by 255.0 gives the painter the 0 to 1
    // opacity it expects.
    painter.setOpacity(ui::PANEL_OPACITY / 255.0);
    for (const QString& name : PanelLayout::gamePanels()) {
        if (QWidget* panel = context.windows.window(name)) {
            // Each panel is painted at its offset from the main window's frame: with the frame at
            // the origin, a panel at (900, 40) lands at (900, 40) in the picture.
            painter.drawPixmap(panel->geometry().topLeft() - main.topLeft(), panel->grab());
        }
    }
    painter.end();
    auto shown = std::make_unique<QLabel>();
    shown->setPixmap(picture);
    // deviceIndependentSize divides the pixel size by the device pixel ratio, so the label is as
    // large on screen as the window was: 2560x1440 pixels at a ratio of 2 gives 1280x720.
    shown->setFixedSize(picture.deviceIndependentSize().toSize());
    return shown;
}

std::unique_ptr<QWidget> gamePanelsSmall(ClientContext& context) {
    return gamePanels(context, QSize(1280, 720));
}

std::unique_ptr<QWidget> gamePanelsLarge(ClientContext& context) {
    return gamePanels(context, QSize(1920, 1080));
}

// The server went away: the information bar's first row says so, then that a try is under way.
std::unique_ptr<QWidget> gamePanelsOffline(ClientContext& context) {
    // fill runs after the live screen has set Connected, so the offline state, with a retry count
    // of 8, replaces it.
    return gamePanels(context, QSize(1280, 720),
                      [](ClientContext& c) { showLine(c, ConnectionMonitor::State::Offline, 8); });
}

std::unique_ptr<QWidget> gamePanelsReconnecting(ClientContext& context) {
    return gamePanels(context, QSize(1280, 720),
                      [](ClientContext& c) { showLine(c, ConnectionMonitor::State::Connecting, 0); });
}

// The scenes talk to no picture host: every download fails soon. Waits for them (bounded), so
// that a picture the scene sets afterwards stays.
void waitForDownloads(QWidget* window, const char* pictureName) {
    QElapsedTimer waited;
    waited.start();
    auto* picture = window->findChild<QLabel*>(QString::fromLatin1(pictureName));
    // Returns at once if there is no such label or it holds no pixmap; otherwise it processes
    // events in slices of up to 20 ms for at most 5 seconds while the label still holds a pixmap.
    while (picture != nullptr && !picture->pixmap().isNull() && waited.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

// A place reply with its fields split by "|&|"; its fourth field lists the actions, each one ended
// by "//".
const char* const PLACE =
    "Q01|&|青石镇|&|http://127.0.0.1:2/places/qingshi.png|&|资源//离开//展开//飞行//信息//|&|0|&|Q00|&|QA01|&|";
// Shared by the map scenes and both chat-window scenes, so all of them show the same conversation.
const char* const CHAT_LINES[] = {
    "/#红色/ 【系统】/#白色/ 道友【青云子】来到了青石镇。",
    "/#黄色/ 【附近】/#棕色/ 玄机子/#白色/ ：青石镇东市今日有灵草出售，诸位道友可去看看。",
    "/#浅蓝/ 【世界】/#墨绿/ 白鹿/#白色/ ：北冥有鱼，其名为鲲，谁愿同往？",
    "/#红色/ 提示：/#白色/ 你忽然被一股强横的神识扫过，顿时感到眼前发昏,却根本不知道对方是谁？",
    "/#紫色/ 【门派】/#蓝色/ 赤霞/#亮绿/ ：今夜子时，演武场论道，不见不散。",
};

void fillWorld(ClientContext& context, bool areas) {
    context.session.setSessionToken("10086");
    if (auto* map = qobject_cast<MapWindow*>(context.windows.window(MapWindow::NAME))) {
        map->onPlaceReply(gbk(PLACE));
        // The wait comes before the landscape is set, so a download that settles late cannot
        // replace the picture afterwards.
        waitForDownloads(map, "placePicture");
        if (auto* picture = map->findChild<QLabel*>(QStringLiteral("placePicture"))) {
            // The landscape is drawn for the label's own size and device ratio.
            picture->setPixmap(MapPictures::landscape(picture->size(), ui::ratioOf(picture)));
        }
        if (areas) {
            const ByteSet area = gbk("/分隔符2/");
            const ByteSet part = gbk("|分隔符1|");
            ByteSet list;
            const std::pair<const char*, const char*> rows[] = {
                {"QA11", "【东市】商贩云集，灵草丹药应有尽有。"},
                {"QA12", "【西市】铁匠铺与符箓坊相邻，叮当之声不绝。"},
                {"QA13", "【镇北灵田】阡陌纵横，灵谷随风起伏。"},
                {"QA14", "【青石古渡】江水东流，渡船往来于两岸之间。"},
            };
            for (const auto& [key, text] : rows) {
                // Each area row is its key, its description and its picture link, split by the
                // encoded "|分隔符1|", and every row, the last one included, ends with "/分隔符2/".
                list += ByteSet(key) + part + gbk(text) + part + "http://127.0.0.1:2/areas/" + key + ".png" + area;
            }
            map->onAreaListReply(list);
        }
    }
    if (auto* nearby = qobject_cast<NearbyPanel*>(context.windows.window(NearbyPanel::NAME))) {
        // Each nearby row holds three fields split by "|&|" and ends with "|￥|", the last row
        // included.
        nearby->onNearbyReply(gbk("10086|&|青云子|&|魔族|￥|10087|&|玄机子|&|人族|￥|10088|&|白鹿|&|妖族|￥|"
                                  "10089|&|赤霞|&|仙族|￥|"));
    }
    if (auto* chat = qobject_cast<ChatWindow*>(context.windows.window(ChatWindow::NAME))) {
        for (const char* line : CHAT_LINES) {
            chat->onChatPush(gbk(line));
        }
    }
}

std::unique_ptr<QWidget> mapPlace(ClientContext& context) {
    return gamePanels(context, QSize(1280, 720), [](ClientContext& c) { fillWorld(c, false); });
}

std::unique_ptr<QWidget> mapAreaGrid(ClientContext& context) {
    return gamePanels(context, QSize(1280, 720), [](ClientContext& c) { fillWorld(c, true); });
}

// A foundation at 青萍镇 with three materials poured in, named and restricted to the sect.
std::unique_ptr<FoundationForm> foundation(ClientContext& context) {
    context.session.setSessionToken("10086");
    context.session.currentPlace.set("1001");
    auto form = std::make_unique<FoundationForm>(context, nullptr);
    // One handler takes all the material replies, and its first argument tells it which one it is
    // given: the place's material list, then what is owned of the chosen material, then each
    // addition.
    form->onMaterialReply(FoundationForm::PlaceReply,
                          gbk("0|&|30|&|12|￥|青石|*|13|￥|玄铁|*|14|￥|灵木|*|15|￥|赤铜"));
    auto* picture = form->findChild<QLabel*>(QStringLiteral("picture"));
    picture->setPixmap(MapPictures::landscape(picture->size(), ui::ratioOf(picture)));
    // Index 0 selects the first material of the place reply, which the owned reply that follows
    // then answers for.
    form->findChild<QComboBox*>(QStringLiteral("materialChoice"))->setCurrentIndex(0);
    form->onMaterialReply(FoundationForm::OwnedReply, "12|&|40");
    for (const char* added : {"301|&|青石|&|8|&|12", "302|&|玄铁|&|3|&|13", "303|&|灵木|&|5|&|14"}) {
        form->onMaterialReply(FoundationForm::AddReply, gbk(added));
    }
    form->findChild<QLineEdit*>(QStringLiteral("nameEdit"))->setText(QStringLiteral("青云阁"));
    form->findChild<QComboBox*>(QStringLiteral("restrictionList"))->setCurrentIndex(2);
    return form;
}

std::unique_ptr<QWidget> foundationMaterials(ClientContext& context) {
    return foundation(context);
}

std::unique_ptr<QWidget> foundationStory(ClientContext& context) {
    auto form = foundation(context);
    form->findChild<QPushButton*>(QStringLiteral("storyButton"))->click();
    form->findChild<QPlainTextEdit*>(QStringLiteral("storyEdit"))
        ->setPlainText(QStringLiteral("青云阁立于青萍镇东，背倚青山，面临碧水。\n"
                                      "开山祖师于此悟道三载，留下一柄古剑镇守山门。"));
    return form;
}

// Closing with materials in: the form asks first.
std::unique_ptr<QWidget> foundationLeave(ClientContext& context) {
    auto form = foundation(context);
    // The form is still owned here after close(), so it is returned in whatever state the close
    // attempt leaves it.
    form->close();
    return form;
}

std::unique_ptr<QWidget> expansionType(ClientContext& context) {
    auto form = std::make_unique<ExpansionTypeForm>(context, nullptr);
    form->findChild<QComboBox*>(QStringLiteral("typeList"))->setCurrentIndex(6);
    return form;
}

// A library annex with two materials in.
std::unique_ptr<QWidget> expansion(ClientContext& context) {
    context.session.setSessionToken("10086");
    context.session.currentPlace.set("8801");
    context.session.expansionType = 7;
    auto form = std::make_unique<ExpansionForm>(context, nullptr);
    form->onPlaceReply(gbk("0|&|30|&|12|￥|青石|*|14|￥|灵木|*|16|￥|紫檀"));
    auto* picture = form->findChild<QLabel*>(QStringLiteral("picture"));
    picture->setPixmap(MapPictures::landscape(picture->size(), ui::ratioOf(picture)));
    auto* choices = form->findChild<QComboBox*>(QStringLiteral("materialChoice"));
    // Each material is selected before its owned and add replies: first index 0, then index 2, the
    // third material in the place reply.
    choices->setCurrentIndex(0);
    form->onOwnedReply("12|&|20");
    form->onAddReply(gbk("311|&|青石|&|6|&|12"));
    choices->setCurrentIndex(2);
    form->onOwnedReply("16|&|12");
    form->onAddReply(gbk("312|&|紫檀|&|4|&|16"));
    form->findChild<QLineEdit*>(QStringLiteral("annexNameEdit"))->setText(QStringLiteral("藏经阁"));
    return form;
}

// The same annex with its story written in "背景描述", ready for "创建".
std::unique_ptr<QWidget> expansionStory(ClientContext& context) {
    auto form = expansion(context);
    // The story button is clicked first, as a player would do, and only then is the text typed
    // into the story editor.
    form->findChild<QPushButton*>(QStringLiteral("describeButton"))->click();
    form->findChild<QPlainTextEdit*>(QStringLiteral("storyEdit"))
        ->setPlainText(QStringLiteral("院中藏书三千卷，\n皆是历代散修的悟道手记。"));
    return form;
}

// Its picture links in "设置形象".
std::unique_ptr<QWidget> expansionImage(ClientContext& context) {
    auto form = expansion(context);
    form->findChild<QPushButton*>(QStringLiteral("imageButton"))->click();
    form->findChild<QLineEdit*>(QStringLiteral("outsideLinkEdit"))
        ->setText(QStringLiteral("http://127.0.0.1:18921/places/building.png"));
    return form;
}

std::unique_ptr<QWidget> chatWindow(ClientContext& context) {
    auto chat = std::make_unique<ChatWindow>(context, nullptr);
    // Made a top-level window at full opacity so that the chat is drawn opaque and on its own.
    chat->setWindowFlags(Qt::Window);
    chat->setWindowOpacity(1.0);
    chat->resize(700, 260);
    for (const char* line : CHAT_LINES) {
        chat->onChatPush(gbk(line));
    }
    return chat;
}

// Yesterday evening's chat shown again (greyed, above the separator), then today's lines; the
// player has scrolled up a few lines and three more arrived: the bar at the bottom counts them.
std::unique_ptr<QWidget> chatNewLines(ClientContext& context) {
    const char* const earlier[] = {
        "【附近】白鹿：北冥灵草长在何处？",
        "【附近】玄机子：听说在青石古渡往北三十里。",
        "【世界】青云子：渡口的船家说今夜起雾。",
        "【附近】赤霞：明日辰时渡口见。",
        "【门派】玄机子：记得带上避水符。",
        "【系统】道友【白鹿】离开了青石镇。",
    };
    {
        // The log writer lives only inside this block, so it is destroyed before the chat window
        // below is created.
        ChatLogFile log(context.session.paths.dataDirectory);
        const QDateTime evening(QDate::currentDate().addDays(-1), QTime(21, 5, 12));
        int second = 0;
        for (const char* line : earlier) {
            // Each earlier line is 47 seconds after the one before: the first addSecs receives 47,
            // which makes it 21:05:59 on the previous day, and the sixth falls 282 seconds after
            // 21:05:12.
            log.append(evening.addSecs(second += 47), QString::fromUtf8(line));
        }
    }
    // The other scenes keep no chat log (their pictures stay the same whatever ran before).
    const ConfigStore config = context.config();
    // Logging is switched on only around the constructor, and it is written back to "0" straight
    // afterwards so that the scenes built later keep no log.
    config.write(ChatWindow::LOG_SECTION, ChatWindow::LOG_KEY, QStringLiteral("1"));
    auto chat = std::make_unique<ChatWindow>(context, nullptr);
    config.write(ChatWindow::LOG_SECTION, ChatWindow::LOG_KEY, QStringLiteral("0"));
    chat->setWindowFlags(Qt::Window);
    chat->setWindowOpacity(1.0);
    chat->resize(700, 220);
    for (const char* line : CHAT_LINES) {
        chat->onChatPush(gbk(line));
    }
    chat->show();
    // One event pass lays out the pushed lines, so the scroll bar reports its real maximum.
    QApplication::processEvents();
    QScrollBar* bar = chat->view()->verticalScrollBar();
    // Three steps up from the bottom, clamped at 0 when the text is too short to scroll at all.
    bar->setValue(std::max(0, bar->maximum() - 3));
    chat->onChatPush(gbk("/#黄色/ 【附近】/#棕色/ 玄机子/#白色/ ：东市的灵草已经卖完了。"));
    chat->onChatPush(gbk("/#浅蓝/ 【世界】/#墨绿/ 白鹿/#白色/ ：同去同去！"));
    chat->onChatPush(gbk("/#红色/ 【系统】/#白色/ 道友【赤霞】来到了青石镇。"));
    return chat;
}

// The panel with a player selected and the menu open beside the pointer, in one picture (the
// menu is a window of its own).
std::unique_ptr<QWidget> nearbyMenu(ClientContext& context) {
    context.session.setSessionToken("10086");
    // A local object: it is grabbed into a picture and closed before the function returns, leaving
    // only the label.
    NearbyPanel panel(context, nullptr);
    panel.setWindowFlags(Qt::Window);
    panel.setWindowOpacity(1.0);
    panel.resize(280, 330);
    panel.onNearbyReply(gbk("10086|&|青云子|&|魔族|￥|10087|&|玄机子|&|人族|￥|10088|&|白鹿|&|妖族|￥|"));
    panel.show();
    panel.list()->setCurrentItem(panel.list()->topLevelItem(1));
    const QRect row = panel.list()->visualItemRect(panel.list()->topLevelItem(1));
    // The selected row's centre in panel coordinates, which is where the menu is painted.
    const QPoint at = panel.list()->viewport()->mapTo(&panel, row.center());
    QApplication::processEvents();
    // The menu is not popped up here, so adjustSize gives it a size before it is measured and
    // grabbed.
    panel.menu()->adjustSize();
    // Wide enough for the panel and the menu side by side, and tall enough for a menu hanging from
    // the row's centre: with a 330-pixel panel, a centre at y 60 and a 200-pixel menu, the height
    // stays 330.
    QPixmap picture = ui::canvas(
        QSize(panel.width() + panel.menu()->width(), std::max(panel.height(), at.y() + panel.menu()->height())),
        ui::ratioOf(&panel));
    picture.fill(QColor(0xe2, 0xd8, 0xc2));
    QPainter painter(&picture);
    painter.drawPixmap(0, 0, panel.grab());
    painter.drawPixmap(at, panel.menu()->grab());
    painter.end();
    panel.close();
    auto shown = std::make_unique<QLabel>();
    shown->setPixmap(picture);
    shown->setFixedSize(picture.deviceIndependentSize().toSize());
    return shown;
}

std::unique_ptr<QWidget> probeWindow(ClientContext& context) {
    context.session.probeTarget.set("10087");
    auto window = std::make_unique<ProbeWindow>(context, nullptr);
    window->onRecordReply(gbk("玄机子|&|筑基中期|&|青云宗弟子|&|剑痴|&|青云宗|&|内门弟子|&|1|&|180|&|46|&|人族|&|"
                              "男性|&|无|&|无|&|清虚真人|&|无|&|12|&|9|&|8|&|15|&|7|&|6|&|5|&|0|&|0|&|"));
    return window;
}

std::unique_ptr<QWidget> probeSettings(ClientContext& context) {
    // The setting is written before the window is built, so the window finds it when it reads its
    // configuration.
    context.config().write(QStringLiteral("ShenShi"), QStringLiteral("JuJueDiShenShiTanCha"), QStringLiteral("1"));
    auto window = std::make_unique<ProbeSettingsWindow>(context, nullptr);
    // Non-modal, so showing the window on its own blocks no other window.
    window->setModal(false);
    return window;
}

std::unique_ptr<QWidget> personalInformation(ClientContext& context) {
    context.session.setSessionToken("10086");
    auto window = std::make_unique<PersonalInfoWindow>(context, nullptr);
    window->onInfoReply(gbk("青云子|&|练气三层|&|散修|&|无|&|无|&|无|&|0|&|120|&|18|&|魔族|&|男性|&|无|&|无|&|无|&|"
                            "无|&|3|&|0|&|1|&|0|&|1|&|0|&|0|&|0|&|0|&|"));
    return window;
}

// The other built-in picture, with the body-image panel open.
std::unique_ptr<QWidget> personalInformationFemale(ClientContext& context) {
    context.session.setSessionToken("10087");
    auto window = std::make_unique<PersonalInfoWindow>(context, nullptr);
    window->onInfoReply(gbk("云梦|&|筑基初期|&|散修|&|无|&|无|&|无|&|0|&|150|&|22|&|人族|&|女性|&|无|&|无|&|无|&|"
                            "无|&|1|&|2|&|3|&|0|&|1|&|0|&|0|&|0|&|0|&|"));
    // The body-image panel is opened first, and only then is its link field filled.
    window->findChild<QPushButton*>(QStringLiteral("bodyPanelButton"))->click();
    window->findChild<QLineEdit*>(QStringLiteral("bodyLinkEdit"))
        ->setText(QStringLiteral("http://127.0.0.1:18921/bodies/female.png"));
    return window;
}

std::unique_ptr<QWidget> consent(ClientContext& context) {
    // The text, the kind and the data are all placed in the session before the dialog is built
    // from it.
    context.session.pendingConsentText.set(trade::invitationQuestion(gbk("玄机子")));
    context.session.pendingConsentKind = ui::ConsentDialog::TradeInvitation;
    context.session.pendingConsentData.set("K");
    return std::make_unique<ui::ConsentDialog>(context, nullptr);
}

// A backpack of a new cultivator, with the confirmation before a stack is destroyed.
std::unique_ptr<QWidget> backpackConfirm(ClientContext& context) {
    context.session.setSessionToken("10086");
    auto form = std::make_unique<BackpackForm>(context, nullptr);
    form->onListReply(
        gbk("11|￥|灵草|￥|12|￥|3|￥|301|*|12|￥|铁矿石|￥|5|￥|2|￥|201|*|13|￥|青石|￥|40|￥|1|￥|101|*|"
            "14|￥|狼皮|￥|3|￥|5|￥|401|*|15|￥|剑意感悟|￥|1|￥|6|￥|501|*|16|￥|长春功|￥|1|￥|11|￥|601|）|40"));
    auto* list = form->findChild<QTreeWidget*>(QStringLiteral("stackList"));
    list->setCurrentItem(list->topLevelItem(1));
    // The second stack is selected before destroySelected, so the confirmation asks about that
    // one.
    form->destroySelected();
    return form;
}

// A trade under way: both sides have offered items, this side is choosing how many of a stack
// to add.
std::unique_ptr<QWidget> tradeForm(ClientContext& context) {
    context.session.setSessionToken("10086");
    context.session.tradeSelf.set("10086");
    context.session.tradePeer.set("10087");
    context.session.tradeMayClose = true; // the picture's window closes without a cancel
    auto form = std::make_unique<TradeForm>(context, nullptr);
    form->onContentsReply(gbk("青云子|&|玄机子|&|11|￥|灵草|*|12|￥|铁矿石|*|13|￥|青石|*|14|￥|狼皮"));
    // Each offer ends with the offering side's id after "|&|": two offers carry this side's id and
    // three the peer's, matching tradeSelf and tradePeer.
    for (const char* offer : {"11|￥|灵草|￥|5|￥|3|￥|301|&|10086", "14|￥|狼皮|￥|2|￥|5|￥|401|&|10086",
                              "21|￥|玄铁|￥|3|￥|2|￥|205|&|10087", "22|￥|紫芝|￥|1|￥|3|￥|305|&|10087",
                              "23|￥|剑意感悟|￥|1|￥|6|￥|501|&|10087"}) {
        form->onOfferPush(gbk(offer));
    }
    auto* stacks = form->findChild<QComboBox*>(QStringLiteral("stackChoice"));
    stacks->setCurrentIndex(1);
    // The reply's 12 is the id of the stack at index 1, selected just above; index 2 of the
    // quantity choice is then set.
    form->onQuantityReply("12|5");
    form->findChild<QComboBox*>(QStringLiteral("quantityChoice"))->setCurrentIndex(2);
    return form;
}

// The item panel with a picture and attributes on both sides.
std::unique_ptr<QWidget> itemPanel(ClientContext& context) {
    // The item detail is placed in the session before the panel is built, the same way reply "13"
    // leaves it there before the item panel is opened.
    context.session.pendingItemDetail.set(
        gbk("|&|玄铁重剑|&|2|&|以北冥玄铁锻成，重八十一斤，剑身乌沉无锋。/换行符/大巧不工，重剑无锋。|&|"
            "1|）|攻击|）|18|*|1|）|攻击|）|6|*|2|）|根骨|）|3|*|3|）|身法|）|-4|*|4|）|灵力|）|-2|&|青云子|&|上品"));
    auto panel = std::make_unique<ItemPanel>(context, nullptr);
    // A 100x100 canvas at the panel's device ratio; the lines below are drawn in
    // device-independent coordinates.
    QPixmap picture = ui::canvas(QSize(100, 100), ui::ratioOf(panel.get()));
    picture.fill(QColor(0xf6, 0xf1, 0xe5));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x2b, 0x2b, 0x2b), 7, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(24, 78, 80, 22);
    painter.setPen(QPen(QColor(0x8c, 0x6d, 0x46), 5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(14, 70, 32, 88);
    painter.end();
    panel->findChild<QLabel*>(QStringLiteral("picture"))->setPixmap(picture);
    return panel;
}

// The resources of the brook, with a gathering of 青叶草 two ticks of five along.
std::unique_ptr<QWidget> resourceGathering(ClientContext& context) {
    context.session.setSessionToken("10086");
    context.session.currentPlace.set("green_brook");
    context.session.lastResourcePlace.set("green_brook"); // no request for the list
    auto form = std::make_unique<ResourceForm>(context, nullptr);
    form->onListReply(gbk("1|内分割|青叶草|内分割|28|内分割|5|内分割|1|内分割|3|内分割|0|内分割|1|内分割|0/外分割/"
                          "2|内分割|黏土|内分割|30|内分割|5|内分割|2|内分割|1|内分割|0|内分割|1|内分割|0/外分割/"));
    auto* list = form->findChild<QTreeWidget*>(QStringLiteral("resourceList"));
    list->setCurrentItem(list->topLevelItem(0));
    form->onSavingReply("120");
    // The gathering timer is stopped and two ticks are run by hand, so the picture stays at two of
    // five.
    form->findChild<QTimer*>(QStringLiteral("gatherTimer"))->stop();
    form->tick();
    form->tick();
    return form;
}

} // namespace

std::unique_ptr<QWidget> gameScreen(ClientContext& context, bool areas) {
    // The game screen of the map scenes, returned as the live window itself rather than as a
    // painted picture.
    return liveGameScreen(context, QSize(1280, 720), [areas](ClientContext& c) { fillWorld(c, areas); });
}

QList<Scene> allScenes(ClientContext& context) {
    const auto with = [&context](std::unique_ptr<QWidget> (*build)(ClientContext&)) {
        return [&context, build] { return build(context); };
    };
    // Chat logging is switched off before any scene is built; chatNewLines switches it on only
    // around the construction of its own window.
    context.config().write(ChatWindow::LOG_SECTION, ChatWindow::LOG_KEY, QStringLiteral("0"));
    QList<Scene> scenes{
        {QStringLiteral("main-connecting"), with(connecting)},
        {QStringLiteral("update-notice"), with(update)},
        {QStringLiteral("login"), with(login)},
        {QStringLiteral("registration"), with(registration)},
        {QStringLiteral("announcement"), with(announcement)},
        {QStringLiteral("first-steps-guide"), with(firstStepsGuide)},
        {QStringLiteral("character-creation"), with(characterCreation)},
        {QStringLiteral("character-creation-help"), with(characterCreationHelp)},
        {QStringLiteral("in-game-background"), with(inGame)},
        {QStringLiteral("game-panels-1280x720"), with(gamePanelsSmall)},
        {QStringLiteral("game-panels-1920x1080"), with(gamePanelsLarge)},
        {QStringLiteral("game-panels-offline"), with(gamePanelsOffline)},
        {QStringLiteral("game-panels-reconnecting"), with(gamePanelsReconnecting)},
        {QStringLiteral("personal-information"), with(personalInformation)},
        {QStringLiteral("personal-information-female"), with(personalInformationFemale)},
        {QStringLiteral("consent-dialog"), with(consent)},
        {QStringLiteral("trade-form"), with(tradeForm)},
        {QStringLiteral("backpack-destroy-confirm"), with(backpackConfirm)},
        {QStringLiteral("item-panel"), with(itemPanel)},
        {QStringLiteral("resource-gathering"), with(resourceGathering)},
        {QStringLiteral("prompt"), with(prompt)},
        {QStringLiteral("coloured-chat"), with(colouredChat)},
        {QStringLiteral("map-place"), with(mapPlace)},
        {QStringLiteral("map-area-grid"), with(mapAreaGrid)},
        {QStringLiteral("foundation-materials"), with(foundationMaterials)},
        {QStringLiteral("foundation-story"), with(foundationStory)},
        {QStringLiteral("foundation-leave"), with(foundationLeave)},
        {QStringLiteral("expansion-type"), with(expansionType)},
        {QStringLiteral("expansion-materials"), with(expansion)},
        {QStringLiteral("expansion-story"), with(expansionStory)},
        {QStringLiteral("expansion-image"), with(expansionImage)},
        {QStringLiteral("chat-window"), with(chatWindow)},
        {QStringLiteral("chat-new-lines"), with(chatNewLines)},
        {QStringLiteral("nearby-menu"), with(nearbyMenu)},
        {QStringLiteral("probe-window"), with(probeWindow)},
        {QStringLiteral("probe-settings"), with(probeSettings)},
    };
    // The cultivation scenes come after all the others in the list.
    scenes += cultivationScenes(context);
    return scenes;
}

} // namespace qp::scenes
