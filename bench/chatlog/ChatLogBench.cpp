// Appending chat lines to the real chat window, offscreen, each line pushed like a server push
// and painted before the next, with the chat log file kept in a scratch Data directory (as a
// player has it). Two goals, measured side by side in one run:
//  - lines 9,901-10,000 against lines 1-100 of the same log: a long history must not make a new
//    line dearer (ratio at most 1.5);
//  - a line of the chat against the same text appended to a bare QPlainTextEdit of the same
//    size and line limit (appendPlainText, painted before the next): at most 2.
// It also prints what a line costs while the player reads further up (the view holds).
// Costs are CPU time of the whole process (the log file's writer and Qt's painting threads
// included), which other work on a shared machine disturbs far less than the wall clock; the
// wall clock of the same lines is printed beside them.
#include "app/ClientContext.h"
#include "platform/Gbk.h"
#include "text/Gbk.h"
#include "ui/MarkupText.h"
#include "world/ChatView.h"
#include "world/ChatWindow.h"

#include <QApplication>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

constexpr int TOTAL_LINES = 10000;

qp::ByteSet line(int n) {
    return qp::gbk("/#黄色/ 【附近】/#棕色/ 青云子/#白色/ ：道友可曾见过北冥灵草？第 ") + std::to_string(n) +
           qp::gbk(" 句 /#亮绿/ 同去同去！");
}

// The text a bare view is given for the same line: the runs' text without the markup.
QString plainLine(int n) {
    QString text;
    for (const auto& run : qp::ui::MarkupText::parseColoured(line(n))) {
        text += qp::fromGbk(run.text);
    }
    return text.trimmed();
}

double processMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// Microseconds per line, CPU and wall clock.
struct Cost {
    double cpu = 0;
    double wall = 0;
};

Cost timed(int first, int last, const std::function<void(int)>& append) {
    const double cpu = processMicroseconds();
    const auto wall = clock_type::now();
    for (int n = first; n <= last; ++n) {
        append(n);
        QCoreApplication::processEvents();
    }
    const double lines = last - first + 1;
    return {(processMicroseconds() - cpu) / lines,
            std::chrono::duration<double, std::micro>(clock_type::now() - wall).count() / lines};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The median of each measure over the rounds.
Cost median(const std::vector<Cost>& costs) {
    std::vector<double> cpu;
    std::vector<double> wall;
    for (const Cost& cost : costs) {
        cpu.push_back(cost.cpu);
        wall.push_back(cost.wall);
    }
    return {median(cpu), median(wall)};
}

struct ChatRound {
    Cost early;
    Cost late;
    Cost all;
    Cost held;
};

ChatRound chatRound(const std::vector<qp::ByteSet>& lines) {
    QTemporaryDir data;
    qp::ClientContext context;
    context.session.paths.dataDirectory = data.path();
    QMainWindow main;
    main.resize(1280, 720);
    auto* chat = new qp::ChatWindow(context, &main);
    chat->resize(760, 260);
    chat->show();
    QCoreApplication::processEvents();
    const auto push = [&](int n) { chat->onChatPush(lines[n]); };
    ChatRound round{};
    round.early = timed(1, 100, push);
    const Cost middle = timed(101, TOTAL_LINES - 100, push);
    round.late = timed(TOTAL_LINES - 99, TOTAL_LINES, push);
    const auto whole = [&](double Cost::*measure) {
        return (round.early.*measure * 100 + middle.*measure * (TOTAL_LINES - 200) + round.late.*measure * 100) /
               TOTAL_LINES;
    };
    round.all = {whole(&Cost::cpu), whole(&Cost::wall)};
    // The player scrolls to the top: the view holds while 500 more lines arrive.
    chat->view()->verticalScrollBar()->setValue(0);
    round.held = timed(TOTAL_LINES + 1, TOTAL_LINES + 500, push);
    delete chat; // writes the rest of the log file
    return round;
}

// The cost per line over all lines, for a bare view of the chat log's size.
Cost bareRound(const QSize& size, const std::vector<QString>& plain) {
    QMainWindow main;
    main.resize(1280, 720);
    auto* view = new QPlainTextEdit(&main);
    view->setMaximumBlockCount(qp::ChatWindow::MAX_LOG_LINES);
    view->resize(size);
    main.show();
    QCoreApplication::processEvents();
    return timed(1, TOTAL_LINES, [&](int n) { view->appendPlainText(plain[n]); });
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    std::vector<qp::ByteSet> lines(TOTAL_LINES + 501);
    std::vector<QString> plain(TOTAL_LINES + 1);
    for (int n = 1; n <= TOTAL_LINES + 500; ++n) {
        lines[n] = line(n);
        if (n <= TOTAL_LINES) {
            plain[n] = plainLine(n);
        }
    }
    QSize logSize;
    {
        qp::ClientContext context;
        qp::ChatWindow probe(context, nullptr);
        probe.resize(760, 260);
        probe.show();
        QCoreApplication::processEvents();
        logSize = probe.log()->size();
    }

    constexpr int ROUNDS = 5;
    std::vector<Cost> early;
    std::vector<Cost> late;
    std::vector<Cost> all;
    std::vector<Cost> held;
    std::vector<Cost> bare;
    // Chat and bare view take turns, so that the load of the machine falls on both alike.
    for (int round = 0; round < ROUNDS; ++round) {
        if (round % 2 == 1) {
            bare.push_back(bareRound(logSize, plain));
        }
        const ChatRound chat = chatRound(lines);
        early.push_back(chat.early);
        late.push_back(chat.late);
        all.push_back(chat.all);
        held.push_back(chat.held);
        if (round % 2 == 0) {
            bare.push_back(bareRound(logSize, plain));
        }
    }
    const Cost first = median(early);
    const Cost last = median(late);
    const Cost chatLine = median(all);
    const Cost bareLine = median(bare);
    const Cost heldLine = median(held);
    std::printf("chat log, median of %d rounds (log keeps %d lines, chat log file on), us/line\n", ROUNDS,
                qp::ChatWindow::MAX_LOG_LINES);
    std::printf("                               CPU     wall\n");
    std::printf("  lines 1-100:                 %7.1f  %7.1f\n", first.cpu, first.wall);
    std::printf("  lines 9,901-10,000:          %7.1f  %7.1f\n", last.cpu, last.wall);
    std::printf("  ratio late/early:            %7.2f  %7.2f  (goal <= 1.5, CPU)\n", last.cpu / first.cpu,
                last.wall / first.wall);
    std::printf("  chat, lines 1-10,000:        %7.1f  %7.1f\n", chatLine.cpu, chatLine.wall);
    std::printf("  bare QPlainTextEdit, same:   %7.1f  %7.1f\n", bareLine.cpu, bareLine.wall);
    std::printf("  ratio chat/bare:             %7.2f  %7.2f  (goal <= 2, CPU)\n", chatLine.cpu / bareLine.cpu,
                chatLine.wall / bareLine.wall);
    std::printf("  chat, 500 lines while held:  %7.1f  %7.1f\n", heldLine.cpu, heldLine.wall);
    return 0;
}
