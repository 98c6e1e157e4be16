/*
 * Builds the "70" and "71" request payloads as GBK fields joined by the field separator. It
 * refuses a draft locally with the foundation request's rules before anything is sent. It also
 * reads the server's "70" answer, which is either the new annex key or a negative refusal code.
 */
#include "buildings/AnnexRequest.h"

#include "buildings/FoundationRequest.h"
#include "platform/Gbk.h"
#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "text/Number.h"

namespace qp {

ByteSet AnnexRequest::create(const AnnexDraft& draft) {
    FieldList fields(separators::FIELD_SEPARATOR);
    fields.add(draft.token);
    fields.add(draft.place);
    fields.add(static_cast<int64_t>(draft.kind));
    fields.add(toGbk(draft.name));
    fields.add(toGbk(FoundationRequest::wireStory(draft.story)));
    // An empty outside link is sent as "0". The inside link is sent as it stands, even when empty.
    fields.add(toGbk(draft.outsideLink.isEmpty() ? QStringLiteral("0") : draft.outsideLink));
    fields.add(toGbk(draft.insideLink));
    return fields.build();
}

ByteSet AnnexRequest::withdraw(const ByteSet& token, const QString& materialId, const QString& quantity) {
    FieldList fields(separators::FIELD_SEPARATOR);
    fields.add(token);
    fields.add(toGbk(materialId));
    fields.add(toGbk(quantity));
    return fields.build();
}

QString AnnexRequest::refusal(const AnnexDraft& draft, int materials) {
    // Checks run in a fixed order: name, material count, separator or non-GBK text, then story
    // length. Only the first failure is reported, and ExpansionForm checks the name again to
    // decide where focus goes.
    if (draft.name.trimmed().isEmpty()) {
        return QStringLiteral("请先在“附属名称”里为附属取个名字！");
    }
    if (materials < FoundationRequest::MINIMUM_MATERIALS) {
        return QStringLiteral("材料数不够哦！最低必须加入5个建材才可以进行扩建！");
    }
    // The name, both links and the story are checked together, so one message covers whichever
    // field is at fault.
    switch (FoundationRequest::textFault({&draft.name, &draft.outsideLink, &draft.insideLink, &draft.story})) {
    case FoundationRequest::TextFault::Separator:
        return QStringLiteral("附属名称、形象图链和背景描述中不能含有“|&|”！");
    case FoundationRequest::TextFault::NotGbk:
        return QStringLiteral("附属名称、形象图链和背景描述中含有无法显示的字符，请删去后再试！");
    case FoundationRequest::TextFault::None:
        break;
    }
    if (FoundationRequest::storyLength(draft.story) > FoundationRequest::STORY_LIMIT) {
        return QStringLiteral("字数超过限制！");
    }
    return {};
}

AnnexRequest::Answer AnnexRequest::answer(const ByteSet& reply) {
    const ByteView text = untilNul(reply);
    // The reply is read up to its first NUL byte. Any non-empty text that does not start with '-'
    // and is not "0" is taken as the new annex key; "0" and the negative codes go to the switch.
    if (!text.empty() && text.front() != '-' && text != "0") {
        return {ByteSet(text), {}, false};
    }
    switch (toInt(text)) {
    case -1:
        return {
            {}, QStringLiteral("附属名称、形象图链或背景描述有误！//名称须为1到16个字，不能含空格、“|”或“/”。"), false};
    case -2:
        return {{}, QStringLiteral("您不在自己的建筑中，或扩建已失效！//请回到建筑里重新“扩建”。"), false};
    case -3:
        // Only this code sets nameTaken, which lets the form put focus back on the name field.
        return {{}, QStringLiteral("该建筑内已有同名的附属了！//要不咱换一个名称试试？"), true};
    case -4:
        return {{}, QStringLiteral("材料数不够哦！最低必须加入5个建材才可以进行扩建！"), false};
    case -5:
        return {{}, QStringLiteral("您的背包内没有扩建该建筑的必需品！"), false};
    case -6:
        return {{}, QStringLiteral("该建筑的附属已达上限！"), false};
    default:
        // "0" and any code not listed above get the generic failure message.
        return {{}, QStringLiteral("创建可能出了点小问题~！//道友要不稍后试试？"), false};
    }
}

} // namespace qp
