#include "scenes/SceneBook.h"

#include "account/LoginForm.h"
#include "account/NoticeForm.h"
#include "account/RegisterForm.h"
#include "account/RememberedAccount.h"
#include "app/ClientContext.h"
#include "app/MainWindow.h"
#include "text/Gbk.h"
#include "ui/MarkupText.h"
#include "ui/PromptWindow.h"

#include <QLineEdit>
#include <QTextBrowser>

namespace qp::scenes {
namespace {

constexpr QSize MAIN_SIZE(1100, 680);

std::unique_ptr<MainWindow> mainWindow(ClientContext& context) {
    auto window = std::make_unique<MainWindow>(context);
    window->setWindowState(Qt::WindowNoState);
    window->resize(MAIN_SIZE);
    return window;
}

std::unique_ptr<QWidget> connecting(ClientContext& context) {
    return mainWindow(context);
}

std::unique_ptr<QWidget> login(ClientContext& context) {
    RememberedAccount::save(context.session.paths.dataDirectory, QStringLiteral("qingyun_zi"),
                            QStringLiteral("secret"));
    auto window = mainWindow(context);
    window->onCommand(OpenLoginForm);
    RememberedAccount::forget(context.session.paths.dataDirectory);
    return window;
}

std::unique_ptr<QWidget> registration(ClientContext& context) {
    auto window = mainWindow(context);
    auto* form = new RegisterForm(context, window.get());
    const std::pair<const char*, QString> fields[] = {{"accountEdit", QStringLiteral("qingyun_zi")},
                                                      {"passwordEdit", QStringLiteral("secret")},
                                                      {"confirmationEdit", QStringLiteral("secret")},
                                                      {"emailEdit", QStringLiteral("qingyun@example.com")}};
    for (const auto& [name, value] : fields) {
        form->findChild<QLineEdit*>(QString::fromLatin1(name))->setText(value);
    }
    form->show();
    return window;
}

std::unique_ptr<QWidget> update(ClientContext& context) {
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
    if (auto* notice = qobject_cast<NoticeForm*>(context.windows.window(NoticeForm::NAME))) {
        notice->onNoticeReply(
            gbk("【青萍问道录 开服公告】\r\n\r\n诸位道友：\r\n\r\n青萍之末，风起于微。新服“云梦泽”今日辰时开启，"
                "灵气复苏，万象更新。\r\n\r\n一、新入道者可于创建人物后领取筑基丹三枚。\r\n"
                "二、功法、大道与建筑玩法全面开放。\r\n三、请文明修行，切勿使用非正常手段破坏游戏平衡。\r\n\r\n"
                "愿诸位道友早证大道！|&|2105376|&|14609903|&|"));
    }
    return window;
}

std::unique_ptr<QWidget> inGame(ClientContext& context) {
    auto window = mainWindow(context);
    window->hideCaptions();
    window->showBackground();
    return window;
}

std::unique_ptr<QWidget> prompt(ClientContext&) {
    auto window = std::make_unique<ui::PromptWindow>();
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

} // namespace

QList<Scene> allScenes(ClientContext& context) {
    const auto with = [&context](std::unique_ptr<QWidget> (*build)(ClientContext&)) {
        return [&context, build] { return build(context); };
    };
    return {
        {QStringLiteral("main-connecting"), with(connecting)},
        {QStringLiteral("update-notice"), with(update)},
        {QStringLiteral("login"), with(login)},
        {QStringLiteral("registration"), with(registration)},
        {QStringLiteral("announcement"), with(announcement)},
        {QStringLiteral("in-game-background"), with(inGame)},
        {QStringLiteral("prompt"), with(prompt)},
        {QStringLiteral("coloured-chat"), with(colouredChat)},
    };
}

} // namespace qp::scenes
