#pragma once

#include "app/ClientContext.h"
#include "app/MainWindow.h"
#include "platform/SingleInstanceGuard.h"

#include <QString>
#include <memory>

namespace qp {

// What a start depends on: where the executable lives and the single-instance guard's name.
// The program takes both from itself; tests give their own.
struct ClientOptions {
    QString runDirectory;
    QString guardName = SingleInstanceGuard::CLIENT_GUARD_NAME;

    static ClientOptions forThisProgram();
};

// The process: the session record, the single-instance guard, the Data directory, the
// first-run flag, the server endpoint and the main window, started in that order and released
// in reverse.
class ClientApp {
public:
    // The program's entry: start, run the message loop until the main window closes, shut down.
    // Exit code 0 in every case.
    static int main(int argc, char** argv);
    // The same for a QApplication that exists already.
    static int run(const ClientOptions& options);

    explicit ClientApp(ClientOptions options);
    ~ClientApp();

    // The start routine. False when another copy runs: the player was told, the other copy was
    // asked to come to the front, nothing was sent, and the process should end.
    bool start();
    // Releases everything; the connection's threads are finished before the windows go.
    void shutdown();

    ClientContext& context() { return *m_context; }
    MainWindow* mainWindow() { return m_mainWindow.get(); }

private:
    void readServerEndpoint();

    ClientOptions m_options;
    std::unique_ptr<ClientContext> m_context;
    std::unique_ptr<SingleInstanceGuard> m_guard;
    std::unique_ptr<MainWindow> m_mainWindow;
};

} // namespace qp
