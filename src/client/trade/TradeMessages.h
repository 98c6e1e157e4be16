#pragma once

#include "items/BackpackReply.h"
#include "text/ByteSet.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// The texts the face-to-face trade receives and sends, read and written apart from its windows.
// Every reader gives nothing for a payload that is to be ignored.
namespace qp::trade {

// Push "03": the tip that answers this player's invitation ("" empty or -1, -2, -3, 1); an empty
// text for any other value.
QString invitationAnswerTip(ByteView data);

// Push "04": the inviter's name and the data the answer carries back.
struct Invitation {
    ByteSet inviterName;
    ByteSet inviterData;
};
// Exactly two fields "|&|" apart.
std::optional<Invitation> parseInvitation(ByteView data);
// The consent question for an invitation from `inviterName` (GBK in, GBK out).
ByteSet invitationQuestion(ByteView inviterName);

// Push "06": the trade's two keys, both non-empty, "|" apart.
struct TradeKeys {
    ByteSet a;
    ByteSet b;
};
std::optional<TradeKeys> parseKeys(ByteView data);

// One tradable stack of reply "47": the name the choice shows and the stack it stands for.
struct StackChoice {
    int32_t stackId = 0;
    QString name;

    bool operator==(const StackChoice&) const = default;
};

// Reply "47": "-1" (refused), or selfCaption "|&|" peerCaption "|&|" stackList.
struct TradeContents {
    bool refused = false;
    QString selfCaption;
    QString peerCaption;
    // Set when the stack list has at least one entry: the choices are replaced by `stacks`
    // (entries without a name part are skipped); otherwise the choices stay as they are.
    bool replacesStacks = false;
    std::vector<StackChoice> stacks;
};
std::optional<TradeContents> parseContents(ByteView data);

// Reply "48": stackId "|" quantity; the quantity read as an integer. A single "-1" and any other
// field count give nothing.
std::optional<int32_t> parseQuantity(ByteView data);

// Push "08": an offered stack (exactly five fields) and the token of the side that offers it.
struct Offer {
    BackpackStack stack;
    ByteSet owner;
};
std::optional<Offer> parseOffer(ByteView data);

// Push "09": the stack taken back (non-empty) and the token of its side.
struct Withdrawal {
    QString stackId;
    ByteSet owner;
};
std::optional<Withdrawal> parseWithdrawal(ByteView data);

// The summary "11" of a trade both sides confirmed: self "|&|" peer "|&|" left "|&|" right "|&|",
// each list one piece per row: stackId, name, quantity, type code, itemId, each followed by
// "|￥|", the piece followed by "|*|". Rows carry the type's name; the summary its code.
ByteSet summary(ByteView self, ByteView peer, const std::vector<BackpackStack>& left,
                const std::vector<BackpackStack>& right);

} // namespace qp::trade
