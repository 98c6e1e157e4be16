/*
 * Turns the outcome and role of a probe push into a ProbeResponse and the text shown with it, and
 * stores the three probe preferences as the strings "1" and "2" in the configuration store.
 * respondToProbe and probeText depend only on their arguments. The settings are passed in by the
 * caller, so reading them is up to the caller.
 */
#include "world/ProbeRules.h"

#include "platform/ConfigStore.h"

namespace qp {
namespace {

constexpr int HIGHER = 1;
constexpr int EQUAL = 2;
constexpr int LOWER = 3;
constexpr int PROBER = 1;
constexpr int TARGET = 2;

bool isOn(const ConfigStore& config, const QString& key) {
    // A missing key reads as "2", and any stored value other than "1", such as "0" or "yes",
    // counts as off.
    return config.read(ProbeSettings::SECTION, key, QStringLiteral("2")) == QStringLiteral("1");
}

QString onOff(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("2");
}

const QString NOTICE = QStringLiteral("/#红色/ 提示：/#白色/ ");
const QString EQUAL_OPENING =
    QStringLiteral("突然间……一股与你旗鼓相当的神识扫荡过来……你反探而去，立即发现了，原来是【");
const QString LOWER_OPENING = QStringLiteral("一股微弱的神识扫荡过你，你微微释放神识，便是发现了，原来是【");

} // namespace

ProbeSettings ProbeSettings::read(const ConfigStore& config) {
    ProbeSettings settings;
    settings.refuseLower = isOn(config, REFUSE_LOWER);
    settings.refuseEqual = isOn(config, REFUSE_EQUAL);
    settings.acceptAll = isOn(config, ACCEPT_ALL);
    return settings;
}

bool ProbeSettings::write(const ConfigStore& config) const {
    // All three writes run before the results are combined, so one failed write does not skip the
    // others; the result is true only when every write succeeded.
    const bool lower = config.write(SECTION, REFUSE_LOWER, onOff(refuseLower));
    const bool equal = config.write(SECTION, REFUSE_EQUAL, onOff(refuseEqual));
    const bool all = config.write(SECTION, ACCEPT_ALL, onOff(acceptAll));
    return lower && equal && all;
}

ProbeResponse respondToProbe(int outcome, int role, const ProbeSettings& settings) {
    // The prober's side depends on the outcome alone; its settings play no part.
    if (role == PROBER) {
        switch (outcome) {
        case HIGHER:
            return ProbeResponse::OpenProbeWindow;
        case EQUAL:
            return ProbeResponse::ToldEqual;
        case LOWER:
            return ProbeResponse::ToldRebuffed;
        default:
            return ProbeResponse::Nothing;
        }
    }
    if (role != TARGET) {
        return ProbeResponse::Nothing;
    }
    // A target swept by a higher sense only gets a notice, whatever its settings.
    if (outcome == HIGHER) {
        return ProbeResponse::NoticeSwept;
    }
    if (outcome != EQUAL && outcome != LOWER) {
        return ProbeResponse::Nothing;
    }
    // Accepting all wins over both refusals: with acceptAll and refuseEqual both on, an equal
    // probe is accepted.
    if (settings.acceptAll) {
        return ProbeResponse::Accept;
    }
    // Example: outcome 3 (target higher), refuseLower on, refuseEqual off, acceptAll off: refuse
    // takes refuseLower, so the result is Refuse; with refuseLower off it is Ask.
    const bool refuse = outcome == EQUAL ? settings.refuseEqual : settings.refuseLower;
    return refuse ? ProbeResponse::Refuse : ProbeResponse::Ask;
}

QString probeText(ProbeResponse response, int outcome, const QString& name) {
    // Only Accept, Refuse and Ask use the outcome: 2 picks the equal wording, and any other value
    // picks the weaker one.
    const bool equal = outcome == EQUAL;
    switch (response) {
    case ProbeResponse::ToldEqual:
        return QStringLiteral("你释放出神识，朝着【") + name +
               QStringLiteral("】扫荡而去……//怎料想，你神识与对方旗鼓相当！//与此同时，对方也发现了你的行为。//"
                              "还是静待对方反应吧！//如果对方愿意，或许会同意你的探查行为。");
    case ProbeResponse::ToldRebuffed:
        return QStringLiteral("你释放出神识，朝着【") + name +
               QStringLiteral("】扫荡而去……//怎料想对方瞬间回击，你只感觉一阵头晕目眩！//简直太莽撞了！//"
                              "静待对方反应吧，如果对方愿意，或许会同意你的探查！");
    case ProbeResponse::NoticeSwept:
        return NOTICE + QStringLiteral("你忽然被一股强横的神识扫过，顿时感到眼前发昏,却根本不知道对方是谁？"
                                       "真是太糟糕了，你最近有得罪什么强者么？");
    case ProbeResponse::Accept:
        return NOTICE + (equal ? EQUAL_OPENING : LOWER_OPENING) + name +
               (equal ? QStringLiteral("】在对你探查,你毫不在意的任由对方探查。")
                      : QStringLiteral("】在用神识探查你,你毫不在意的任由对方探查。"));
    case ProbeResponse::Refuse:
        return NOTICE + (equal ? EQUAL_OPENING : LOWER_OPENING) + name +
               (equal ? QStringLiteral("】在对你探查,你直接凝聚神识与对方碰撞而去，丝毫不落下风！")
                      : QStringLiteral("】在用神识探查你,你直接凝聚神识冲击而且，吓得对方一身冷汗！"));
    case ProbeResponse::Ask:
        return equal ? QStringLiteral(
                           "突然间……一股与你旗鼓相当的神识扫荡过来……\r\n\r\n你反探而去，立即发现了，\r\n\r\n原来是【") +
                           name + QStringLiteral("】在对你探查。\r\n\r\n你是否同意对方探查？")
                     : QStringLiteral("一股微弱的神识扫荡过你，你微微释放神识，便是发现了，\r\n\r\n原来是【") + name +
                           QStringLiteral("】在用神识探查你。\r\n\r\n你选择确定对方探查，还是取消？");
    // Nothing and OpenProbeWindow show no text and get an empty string.
    default:
        return {};
    }
}

} // namespace qp
