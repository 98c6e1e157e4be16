/*
 * Reads and builds the payloads of the face-to-face trade. Each reader keeps the part of the
 * payload that `untilNul` returns, splits it on one protocol separator and checks the field count,
 * giving `std::nullopt` for any shape it does not accept. `summary` works the other way, joining
 * both sides' rows into one text for the server.
 */
#include "trade/TradeMessages.h"

#include "items/ItemTypeTable.h"
#include "platform/Gbk.h"
#include "protocol/Separators.h"
#include "text/Number.h"
#include "text/Split.h"

namespace qp::trade {
namespace {

using separators::BAR_SEPARATOR;
using separators::FIELD_SEPARATOR;
using separators::STAR_SEPARATOR;
using separators::YUAN_SEPARATOR;

} // namespace

QString invitationAnswerTip(ByteView data) {
    const ByteView text = untilNul(data);
    // An empty answer gives the same failure tip as -1, and any number outside -3, -2, -1 and 1
    // gives an empty tip.
    if (text.empty()) {
        return QStringLiteral("请求失败！");
    }
    switch (toInt(text)) {
    case -1:
        return QStringLiteral("请求失败！");
    case -2:
        return QStringLiteral("对方已经离开！");
    case -3:
        return QStringLiteral("对方正在忙碌中，暂不可交易！");
    case 1:
        return QStringLiteral("请求已完成！");
    default:
        return {};
    }
}

std::optional<Invitation> parseInvitation(ByteView data) {
    const std::vector<ByteSet> fields = splitText(untilNul(data), FIELD_SEPARATOR);
    if (fields.size() != 2) {
        return std::nullopt;
    }
    return Invitation{fields[0], fields[1]};
}

ByteSet invitationQuestion(ByteView inviterName) {
    return toGbk(QStringLiteral("附近道友【")) + ByteSet(inviterName) +
           toGbk(QStringLiteral("】想要请求与您面对面交易！\r\n\r\n您同意吗？"));
}

std::optional<TradeKeys> parseKeys(ByteView data) {
    const std::vector<ByteSet> fields = splitText(untilNul(data), BAR_SEPARATOR);
    if (fields.size() != 2 || fields[0].empty() || fields[1].empty()) {
        return std::nullopt;
    }
    return TradeKeys{fields[0], fields[1]};
}

std::optional<TradeContents> parseContents(ByteView data) {
    const ByteView text = untilNul(data);
    const std::vector<ByteView> fields = splitTextViews(text, FIELD_SEPARATOR);
    TradeContents contents;
    // The lone "-1" is checked before the three-field rule, since one field would otherwise be
    // rejected; the refused result keeps empty captions and no stacks.
    if (fields.size() == 1 && fields[0] == "-1") {
        contents.refused = true;
        return contents;
    }
    if (fields.size() != 3) {
        return std::nullopt;
    }
    contents.selfCaption = fromGbk(fields[0]);
    contents.peerCaption = fromGbk(fields[1]);
    const std::vector<ByteView> entries = splitTextViews(fields[2], STAR_SEPARATOR);
    // This follows the number of entries and not the number kept below, so a list whose entries
    // all lack a name part still replaces the choices, with an empty list.
    contents.replacesStacks = !entries.empty();
    for (const ByteView entry : entries) {
        const std::vector<ByteView> parts = splitTextViews(entry, YUAN_SEPARATOR, 2);
        if (parts.size() == 2) {
            contents.stacks.push_back({toInt(parts[0]), fromGbk(parts[1])});
        }
    }
    return contents;
}

std::optional<int32_t> parseQuantity(ByteView data) {
    const std::vector<ByteView> fields = splitTextViews(untilNul(data), BAR_SEPARATOR);
    if (fields.size() != 2) {
        return std::nullopt;
    }
    // The first field, the stack id, is not checked; only the count matters, so "5|x" gives
    // whatever `toInt` makes of "x".
    return toInt(fields[1]);
}

std::optional<Offer> parseOffer(ByteView data) {
    const std::vector<ByteSet> parts = splitText(untilNul(data), FIELD_SEPARATOR);
    // Only the stack text must be non-empty; the owner token in the second part may be empty.
    if (parts.size() != 2 || parts[0].empty()) {
        return std::nullopt;
    }
    auto stack = BackpackReply::parseStack(parts[0], BackpackReply::ExtraFields::Refused);
    if (!stack) {
        return std::nullopt;
    }
    return Offer{std::move(*stack), parts[1]};
}

std::optional<Withdrawal> parseWithdrawal(ByteView data) {
    const std::vector<ByteSet> fields = splitText(untilNul(data), BAR_SEPARATOR);
    if (fields.size() != 2 || fields[0].empty()) {
        return std::nullopt;
    }
    return Withdrawal{fromGbk(fields[0]), fields[1]};
}

ByteSet summary(ByteView self, ByteView peer, const std::vector<BackpackStack>& left,
                const std::vector<BackpackStack>& right) {
    const auto listText = [](const std::vector<BackpackStack>& rows) {
        ByteSet text;
        for (const BackpackStack& row : rows) {
            for (const QString& field :
                 {row.stackId, row.name, row.quantity, ItemTypeTable::codeOf(row.typeName), row.itemId}) {
                text += toGbk(field);
                text += YUAN_SEPARATOR;
            }
            text += STAR_SEPARATOR;
        }
        return text;
    };
    ByteSet text(self);
    // With no rows on either side, the result is self, FIELD, peer, FIELD, FIELD, FIELD: three
    // separators from this loop and the final one below, with nothing between the last three.
    for (const ByteSet& piece : {ByteSet(peer), listText(left), listText(right)}) {
        text += FIELD_SEPARATOR;
        text += piece;
    }
    return text + ByteSet(FIELD_SEPARATOR);
}

} // namespace qp::trade
