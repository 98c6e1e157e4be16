#pragma once

#include "bot/BotClient.h"

#include <istream>
#include <ostream>
#include <string>

namespace qp::bot {

// Runs a script against the server: one request per line, "CODE DATA" (data as in
// ScriptText, so "02 name{img}secret{img}" logs in and "08 {id}" keeps alive). Blank lines and
// lines starting with "#" are skipped. Prints one line per reply, "CODE DATA", and "push CODE
// DATA" for messages the server sent meanwhile. A positive reply to "02" becomes the {id}.
// Lines that play a second player:
//   go KEY          "10" to the place (and "46" after it), as the map does
//   say TEXT        chat to the characters nearby (DF0002 "02", channel "1"); shout TEXT: to all
//   probe ID        probe a character's spiritual sense (DF0002 "12")
//   probes allow    answer probes that ask (push "12") with allow (default) or "probes refuse"
//   send CODE DATA  any DF0002 message
//   wait SECONDS    print what arrives meanwhile, keeping the session alive; "wait MSms" waits
//                   milliseconds (a gathering's ticks)
// Returns the number of lines that got no reply or could not be read.
class ScriptRunner {
public:
    explicit ScriptRunner(BotClient& client) : m_client(client) {}
    int run(std::istream& in, std::ostream& out, std::ostream& err);

private:
    bool runVerb(const std::string& line, int lineNumber, std::ostream& out, std::ostream& err);
    bool runTechniqueVerb(const std::string& verb, const std::string& rest, int lineNumber, std::ostream& out,
                          std::ostream& err);
    void printOthers(std::ostream& out);
    void answerProbe(ByteView push, std::ostream& out);

    BotClient& m_client;
    bool m_allowProbes = true;
};

} // namespace qp::bot
