// qingping-bot: a headless client of the game server.
//   qingping-bot [--server HOST:PORT] register ACCOUNT PASSWORD EMAIL
//   qingping-bot [--server HOST:PORT] login ACCOUNT PASSWORD
//   qingping-bot [--server HOST:PORT] create-character ACCOUNT PASSWORD NAME [--sex S] [--race R]
//       [--points 2,2,2,1,1,1,1] [--avatar URL]   logs in, creates, prints the replies "07" and "60"
//   qingping-bot [--server HOST:PORT] gather ACCOUNT PASSWORD PLACE ITEM   gathers once, prints "56" and "16"
//   qingping-bot [--server HOST:PORT] backpack ACCOUNT PASSWORD             lists the backpack
//   qingping-bot [--server HOST:PORT] create-technique ACCOUNT PASSWORD SLOT INSIGHT NAME [DESCRIPTION]
//       creates a technique from an insight (offer, meditation, final), prints "26" and "27"
//   qingping-bot [--server HOST:PORT] techniques ACCOUNT PASSWORD           lists the techniques
//   qingping-bot [--server HOST:PORT] script [FILE]      one "CODE DATA" request per line
//   After a dropped line the bot connects again by itself (1 s doubling to 30 s between tries,
//   with jitter) and resumes its session; --no-reconnect ends it instead.
//   qingping-bot seal CLASS CODE DATA [--ticket T] [--counter N]   wire bytes as hex
//   qingping-bot unseal HEX|-                                      wire bytes back to fields
#include "bot/BotClient.h"
#include "bot/Capture.h"
#include "bot/CharacterSteps.h"
#include "bot/CultivationSteps.h"
#include "bot/ItemSteps.h"
#include "bot/ScriptRunner.h"
#include "bot/ScriptText.h"
#include "text/Gbk.h"
#include "text/Hex.h"
#include "text/Number.h"

#include <CLI/CLI.hpp>

#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>
#include <algorithm>

namespace {

bool splitEndpoint(const std::string& text, std::string& host, uint16_t& port) {
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || !qp::isDigits(text.substr(colon + 1)) ||
        qp::toInt(text.substr(colon + 1)) > 65535) {
        return false;
    }
    host = text.substr(0, colon);
    port = static_cast<uint16_t>(qp::toInt(text.substr(colon + 1)));
    return true;
}

// Names the values of the registration reply; main treats only 4 as success.
const char* registerMeaning(int64_t v) {
    switch (v) {
    case 0: return "data error";
    case 1: return "registration failed";
    case 2: return "the account exists";
    case 3: return "the e-mail address exists";
    case 4: return "registered";
    case 5: return "registration is closed";
    default: return "unknown";
    }
}

// Names the character-creation reply; createCharacter continues only on 2.
const char* createMeaning(int64_t v) {
    switch (v) {
    case 2: return "created";
    case 3: return "the name is taken";
    case 0: return "the server could not store it";
    case -1: return "refused (points, sex, race, name or link)";
    default: return "unknown";
    }
}

// Any positive value is the player id itself, so every positive value counts as a successful
// login.
const char* loginMeaning(int64_t v) {
    switch (v) {
    case 0: return "data error";
    case -1: return "no such account";
    case -2: return "wrong password";
    case -3: return "logins are closed";
    case -4: return "the account is banned";
    case -5: return "the account is online elsewhere";
    default: return v > 0 ? "logged in, player id" : "unknown";
    }
}

// Sends the account and password as GBK. It returns false, after printing the reason, both when no
// reply came and when the reply is zero or negative.
bool logInFor(qp::bot::BotClient& client, const std::string& account, const std::string& password) {
    const auto id = client.logIn(qp::utf8ToGbk(account), qp::utf8ToGbk(password));
    if (!id || *id <= 0) {
        std::cerr << "login: " << (id ? loginMeaning(*id) : "no reply") << "\n";
        return false;
    }
    return true;
}

// Logs in and gathers the resource of `item` at `place` once (waiting out its ticks).
int gather(qp::bot::BotClient& client, const std::string& account, const std::string& password,
           const std::string& place, const std::string& item) {
    // These commands exit with 1 when the server gave no reply to a step, and with 2 when it
    // refused or the login failed.
    if (!logInFor(client, account, password)) {
        return 2;
    }
    const auto gathering = qp::bot::itemSteps::gather(client, place, item);
    if (!gathering) {
        std::cerr << "no resource " << item << " at " << place << " (or no reply)\n";
        return 2;
    }
    std::cout << "56 " << gathering->savingMs << "\n16 " << qp::bot::scriptText::render(gathering->result) << "\n";
    // A result that is empty or starts with '-' counts as a failed gathering and exits with 2,
    // after the result has been printed.
    return gathering->result.empty() || gathering->result.front() == '-' ? 2 : 0;
}

// Logs in and prints the backpack: one line per stack (stack id, name, quantity, type code,
// item id), then the used and total stacks.
int listBackpack(qp::bot::BotClient& client, const std::string& account, const std::string& password) {
    if (!logInFor(client, account, password)) {
        return 2;
    }
    const auto pack = qp::bot::itemSteps::backpack(client);
    // A missing backpack reply exits with 1, unlike the login refusal above, which exits with 2.
    if (!pack) {
        std::cerr << "no backpack reply\n";
        return 1;
    }
    for (const auto& s : pack->stacks) {
        std::cout << qp::bot::scriptText::render(s.id) << " " << qp::bot::scriptText::render(s.name) << " x"
                  << qp::bot::scriptText::render(s.quantity) << " type " << qp::bot::scriptText::render(s.type)
                  << " item " << qp::bot::scriptText::render(s.item) << "\n";
    }
    // The first number counts the stacks received; the capacity is printed as the server sent it.
    std::cout << pack->stacks.size() << "/" << qp::bot::scriptText::render(pack->capacity) << "\n";
    return 0;
}

// Logs in and creates a technique from an insight, printing the offer and the result.
int createTechnique(qp::bot::BotClient& client, const std::string& account, const std::string& password, int64_t slot,
                    const std::string& insight, const std::string& name, const std::string& description) {
    if (!logInFor(client, account, password)) {
        return 2;
    }
    // The name and description are converted to GBK and the description defaults to the name. The
    // insight item id is passed on as given.
    const auto creation = qp::bot::cultivationSteps::createTechnique(
        client, slot, insight, qp::utf8ToGbk(name), qp::utf8ToGbk(description.empty() ? name : description));
    if (!creation) {
        std::cerr << "no reply to 26 or 27\n";
        return 1;
    }
    std::cout << "26 " << qp::bot::scriptText::render(creation->offer) << "\n";
    // A missing result leaves it empty; then only the offer is printed and the exit code is 2.
    if (!creation->result.empty()) {
        std::cout << "27 " << qp::bot::scriptText::render(creation->result) << "\n";
    }
    // Only a result of exactly "1" counts as a created technique.
    return creation->result == "1" ? 0 : 2;
}

// Logs in and prints the techniques: slot, name and icon link, one a line.
int listTechniques(qp::bot::BotClient& client, const std::string& account, const std::string& password) {
    if (!logInFor(client, account, password)) {
        return 2;
    }
    const auto list = qp::bot::cultivationSteps::techniques(client);
    if (!list) {
        std::cerr << "no reply to 28\n";
        return 1;
    }
    for (const auto& t : *list) {
        std::cout << qp::bot::scriptText::render(t.slot) << " " << qp::bot::scriptText::render(t.name) << " "
                  << qp::bot::scriptText::render(t.icon) << "\n";
    }
    return 0;
}

// Logs in, creates the character (unless the account has one) and prints the attribute and
// personal-information replies.
int createCharacter(qp::bot::BotClient& client, const std::string& account, const std::string& password,
                    qp::bot::characterSteps::NewCharacter character, const std::vector<int64_t>& points) {
    const auto id = client.logIn(qp::utf8ToGbk(account), qp::utf8ToGbk(password));
    if (!id || *id <= 0) {
        std::cerr << "login: " << (id ? loginMeaning(*id) : "no reply") << "\n";
        return 2;
    }
    // The points are used only when all seven were given; otherwise character.points stays unset
    // and the default allocation applies.
    if (points.size() == 7) {
        character.points.emplace();
        std::copy(points.begin(), points.end(), character.points->begin());
    }
    // A reply of exactly "1" to "04" is taken to mean the account already has a character, so
    // creation is skipped. Any other reply, or no reply, leads to creating one.
    const auto entered = client.request("04", client.playerIdText());
    if (entered != qp::ByteSet("1")) {
        const auto created = qp::bot::characterSteps::create(client, character);
        if (!created) {
            std::cerr << "no reply to 06\n";
            return 1;
        }
        std::cout << "06 " << *created << " " << createMeaning(*created) << "\n";
        // Any creation value other than 2, "created", ends the command with 2 after the value and
        // its meaning are printed.
        if (*created != 2) {
            return 2;
        }
    }
    // "07" and "60" are requested in this order with the player id. The first missing reply ends
    // the command with 1.
    for (const char* code : {"07", "60"}) {
        const auto reply = client.request(code, client.playerIdText());
        if (!reply) {
            std::cerr << "no reply to " << code << "\n";
            return 1;
        }
        std::cout << code << " " << qp::bot::scriptText::render(*reply) << "\n";
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"qingping-bot: a headless client of the 青萍问道录 game server"};
    // Exactly one subcommand must be given; the options before it, such as --server and
    // --timeout-ms, apply to all of them.
    app.require_subcommand(1);
    std::string endpoint = "127.0.0.1:18920";
    long timeoutMs = 30000;
    app.add_option("--server", endpoint, "HOST:PORT of the game server")->capture_default_str();
    app.add_option("--timeout-ms", timeoutMs, "how long to wait for each reply")->capture_default_str();
    bool noReconnect = false;
    app.add_flag("--no-reconnect", noReconnect, "end when the line to the server drops instead of connecting again");

    // account, password and the other variables are shared by several subcommands, since only one
    // subcommand is parsed per run. scriptFile defaults to "-", meaning standard input.
    std::string account, password, email, scriptFile = "-";
    auto* reg = app.add_subcommand("register", "register an account");
    reg->add_option("account", account)->required();
    reg->add_option("password", password)->required();
    reg->add_option("email", email)->required();
    auto* login = app.add_subcommand("login", "log in and print the player id");
    login->add_option("account", account)->required();
    login->add_option("password", password)->required();
    qp::bot::characterSteps::NewCharacter character;
    std::vector<int64_t> points;
    auto* create = app.add_subcommand("create-character", "log in, create a character, print \"07\" and \"60\"");
    create->add_option("account", account)->required();
    create->add_option("password", password)->required();
    create->add_option("name", character.name, "the character's name")->required();
    create->add_option("--sex", character.sex)->capture_default_str();
    create->add_option("--race", character.race)->capture_default_str();
    // The points are given as one comma-separated list, for example --points 2,2,2,1,1,1,1, and
    // exactly seven are expected.
    create->add_option("--points", points, "seven allocated points (default: the pool spread evenly)")
        ->delimiter(',')
        ->expected(7);
    create->add_option("--avatar", character.avatarLink, "avatar link (default: the server's picture)");
    std::string place, item;
    auto* gatherCommand = app.add_subcommand("gather", "log in, gather ITEM at PLACE once, print \"56\" and \"16\"");
    gatherCommand->add_option("account", account)->required();
    gatherCommand->add_option("password", password)->required();
    gatherCommand->add_option("place", place, "the key of the character's place")->required();
    gatherCommand->add_option("item", item, "the item id of the resource")->required();
    auto* backpackCommand = app.add_subcommand("backpack", "log in and list the backpack");
    backpackCommand->add_option("account", account)->required();
    backpackCommand->add_option("password", password)->required();
    int64_t slot = 0;
    std::string techniqueName, description;
    auto* techniqueCommand =
        app.add_subcommand("create-technique", "log in, create a technique from INSIGHT in SLOT, print \"26\" and \"27\"");
    techniqueCommand->add_option("account", account)->required();
    techniqueCommand->add_option("password", password)->required();
    techniqueCommand->add_option("slot", slot, "the technique slot, 1 to 10")->required();
    // The insight reuses the variable `item` that the gather subcommand fills, and is passed to
    // createTechnique in its place.
    techniqueCommand->add_option("insight", item, "the item id of a 功悟 in the backpack")->required();
    techniqueCommand->add_option("name", techniqueName)->required();
    techniqueCommand->add_option("description", description, "default: the name");
    auto* techniquesCommand = app.add_subcommand("techniques", "log in and list the techniques");
    techniquesCommand->add_option("account", account)->required();
    techniquesCommand->add_option("password", password)->required();
    auto* script = app.add_subcommand("script", "send one request per line: CODE DATA ({img}, {id} expand)");
    script->add_option("file", scriptFile, "script file, - for standard input")->capture_default_str();

    // These defaults feed the seal subcommand's trailer and frame when --number and --counter are
    // not given.
    std::string cls, code, data, ticket, number = "0011";
    int64_t counter = 1;
    bool bodyOnly = false, hexData = false;
    auto* seal = app.add_subcommand("seal", "print the wire bytes (hex) of a message");
    seal->add_option("class", cls, "DF0001, DF0002 or DF0003")->required();
    seal->add_option("code", code, "two-digit code")->required();
    seal->add_option("data", data, "data text ({img} expands)");
    seal->add_option("--ticket", ticket, "ticket for the trailer");
    seal->add_option("--counter", counter, "request counter for the trailer")->capture_default_str();
    seal->add_option("--number", number, "four-digit message number of the frame")->capture_default_str();
    seal->add_flag("--body-only", bodyOnly, "print only the sealed packet, without framing");
    seal->add_flag("--hex-data", hexData, "the data is given as hex bytes");
    std::string hex;
    auto* unseal = app.add_subcommand("unseal", "decode wire bytes (hex; frames or a sealed packet)");
    unseal->add_option("hex", hex, "hex bytes, - for standard input")->required();
    CLI11_PARSE(app, argc, argv);

    // seal and unseal work on bytes alone and return before any connection is opened, so they need
    // no server.
    if (seal->parsed()) {
        qp::bot::capture::SealInput input;
        input.cls = cls;
        input.code = code;
        if (hexData) {
            const auto bytes = qp::fromHex(data);
            if (!bytes) {
                std::cerr << "seal: the data is not hex\n";
                return 1;
            }
            input.data = *bytes;
        } else {
            // With an empty player id, {id} expands to nothing here; only {img} has an effect.
            input.data = qp::bot::scriptText::expand(data, "");
        }
        input.ticket = ticket;
        input.counter = counter;
        input.number = number;
        input.framed = !bodyOnly;
        // The lengths are checked after the data has been converted. A bad class, code or number
        // still ends with 1 before anything is sealed.
        if (cls.size() != 6 || code.size() != 2 || number.size() != 4 || !qp::isDigits(number)) {
            std::cerr << "seal: class has 6 characters, code 2, message number 4 digits\n";
            return 1;
        }
        std::cout << qp::toHex(qp::bot::capture::seal(input)) << "\n";
        return 0;
    }
    if (unseal->parsed()) {
        if (hex == "-") {
            hex.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        }
        std::string compact;
        // Whitespace is stripped first, so spaced or multi-line hex dumps decode like a compact
        // string.
        for (char c : hex) {
            if (!std::isspace(static_cast<unsigned char>(c))) {
                compact += c;
            }
        }
        const auto bytes = qp::fromHex(compact);
        if (!bytes) {
            std::cerr << "unseal: not hex\n";
            return 1;
        }
        const std::string description = qp::bot::capture::describe(*bytes);
        std::cout << description;
        // The exit status is taken from the description text: any "error:" in it makes the command
        // fail with 1.
        return description.find("error:") == std::string::npos ? 0 : 1;
    }

    std::string host;
    uint16_t port = 0;
    // The endpoint is parsed only for the commands that talk to the server.
    if (!splitEndpoint(endpoint, host, port)) {
        std::cerr << "--server takes HOST:PORT\n";
        return 1;
    }
    // timeoutMs bounds the wait for each reply, not the whole run.
    qp::bot::BotClient client{std::chrono::milliseconds(timeoutMs)};
    std::string error;
    if (!client.connect(host, port, error)) {
        std::cerr << error << "\n";
        return 1;
    }
    // An empty ticket from openSession is treated as a failed start; nothing is sent after it.
    if (client.openSession().empty()) {
        std::cerr << "the server gave no ticket\n";
        return 1;
    }
    // Reconnecting is switched on only after the first connection and session have succeeded, so a
    // server that cannot be reached at start still ends the run with 1.
    if (!noReconnect) {
        client.reconnectOnDrop(qp::Backoff(), [](const std::string& notice) { std::cerr << notice << std::endl; });
    }
    if (reg->parsed()) {
        // Each text argument is converted from UTF-8 to GBK before it is sent; exit 0 requires the
        // value 4, "registered".
        const auto value = client.registerAccount(qp::utf8ToGbk(account), qp::utf8ToGbk(password), qp::utf8ToGbk(email));
        if (!value) {
            std::cerr << "no reply\n";
            return 1;
        }
        std::cout << *value << " " << registerMeaning(*value) << "\n";
        return *value == 4 ? 0 : 2;
    }
    if (login->parsed()) {
        const auto value = client.logIn(qp::utf8ToGbk(account), qp::utf8ToGbk(password));
        if (!value) {
            std::cerr << "no reply\n";
            return 1;
        }
        std::cout << *value << " " << loginMeaning(*value) << "\n";
        // A positive value, the player id, exits with 0; any refusal exits with 2.
        return *value > 0 ? 0 : 2;
    }
    if (create->parsed()) {
        return createCharacter(client, account, password, character, points);
    }
    if (gatherCommand->parsed()) {
        return gather(client, account, password, place, item);
    }
    if (backpackCommand->parsed()) {
        return listBackpack(client, account, password);
    }
    if (techniqueCommand->parsed()) {
        return createTechnique(client, account, password, slot, item, techniqueName, description);
    }
    if (techniquesCommand->parsed()) {
        return listTechniques(client, account, password);
    }
    // Every other subcommand has returned above, so only script reaches this point.
    qp::bot::ScriptRunner runner(client);
    int failures;
    if (scriptFile == "-") {
        failures = runner.run(std::cin, std::cout, std::cerr);
    } else {
        std::ifstream file(scriptFile);
        // A file that cannot be opened ends with 1 before any line runs.
        if (!file) {
            std::cerr << "cannot read " << scriptFile << "\n";
            return 1;
        }
        failures = runner.run(file, std::cout, std::cerr);
    }
    // An order from the server to leave is only reported; the exit code still depends on the
    // failed lines alone.
    if (client.order() != 0) {
        std::cerr << "the server ordered the bot to leave (" << client.order() << ")\n";
    }
    // Exits with 2 when any script line got no reply or could not be read.
    return failures == 0 ? 0 : 2;
}
