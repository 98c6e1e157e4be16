#include "protocol/ResponseDispatcher.h"

#include "app/CommandTarget.h"
#include "app/SessionState.h"
#include "app/UiBridge.h"
#include "app/WindowRegistry.h"
#include "net/RequestClient.h"
#include "protocol/Envelope.h"
#include "text/Number.h"
#include "ui/Dialogs.h"

#include <QCoreApplication>

namespace qp {
namespace {

void quitApplication() {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    }
}

} // namespace

ResponseDispatcher::ResponseDispatcher(SessionState& session, WindowRegistry& windows, UiBridge& ui,
                                       RoutingTable routes)
    : m_session(session), m_windows(windows), m_ui(ui), m_routes(std::move(routes)), m_endProcess(quitApplication) {}

void ResponseDispatcher::setEndProcess(std::function<void()> endProcess) {
    m_endProcess = std::move(endProcess);
}

void ResponseDispatcher::endProcess() const {
    if (m_endProcess) {
        m_endProcess();
    }
}

void ResponseDispatcher::dispatch(ByteView packet) {
    const auto message = envelope::parseReply(envelope::unseal(packet));
    if (!message) {
        return;
    }
    if (message->cls == envelope::CLASS_CONTROL) {
        control(message->code, message->data);
        return;
    }
    const RoutingTable::Route* route = m_routes.find(message->cls, message->code);
    if (route == nullptr) {
        return;
    }
    // The open check happens on the user-interface thread, right before the call, so a window
    // that closed while the reply waited is not called.
    m_ui.run([this, route, &data = message->data] {
        if (QWidget* window = m_windows.window(route->window)) {
            route->handler(window, data);
        }
    });
}

// Runs on the dispatch thread itself: an order to leave closes the connection from here, where
// the request client does not wait for the thread it is called on.
void ResponseDispatcher::control(ByteView code, ByteView data) {
    if (code != "00") {
        return;
    }
    const ByteView text = untilNul(data);
    if (text.empty()) {
        return;
    }
    const int32_t value = toInt(text);
    if (value > 0) {
        m_session.setServerTicket(text); // the whole text, not only its digits
        postToMainWindow(RequestVersion);
    } else if (value == -1 || value == -2) {
        m_session.orderedToLeave = true;
        m_session.client->disconnect();
        const QString warning =
            value == -1 ? QStringLiteral("请文明游戏！切勿使用非正常手段破坏游戏平衡！")
                        : QStringLiteral("道友你真是不学好啊！吃饱了没事干，玩个文字游戏，你还想搞事情？滚吧！");
        m_ui.run([warning] {
            ui::Dialogs::current().messageBox(nullptr, warning, QStringLiteral("警告："), ui::Icon::Warning);
        });
        m_endProcess();
    } else if (value == -3) {
        m_session.orderedToLeave = true;
        m_endProcess();
    }
}

void ResponseDispatcher::postToMainWindow(int command) {
    m_ui.run([this, command] {
        if (auto* main = dynamic_cast<CommandTarget*>(m_windows.window(CommandTarget::MAIN_WINDOW))) {
            main->post(command);
        }
    });
}

} // namespace qp
