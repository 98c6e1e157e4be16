/*
 * Runs a text script against one BotClient, line by line. Lines starting with a letter are verbs,
 * and other lines are a two-digit code with data, sent as a request whose reply is printed. After
 * each step printOthers drains unasked messages, prints them, answers probe pushes and feeds
 * pushes to m_trade. The trade verbs then wait on m_trade's state. run returns the count of failed
 * lines and stops once the client is gone.
 */
#include "bot/ScriptRunner.h"

#include "bot/CultivationSteps.h"
#include "bot/ItemSteps.h"
#include "bot/ScriptText.h"
#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "text/Number.h"
#include "text/Split.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>

namespace qp::bot {
namespace {

// Why a private place refused to be entered ("10" answers -2, -3 or -4), or null.
const char* privatePlaceRefusal(ByteView reply) {
    // Each of the three refusal codes has its own text; any other reply gives null.
    if (reply == "-2") {
        return "该区域为私人区域，主人已设置禁止外人进入！";
    }
    if (reply == "-3") {
        return "该区域为私人区域，主人已设置禁止外来势力进入！";
    }
    if (reply == "-4") {
        return "该区域为私人区域，主人已设置禁止非至亲进入！";
    }
    return nullptr;
}

} // namespace

int ScriptRunner::run(std::istream& in, std::ostream& out, std::ostream& err) {
    int failures = 0;
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        // A trailing carriage return is dropped, so scripts with CRLF line endings read the same.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (std::isalpha(static_cast<unsigned char>(line.front()))) {
            if (!runVerb(line, lineNumber, out, err)) {
                ++failures;
            }
            if (m_client.gone()) {
                break;
            }
            continue;
        }
        // Data is everything after the third character: "05 1" gives code "05" and data "1", and
        // "05" alone gives empty data. "051" yields a three-character code and is rejected.
        const std::string code = line.substr(0, line.find(' '));
        const std::string data = line.size() > 3 ? line.substr(3) : std::string();
        if (code.size() != 2 || !isDigits(code)) {
            err << "line " << lineNumber << ": a line starts with a two-digit code\n";
            ++failures;
            continue;
        }
        // The data is expanded with the current player id before sending.
        const auto reply = m_client.request(code, scriptText::expand(data, m_client.playerIdText()));
        // Pushes are printed before the reply is checked, so they show even when the request
        // failed.
        printOthers(out);
        if (!reply) {
            err << "line " << lineNumber << ": no reply to " << code << "\n";
            ++failures;
            if (m_client.gone()) {
                break;
            }
            continue;
        }
        out << code << " " << scriptText::render(*reply) << std::endl;
    }
    return failures;
}

void ScriptRunner::printOthers(std::ostream& out) {
    // The trade tracker is given the current player id before each batch of pushes.
    m_trade.setSelf(m_client.playerIdText());
    for (const auto& other : m_client.takeOthers()) {
        // Messages of class "DF0002" print as "push"; other classes print their class name.
        out << (other.cls == "DF0002" ? "push " : other.cls + " ") << scriptText::render(other.code) << " "
            << scriptText::render(other.data) << "\n";
        if (other.cls == "DF0002" && other.code == "12") {
            answerProbe(other.data, out);
        }
        if (other.cls == "DF0002") {
            m_trade.take(other.code, other.data);
        }
    }
    // Once the trade closes, the wish to confirm is dropped. While it stays open, "10" is sent
    // again when our confirmation no longer stands and the change count has moved since the last
    // send. It is sent at most once per change count.
    if (!m_trade.open()) {
        m_confirmWanted = false;
    } else if (m_confirmWanted && !m_trade.selfConfirmed() && m_confirmedAtChange != m_trade.changes()) {
        m_confirmedAtChange = m_trade.changes();
        m_client.sendMessage("10", m_client.playerIdText() + "|" + m_trade.peer() + "|");
        out << "10 confirmed again after a change\n";
    }
    // The summary goes out as "11" once the tracker reports it due.
    if (m_trade.summaryDue()) {
        // As the client does once both sides have confirmed.
        const ByteSet summary = m_trade.takeSummary();
        m_client.sendMessage("11", summary);
        out << "11 sent " << scriptText::render(summary) << "\n";
    }
    out.flush();
}

// Drains and prints pushes, waiting up to 200 ms per turn for one and sending keep-alive "08" each
// turn. It stops once done holds, the limit passes or the client is gone. The result is done's
// value checked once more at the end.
template <typename Done> bool ScriptRunner::waitUntil(Done done, std::chrono::milliseconds limit, std::ostream& out) {
    const auto end = std::chrono::steady_clock::now() + limit;
    printOthers(out);
    while (!done() && std::chrono::steady_clock::now() < end && !m_client.gone()) {
        m_client.awaitPush("--", std::chrono::milliseconds(200));
        printOthers(out);
        if (m_client.request("08", m_client.playerIdText())) {
            printOthers(out);
        }
    }
    return done();
}

bool ScriptRunner::runTrade(const std::string& rest, int lineNumber, std::ostream& out, std::ostream& err) {
    const auto blank = rest.find(' ');
    const std::string action = rest.substr(0, blank);
    const std::string argument = blank == std::string::npos ? std::string() : rest.substr(blank + 1);
    const ByteSet id = m_client.playerIdText();
    const auto fail = [&](const std::string& why) {
        err << "line " << lineNumber << ": trade " << action << ": " << why << "\n";
        return false;
    };
    // An argument of up to five digits gives that many seconds, anything else the fallback:
    // "accept 30" waits 30 s and a bare "accept" 60 s.
    const auto seconds = [&](int64_t fallback) {
        return std::chrono::milliseconds(1000 *
                                         (isDigits(argument) && argument.size() <= 5 ? toInt64(argument) : fallback));
    };
    // Pushes are taken in first, so the trade state is current before the action runs.
    printOthers(out);
    if (action == "invite") {
        ByteSet target = scriptText::expand(argument, id);
        // A digit string is taken as a player id; anything else is looked up as a name.
        if (!isDigits(target)) {
            // A name: look it up among the characters at this place, as the nearby list shows them.
            const auto place = m_client.request("09", id);
            const auto nearby = place ? m_client.request("46", id + "|" + *place + "|") : std::nullopt;
            ByteSet found;
            // The nearby list holds entries split by the yuan separator, with id in field 0 and
            // name in field 1; if several match, the last one wins.
            for (const ByteSet& person : splitBytes(nearby.value_or(""), separators::YUAN_SEPARATOR)) {
                const auto fields = splitBytes(person, separators::FIELD_SEPARATOR);
                if (fields.size() >= 2 && fields[1] == target) {
                    found = fields[0];
                }
            }
            if (found.empty()) {
                return fail("nobody of that name is here");
            }
            target = found;
        }
        if (!m_client.sendMessage("03", id + "|" + target + "|")) {
            return fail("the connection is gone");
        }
        const auto answer = m_client.awaitPush("03", std::chrono::seconds(10));
        out << "push 03 " << scriptText::render(answer.value_or("(none)")) << std::endl;
        // Only an answer of exactly "1" counts as acceptance; no answer within 10 s fails as well.
        if (answer != ByteSet("1")) {
            return fail("the invitation was refused");
        }
        // As the other side answers: the trade opens, or nothing does.
        return waitUntil([this] { return m_trade.open(); }, std::chrono::seconds(120), out) ||
               fail("the trade did not open");
    }
    if (action == "accept") {
        if (!waitUntil([this] { return !m_trade.inviter().empty(); }, seconds(60), out)) {
            return fail("no invitation came");
        }
        const ByteSet inviter = m_trade.inviter();
        // The invitation is forgotten once taken, so a later accept waits for a new one.
        m_trade.forgetInvitation();
        m_client.sendMessage("05", inviter + "|" + id + "|1|");
        return waitUntil([this] { return m_trade.open(); }, std::chrono::seconds(10), out) ||
               fail("the trade did not open");
    }
    if (action == "end") {
        if (!waitUntil([this] { return !m_trade.ended().empty(); }, seconds(120), out)) {
            return fail("the trade did not end");
        }
        // Only an ending of "-2" counts as success; any other ending value is reported as
        // cancelled.
        return m_trade.ended() == "-2" || fail("the trade was cancelled");
    }
    // Every other action needs an open trade.
    if (!m_trade.open()) {
        return fail("no trade is open");
    }
    const ByteSet peer = m_trade.peer();
    const auto words = splitBytes(argument, " ");
    bool sent = false;
    if (action == "offer" && words.size() == 2) {
        ByteSet stack = words[0];
        // "offer 3 10" offers 10 from stack 3; "offer NAME 10" first finds the stack of that name
        // in the backpack.
        if (!isDigits(stack)) {
            // An item name: the stack of that kind in the backpack.
            const ByteSet name = scriptText::expand(argument.substr(0, argument.find(' ')), id);
            const auto backpack = itemSteps::backpack(m_client);
            for (const auto& held : backpack ? backpack->stacks : std::vector<itemSteps::Stack>{}) {
                if (held.name == name) {
                    stack = held.id;
                }
            }
            if (!isDigits(stack)) {
                return fail("no such stack in the backpack");
            }
        }
        sent = m_client.sendMessage("08", stack + "|" + words[1] + "|" + id + "|" + peer + "|");
    } else if (action == "withdraw" && words.size() == 1) {
        // The stack goes through toInt64 and decimal, so it is sent in that canonical number form.
        sent = m_client.sendMessage("09", decimal(toInt64(words[0])) + "|" + id + "|" + peer + "|");
    } else if (action == "confirm") {
        m_confirmWanted = true;
        // The change count at confirmation is recorded, so printOthers re-confirms only after a
        // later change.
        m_confirmedAtChange = m_trade.changes();
        sent = m_client.sendMessage("10", id + "|" + peer + "|");
    } else if (action == "cancel") {
        sent = m_client.sendMessage("07", m_trade.keyA() + "|" + m_trade.keyB() + "|");
    } else {
        return fail("trade invite, accept, offer STACK QTY, withdraw STACK, confirm, cancel or end");
    }
    return sent || fail("the connection is gone");
}

// Push "12" to the probed side (role 2) of an equal or weaker prober asks for an answer.
void ScriptRunner::answerProbe(ByteView push, std::ostream& out) {
    FieldList fields(separators::FIELD_SEPARATOR);
    // Answers only a push of four fields whose field 4 is "2" and whose field 1 is "2" or "3";
    // field 3 is the one the answer goes to.
    if (fields.parse(push) != 4 || fields.bytes(4) != "2" || (fields.bytes(1) != "2" && fields.bytes(1) != "3")) {
        return;
    }
    // The answer is "1" when probes are allowed and "2" otherwise, as set by the "probes" verb.
    const ByteSet answer = m_allowProbes ? "1" : "2";
    m_client.sendMessage("13", m_client.playerIdText() + "|" + fields.bytes(3) + "|" + answer + "|");
    out << "13 answered " << answer << " to " << scriptText::render(fields.bytes(3)) << "\n";
}

bool ScriptRunner::runVerb(const std::string& line, int lineNumber, std::ostream& out, std::ostream& err) {
    const auto blank = line.find(' ');
    const std::string verb = line.substr(0, blank);
    const std::string rest = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    const ByteSet id = m_client.playerIdText();
    // The rest of the line is expanded once, and every verb that needs it uses this text.
    const ByteSet text = scriptText::expand(rest, id);
    if (verb == "go") {
        const auto reply = m_client.request("10", text + "|&|" + id);
        printOthers(out);
        if (!reply) {
            err << "line " << lineNumber << ": no reply to 10\n";
            return false;
        }
        out << "10 " << scriptText::render(*reply) << std::endl;
        if (const char* why = privatePlaceRefusal(*reply)) {
            // A building kept the bot out; the client shows the same words.
            out << "refused: " << why << std::endl;
        }
        // "46" is only asked when the reply contains the field separator.
        if (reply->find(separators::FIELD_SEPARATOR) != ByteSet::npos) {
            // As the client does after each place it shows: who is here.
            if (const auto nearby = m_client.request("46", id + "|" + text + "|")) {
                out << "46 " << scriptText::render(*nearby) << std::endl;
            }
        }
        return true;
    }
    if (verb == "say" || verb == "shout") {
        // The place field is the server's business; the channel "1" is the nearby one.
        const ByteSet channel = verb == "say" ? "1" : "";
        const bool sent = m_client.sendMessage("02", id + "|&|" + text + "|&||&|" + channel + "|&|");
        // The comma expression prints the error and then yields false.
        return sent || (err << "line " << lineNumber << ": the connection is gone\n", false);
    }
    if (verb == "probe") {
        // A failed send fails the line without printing a message.
        return m_client.sendMessage("12", id + "|" + text + "|");
    }
    if (verb == "probes") {
        if (rest != "allow" && rest != "refuse") {
            err << "line " << lineNumber << ": probes allow or probes refuse\n";
            return false;
        }
        m_allowProbes = rest == "allow";
        return true;
    }
    // "send 07 x" sends "07" with "x" expanded; the two code characters are not checked to be
    // digits.
    if (verb == "send" && rest.size() >= 2) {
        return m_client.sendMessage(rest.substr(0, 2), scriptText::expand(rest.size() > 3 ? rest.substr(3) : "", id));
    }
    if (verb == "trade") {
        return runTrade(rest, lineNumber, out, err);
    }
    if (verb == "wait") {
        // "wait SECONDS", or "wait MSms" for a timed action's pause (a gathering's ticks). Prints
        // what arrives, answers probes and keeps the session alive as the client does.
        const bool millis = rest.size() > 2 && rest.ends_with("ms");
        const std::string figure = millis ? rest.substr(0, rest.size() - 2) : rest;
        if (!isDigits(figure) || figure.size() > 7) {
            err << "line " << lineNumber << ": wait takes seconds, or milliseconds as MSms (at most 7 digits)\n";
            return false;
        }
        const auto span = millis ? std::chrono::milliseconds(toInt64(figure))
                                 : std::chrono::milliseconds(std::chrono::seconds(toInt64(figure)));
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end && !m_client.gone()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            // Each turn waits for a push no longer than the time left, at least 1 ms and at most
            // 500 ms, and each turn also sends keep-alive "08".
            m_client.awaitPush("--", std::clamp(left, std::chrono::milliseconds(1), std::chrono::milliseconds(500)));
            printOthers(out);
            if (m_client.request("08", id)) {
                printOthers(out);
            }
        }
        // A wait succeeds even when the client goes away during it.
        return true;
    }
    if (verb == "technique" || verb == "techniques") {
        return runTechniqueVerb(verb, rest, lineNumber, out, err);
    }
    err << "line " << lineNumber
        << ": unknown line (CODE DATA, go, say, shout, probe, probes, send, trade, wait, technique or techniques)\n";
    return false;
}

// "technique SLOT INSIGHT NAME [DESCRIPTION]": creates a technique from an insight, meditating
// as long as the offer says ("26", the wait, "27"); "techniques": the list ("28").
bool ScriptRunner::runTechniqueVerb(const std::string& verb, const std::string& rest, int lineNumber, std::ostream& out,
                                    std::ostream& err) {
    if (verb == "techniques") {
        // The raw reply is printed as it came, without being split into entries.
        const auto reply = m_client.request("28", m_client.playerIdText());
        printOthers(out);
        if (!reply) {
            err << "line " << lineNumber << ": no reply to 28\n";
            return false;
        }
        out << "28 " << scriptText::render(*reply) << std::endl;
        return true;
    }
    std::istringstream words(rest);
    std::string slot, insight, name, description;
    // "technique 1 42 Fire" gives slot 1, insight 42 and name "Fire"; anything after the name
    // becomes the description.
    words >> slot >> insight >> name;
    std::getline(words >> std::ws, description);
    // The slot has at most two digits and the insight at most nine, and a name is required.
    if (!isDigits(slot) || slot.size() > 2 || !isDigits(insight) || insight.size() > 9 || name.empty()) {
        err << "line " << lineNumber << ": technique SLOT INSIGHT NAME [DESCRIPTION]\n";
        return false;
    }
    const ByteSet id = m_client.playerIdText();
    const auto creation =
        cultivationSteps::createTechnique(m_client, toInt64(slot), insight, scriptText::expand(name, id),
                                          scriptText::expand(description.empty() ? name : description, id));
    printOthers(out);
    if (!creation) {
        err << "line " << lineNumber << ": no reply to 26 or 27\n";
        return false;
    }
    out << "26 " << scriptText::render(creation->offer) << std::endl;
    // "27" is printed only when it was sent, that is, when the offer was a success.
    if (!creation->result.empty()) {
        out << "27 " << scriptText::render(creation->result) << std::endl;
    }
    return true;
}

} // namespace qp::bot
