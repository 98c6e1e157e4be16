// Appending chat lines to the real chat window, offscreen, each line pushed like a server push
// and painted before the next, with the chat log file kept in a scratch Data directory (as a
// player has it). Two goals:
//  - a long history must not make a new line dearer: lines 9,901-10,000 of a log cost at most
//    1.5 times lines 1-100;
//  - a line of the chat costs at most twice the same text appended to a bare QPlainTextEdit of
//    the same size and line limit (appendPlainText, painted before the next), early and late.
// It also prints what a line costs while the player reads further up (the view holds).
//
// The machine is shared, and its load changes within seconds: so every view takes its turn for
// 10 lines at a time, round after round, and each turn is timed on its own. Costs are CPU time
// of the whole process (the log file's writer and Qt's painting threads included), which other
// work disturbs less than the wall clock; the wall clock is printed beside them.
#include "app/ClientContext.h"
#include "platform/Gbk.h"
#include "text/Gbk.h"
#include "ui/MarkupText.h"
#include "world/ChatView.h"
#include "world/ChatWindow.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

constexpr int HISTORY_LINES = 9900; // before the late lines
constexpr int MEASURED_LINES = 100; // per view and round
constexpr int TURN_LINES = 10;
constexpr int ROUNDS = 5;
const QSize CHAT_SIZE(760, 260);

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

// Microseconds spent, CPU and wall clock.
struct Cost {
    double cpu = 0;
    double wall = 0;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One view under test: how it takes line n, the next line number it gets, and its cost per line
// in each round.
struct Subject {
    Subject() = default;
    Subject(std::function<void(int)> taking, int first) : append(std::move(taking)), next(first) {}

    std::function<void(int)> append;
    int next = 1;
    Cost round;
    std::vector<double> cpu;
    std::vector<double> wall;

    void turn(int lines) {
        const double cpuStart = processMicroseconds();
        const auto wallStart = clock_type::now();
        for (int i = 0; i < lines; ++i) {
            append(next++);
            QCoreApplication::processEvents();
        }
        round.cpu += processMicroseconds() - cpuStart;
        round.wall += std::chrono::duration<double, std::micro>(clock_type::now() - wallStart).count();
    }
    void endRound() {
        cpu.push_back(round.cpu / MEASURED_LINES);
        wall.push_back(round.wall / MEASURED_LINES);
        round = {};
    }
    Cost perLine() const { return {median(cpu), median(wall)}; }
};

// A chat window of its own context and scratch Data directory.
struct Chat {
    QTemporaryDir data;
    qp::ClientContext context;
    std::unique_ptr<qp::ChatWindow> window;
    std::vector<qp::ByteSet>* lines;

    explicit Chat(std::vector<qp::ByteSet>& all) : lines(&all) {
        context.session.paths.dataDirectory = data.path();
        window = std::make_unique<qp::ChatWindow>(context, nullptr);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->resize(CHAT_SIZE);
        window->show();
        QCoreApplication::processEvents();
    }
    ~Chat() {
        window.reset(); // writes the rest of its log file
        context.shutdown();
    }
    void push(int n) { window->onChatPush((*lines)[static_cast<std::size_t>(n)]); }
};

std::unique_ptr<QPlainTextEdit> bareView(const QSize& size) {
    auto view = std::make_unique<QPlainTextEdit>();
    view->setMaximumBlockCount(qp::ChatWindow::MAX_LOG_LINES);
    view->resize(size);
    view->show();
    QCoreApplication::processEvents();
    return view;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    const int total = HISTORY_LINES + ROUNDS * MEASURED_LINES;
    std::vector<qp::ByteSet> lines(static_cast<std::size_t>(total) + 1);
    std::vector<QString> plain(lines.size());
    for (int n = 1; n <= total; ++n) {
        lines[static_cast<std::size_t>(n)] = line(n);
        plain[static_cast<std::size_t>(n)] = plainLine(n);
    }

    // The long-lived views get their history first: the late chat, the held chat (scrolled to
    // its top) and the late bare view.
    Chat lateChat(lines);
    Chat heldChat(lines);
    const QSize logSize = lateChat.window->log()->size();
    std::unique_ptr<QPlainTextEdit> lateBare = bareView(logSize);
    for (int n = 1; n <= HISTORY_LINES; ++n) {
        lateChat.push(n);
        heldChat.push(n);
        lateBare->appendPlainText(plain[static_cast<std::size_t>(n)]);
    }
    QCoreApplication::processEvents();
    heldChat.window->view()->verticalScrollBar()->setValue(0);

    Subject early;
    Subject late{[&](int n) { lateChat.push(n); }, HISTORY_LINES + 1};
    Subject held{[&](int n) { heldChat.push(n); }, HISTORY_LINES + 1};
    Subject earlyBare;
    Subject lateBareLines{[&](int n) { lateBare->appendPlainText(plain[static_cast<std::size_t>(n)]); },
                          HISTORY_LINES + 1};
    for (int round = 0; round < ROUNDS; ++round) {
        // The early lines go to fresh views each round.
        auto earlyChat = std::make_unique<Chat>(lines);
        std::unique_ptr<QPlainTextEdit> freshBare = bareView(logSize);
        early.append = [&](int n) { earlyChat->push(n); };
        early.next = 1;
        earlyBare.append = [&](int n) { freshBare->appendPlainText(plain[static_cast<std::size_t>(n)]); };
        earlyBare.next = 1;
        for (int done = 0; done < MEASURED_LINES; done += TURN_LINES) {
            for (Subject* subject : {&early, &late, &held, &earlyBare, &lateBareLines}) {
                subject->turn(TURN_LINES);
            }
        }
        for (Subject* subject : {&early, &late, &held, &earlyBare, &lateBareLines}) {
            subject->endRound();
        }
    }

    const Cost first = early.perLine();
    const Cost last = late.perLine();
    const Cost firstBare = earlyBare.perLine();
    const Cost lastBare = lateBareLines.perLine();
    const Cost whileHeld = held.perLine();
    std::printf("chat log: %d rounds of %d lines per view, %d lines at a time; median us/line (log keeps %d lines, "
                "chat log file on)\n",
                ROUNDS, MEASURED_LINES, TURN_LINES, qp::ChatWindow::MAX_LOG_LINES);
    std::printf("                                      CPU     wall\n");
    std::printf("  chat, lines 1-100:                 %7.1f  %7.1f\n", first.cpu, first.wall);
    std::printf("  chat, lines 9,901-10,400:          %7.1f  %7.1f\n", last.cpu, last.wall);
    std::printf("  ratio late/early:                  %7.2f  %7.2f  (goal <= 1.5)\n", last.cpu / first.cpu,
                last.wall / first.wall);
    std::printf("  bare QPlainTextEdit, lines 1-100:  %7.1f  %7.1f\n", firstBare.cpu, firstBare.wall);
    std::printf("  bare, lines 9,901-10,400:          %7.1f  %7.1f\n", lastBare.cpu, lastBare.wall);
    std::printf("  ratio chat/bare, early:            %7.2f  %7.2f  (goal <= 2)\n", first.cpu / firstBare.cpu,
                first.wall / firstBare.wall);
    std::printf("  ratio chat/bare, late:             %7.2f  %7.2f  (goal <= 2)\n", last.cpu / lastBare.cpu,
                last.wall / lastBare.wall);
    std::printf("  chat held at the top, late lines:  %7.1f  %7.1f\n", whileHeld.cpu, whileHeld.wall);
    return 0;
}
