#include "scenes/SceneBook.h"

#include "text/Gbk.h"
#include "ui/MarkupText.h"
#include "ui/PromptWindow.h"

#include <QTextBrowser>

namespace qp::scenes {
namespace {

std::unique_ptr<QWidget> prompt() {
    auto window = std::make_unique<ui::PromptWindow>();
    window->setText(ui::MarkupText::expandBreaks(
        QStringLiteral("道友闭关七日，终有所悟。//灵气自丹田而起，游走周天，修为精进一层。//切记：欲速则不达。"),
        QStringLiteral("//")));
    return window;
}

std::unique_ptr<QWidget> colouredLog() {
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

QList<Scene> allScenes() {
    return {
        {QStringLiteral("prompt"), prompt},
        {QStringLiteral("coloured-chat"), colouredLog},
    };
}

} // namespace qp::scenes
