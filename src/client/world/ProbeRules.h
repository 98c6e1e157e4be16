#pragma once

#include <QString>

namespace qp {

class ConfigStore;

// The three probe preferences of section "ShenShi" in configure.dof: "1" on, anything else
// (a missing key too) off.
struct ProbeSettings {
    static inline const QString SECTION = QStringLiteral("ShenShi");
    static inline const QString REFUSE_LOWER = QStringLiteral("JuJueDiShenShiTanCha");
    static inline const QString REFUSE_EQUAL = QStringLiteral("JuJueXiangDangShenShiTanCha");
    static inline const QString ACCEPT_ALL = QStringLiteral("JieShouSuoYouShenShiTanCha");

    bool refuseLower = false;
    bool refuseEqual = false;
    bool acceptAll = false;

    static ProbeSettings read(const ConfigStore& config);
    // "1" for on, "2" for off, in the order lower, equal, all.
    bool write(const ConfigStore& config) const;
};

// What a client does with push "12". Outcome 1: the prober's sense is higher, 2 equal, 3 the
// target's higher; role 1: this client probed, 2: this client is probed.
enum class ProbeResponse {
    Nothing,
    OpenProbeWindow, // the prober sees the record at once
    ToldEqual,       // the prober learns the target noticed (a prompt)
    ToldRebuffed,    // the prober learns the target struck back (a prompt)
    NoticeSwept,     // the target only feels a mighty sense (a chat notice)
    Accept,          // answer "1" without asking, then a chat notice
    Refuse,          // answer "2" without asking, then a chat notice
    Ask,             // the consent dialog asks the player
};

// Accepting everything is consulted before the refusals; an equal prober is refused only by the
// "equal" setting, a weaker one only by the "lower" setting.
ProbeResponse respondToProbe(int outcome, int role, const ProbeSettings& settings);

// The text that goes with a response: the prompt, the chat notice (marked up) or the question;
// empty for the responses that show nothing.
QString probeText(ProbeResponse response, int outcome, const QString& name);

} // namespace qp
