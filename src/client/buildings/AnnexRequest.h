#pragma once

#include "text/ByteSet.h"

#include <QString>

namespace qp {

// Everything "创建" of the expansion form sends, as the form shows it.
struct AnnexDraft {
    ByteSet token;
    ByteSet place; // the building's key
    int kind = 0;  // the accepted annex kind
    QString name;
    QString story;
    QString outsideLink;
    QString insideLink;
};

// The requests that finish an annex, this client's and server's own beyond the described ones:
// "70" creates the annex from the materials poured in, "71" takes a material back.
class AnnexRequest {
public:
    AnnexRequest() = delete;

    // "70": token, building key, kind, name, story (line breaks as "\r\n"), outside link ("0"
    // when empty), inside link, each followed by "|&|".
    static ByteSet create(const AnnexDraft& draft);
    // "71": token, the row's "材料ID", the row's "数量", each followed by "|&|".
    static ByteSet withdraw(const ByteSet& token, const QString& materialId, const QString& quantity);

    // Why the draft cannot travel: no name, too few materials, a text with the field separator or
    // characters GBK cannot carry, a story over the limit. Empty when it can.
    static QString refusal(const AnnexDraft& draft, int materials);

    // What the server's answer to "70" means: the place key of the new annex (empty for a
    // refusal) and, for a refusal, its message.
    struct Answer {
        ByteSet key;
        QString message;
        bool nameTaken = false;
    };
    static Answer answer(const ByteSet& reply);
};

} // namespace qp
