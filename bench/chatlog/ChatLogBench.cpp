// Appending chat lines to the real chat window, offscreen: lines 1-100 against lines
// 9,901-10,000 of the same log, each line pushed like a server push and painted before the next.
// A long history must not make a new line dearer; the goal is a ratio of at most 1.5.
#include "app/ClientContext.h"
#include "text/Gbk.h"
#include "world/ChatWindow.h"

#include <QApplication>
#include <QMainWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

qp::ByteSet line(int n) {
    return qp::gbk("/#黄色/ 【附近】/#棕色/ 青云子/#白色/ ：道友可曾见过北冥灵草？第 ") + std::to_string(n) +
           qp::gbk(" 句 /#亮绿/ 同去同去！");
}

// Microseconds per line for lines first..last.
double append(qp::ChatWindow& chat, int first, int last) {
    const auto start = clock_type::now();
    for (int n = first; n <= last; ++n) {
        chat.onChatPush(line(n));
        QCoreApplication::processEvents();
    }
    return std::chrono::duration<double, std::micro>(clock_type::now() - start).count() / (last - first + 1);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    constexpr int ROUNDS = 5;
    std::vector<double> early;
    std::vector<double> late;
    for (int round = 0; round < ROUNDS; ++round) {
        qp::ClientContext context;
        QMainWindow main;
        main.resize(1280, 720);
        auto* chat = new qp::ChatWindow(context, &main);
        chat->resize(760, 260);
        chat->show();
        QCoreApplication::processEvents();
        early.push_back(append(*chat, 1, 100));
        append(*chat, 101, 9900);
        late.push_back(append(*chat, 9901, 10000));
        chat->close();
        QCoreApplication::processEvents();
    }
    const double first = median(early);
    const double last = median(late);
    std::printf("chat log, median of %d rounds (log keeps %d lines)\n", ROUNDS, qp::ChatWindow::MAX_LOG_LINES);
    std::printf("  lines 1-100:         %8.1f us/line\n", first);
    std::printf("  lines 9,901-10,000:  %8.1f us/line\n", last);
    std::printf("  ratio late/early:    %8.2f  (goal <= 1.5)\n", last / first);
    return 0;
}
