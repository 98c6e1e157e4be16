#pragma once

#include "bot/BotClient.h"
#include "bot/TradeTracker.h"

#include <chrono>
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
//   trade invite NAME|ID   invite a character at this place to a face-to-face trade and wait
//                          (at most 120 s) until it opens
//   trade accept [SECONDS] wait for an invitation (default 60 s), accept it and wait for the trade
//   trade offer STACK QTY  put QTY of backpack stack STACK (its id or item name) into the trade;
//                          trade withdraw STACK takes it back
//   trade confirm          confirm, and again after each change of the offers (a change clears
//                          both confirmations); the summary goes out by itself once both confirmed
//   trade cancel           cancel the open trade
//   trade end [SECONDS]    wait for the trade to end (default 120 s); fails unless it completed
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
    bool runTrade(const std::string& rest, int lineNumber, std::ostream& out, std::ostream& err);
    // Prints what arrives and keeps the session alive until `done` holds or `limit` passes.
    template <typename Done> bool waitUntil(Done done, std::chrono::milliseconds limit, std::ostream& out);

    BotClient& m_client;
    bool m_allowProbes = true;
    TradeTracker m_trade;
    bool m_confirmWanted = false;
    int m_confirmedAtChange = -1;
};

} // namespace qp::bot
