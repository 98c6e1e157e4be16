#pragma once

#include "bot/BotClient.h"

#include <istream>
#include <ostream>

namespace qp::bot {

// Runs a script against the server: one request per line, "CODE DATA" (data as in
// ScriptText, so "02 name{img}secret{img}" logs in and "08 {id}" keeps alive). Blank lines and
// lines starting with "#" are skipped; "wait MS" pauses (a gathering's ticks). Prints one line
// per reply, "CODE DATA", and "push CODE DATA" for messages the server sent meanwhile. A
// positive reply to "02" becomes the {id}. Returns the number of lines that got no reply or
// could not be read.
class ScriptRunner {
public:
    explicit ScriptRunner(BotClient& client) : m_client(client) {}
    int run(std::istream& in, std::ostream& out, std::ostream& err);

private:
    BotClient& m_client;
};

} // namespace qp::bot
