// The backpack reply: building and parsing a 40-stack "15" reply and filling the list with it,
// against filling the same list from stacks parsed beforehand, side by side in one run, offscreen.
// Prints the time of each and their ratio (goal: at most 1.5), and what building and parsing
// cost alone.
#include "app/ClientContext.h"
#include "items/BackpackForm.h"
#include "items/BackpackReply.h"
#include "text/Gbk.h"

#include <QApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int STACKS = 40;
volatile std::size_t g_sink;

// The GBK texts a server holds and builds its replies from.
struct Texts {
    std::vector<std::string> names;
    std::string yuan = qp::gbk("|￥|");
    std::string paren = qp::gbk("|）|");
    Texts() {
        for (const char* name : {"灵草", "铁矿石", "青石", "狼皮", "剑意感悟", "长春功", "玄铁", "赤炎花"}) {
            names.push_back(qp::gbk(name));
        }
    }
};

// A reply of 40 stacks of the shapes the server sends: GBK names, the twelve type codes.
qp::ByteSet buildReply() {
    static const Texts texts;
    std::string text;
    text.reserve(2048);
    for (int i = 0; i < STACKS; ++i) {
        if (i > 0) {
            text += "|*|";
        }
        text += std::to_string(1000 + i);
        text += texts.yuan;
        text += texts.names[i % 8];
        text += std::to_string(i);
        text += texts.yuan;
        text += std::to_string(1 + i * 7 % 99);
        text += texts.yuan;
        text += std::to_string(1 + i % 12);
        text += texts.yuan;
        text += std::to_string(500 + i);
    }
    return text + texts.paren + "40";
}

// Nanoseconds per call, after a warm-up, over at least `budget`.
double nsPerCall(const std::function<void()>& op, std::chrono::milliseconds budget = std::chrono::milliseconds(1500)) {
    using clock = std::chrono::steady_clock;
    for (int i = 0; i < 50; ++i) {
        op();
    }
    long calls = 0;
    const auto start = clock::now();
    auto now = start;
    while (now - start < budget) {
        for (int i = 0; i < 20; ++i) {
            op();
        }
        calls += 20;
        now = clock::now();
    }
    return std::chrono::duration<double, std::nano>(now - start).count() / static_cast<double>(calls);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir data;
    qp::ClientContext context;
    context.session.paths.dataDirectory = data.path();
    context.session.server.port = 1; // nothing listens: the form's own request goes nowhere
    auto* form = new qp::BackpackForm(context, nullptr);
    form->show();
    QApplication::processEvents();

    const std::optional<qp::BackpackReply> parsed = qp::BackpackReply::parse(buildReply());
    if (!parsed || parsed->stacks.size() != STACKS) {
        std::fprintf(stderr, "bench_backpack: the sample reply does not parse into %d stacks\n", STACKS);
        return 1;
    }

    // Alternate the two a few times so that both see the same machine load.
    double fromReply = 0;
    double fromStacks = 0;
    for (int round = 0; round < 3; ++round) {
        fromReply += nsPerCall([&] { form->onListReply(buildReply()); });
        fromStacks += nsPerCall([&] { form->showStacks(parsed->stacks, parsed->capacity); });
    }
    std::printf("40-stack \"15\" reply built, parsed, list filled: %8.1f us\n", fromReply / 3 / 1000);
    std::printf("list filled from parsed stacks:                 %8.1f us\n", fromStacks / 3 / 1000);
    std::printf("ratio: %.2f x (goal <= 1.5)\n", fromReply / fromStacks);

    const qp::ByteSet reply = buildReply();
    std::printf("building the reply alone: %6.1f us; parsing it alone: %6.1f us\n",
                nsPerCall([] { g_sink = buildReply().size(); }) / 1000,
                nsPerCall([&reply] { g_sink = qp::BackpackReply::parse(reply)->stacks.size(); }) / 1000);

    form->close();
    delete form;
    context.shutdown();
    return 0;
}
