// The client as a separate process, for the tests of how the process ends: runs the client with
// the run directory and guard name it is given, records every message box instead of showing
// it, prints them as "title|text|icon" lines and exits with the client's own exit code.
#include "app/ClientApp.h"
#include "ui/RecordingDialogs.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 3) {
        return 2;
    }
    qp::ui::RecordingDialogs dialogs;
    qp::ui::Dialogs::install(&dialogs);
    qp::ClientOptions options;
    options.runDirectory = QString::fromLocal8Bit(argv[1]);
    options.guardName = QString::fromLocal8Bit(argv[2]);
    const int code = qp::ClientApp::run(options);
    for (const auto& entry : dialogs.entries()) {
        std::printf("%s|%s|%d\n", entry.title.toUtf8().constData(), entry.text.toUtf8().constData(),
                    static_cast<int>(entry.icon));
    }
    qp::ui::Dialogs::install(nullptr);
    return code;
}
