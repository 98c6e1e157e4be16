#include "bot/ScriptRunner.h"

#include "bot/ScriptText.h"
#include "text/Number.h"

#include <chrono>
#include <string>
#include <thread>

namespace qp::bot {

int ScriptRunner::run(std::istream& in, std::ostream& out, std::ostream& err) {
    int failures = 0;
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.rfind("wait ", 0) == 0) { // "wait MS": a timed action's pause (a gathering's ticks)
            const std::string ms = line.substr(5);
            if (!isDigits(ms) || ms.size() > 7) {
                err << "line " << lineNumber << ": wait takes milliseconds (at most 7 digits)\n";
                ++failures;
                continue;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(toInt64(ms)));
            continue;
        }
        const std::string code = line.substr(0, line.find(' '));
        const std::string data = line.size() > 3 ? line.substr(3) : std::string();
        if (code.size() != 2 || !isDigits(code)) {
            err << "line " << lineNumber << ": a line starts with a two-digit code\n";
            ++failures;
            continue;
        }
        const auto reply = m_client.request(code, scriptText::expand(data, m_client.playerIdText()));
        for (const auto& other : m_client.takeOthers()) {
            out << (other.cls == "DF0002" ? "push " : other.cls + " ") << scriptText::render(other.code) << " "
                << scriptText::render(other.data) << "\n";
        }
        if (!reply) {
            err << "line " << lineNumber << ": no reply to " << code << "\n";
            ++failures;
            if (!m_client.connection().isOpen()) {
                break;
            }
            continue;
        }
        out << code << " " << scriptText::render(*reply) << std::endl;
    }
    return failures;
}

} // namespace qp::bot
