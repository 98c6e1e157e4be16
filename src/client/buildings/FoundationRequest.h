#pragma once

#include "text/ByteSet.h"

#include <QString>
#include <initializer_list>
#include <vector>

namespace qp {

// One row of a foundation's materials: the material and how many the server holds.
struct FoundationMaterial {
    QString materialId;
    QString quantity;
};

// Everything "创 建" sends, as the form shows it.
struct FoundationDraft {
    QString name;
    QString outsideLink;
    QString insideLink;
    std::vector<FoundationMaterial> materials;
    QString story;
    QString restriction; // the entry shown, e.g. "3、仅允许同势力"
    ByteSet place;
    ByteSet token;
};

// The request that turns a foundation into a building, and the rules for its texts.
class FoundationRequest {
public:
    FoundationRequest() = delete;

    static constexpr int STORY_LIMIT = 1000;
    static constexpr int MINIMUM_MATERIALS = 5;

    // The story's length as the counter shows it: its GBK bytes halved, so an ideograph counts
    // one and an ASCII character half. Line breaks count as the "\r\n" they are sent as.
    static int storyLength(const QString& story);
    // The story as it travels: line breaks as "\r\n".
    static QString wireStory(const QString& story);

    // The materials field: "材料ID|数量|/" for each row, in order.
    static ByteSet materialsField(const std::vector<FoundationMaterial>& materials);

    // The ten fields of "21", each followed by "|&|": name, "无限制", "4", outside link, inside
    // link, materials, story, the restriction's leading number, place, token.
    static ByteSet build(const FoundationDraft& draft);

    // Why the draft cannot travel: a text that holds the field separator (it would shift every
    // field behind it), characters GBK cannot carry, or a story over the limit. Empty when it
    // can.
    static QString refusal(const FoundationDraft& draft);

    // What keeps typed texts from travelling, for every form that sends them: the field
    // separator in one of them, or characters GBK cannot carry.
    enum class TextFault { None, Separator, NotGbk };
    static TextFault textFault(std::initializer_list<const QString*> texts);
};

} // namespace qp
