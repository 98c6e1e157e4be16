/*
 * Builds the foundation request and checks a draft's typed texts before it is sent. build joins
 * the draft's texts, converted to GBK, with two fixed values and the materials field into one
 * payload. refusal runs textFault over the name, both links and the story, and then measures the
 * story with storyLength. storyLength measures the wireStory form, so the count matches what is
 * actually sent.
 */
#include "buildings/FoundationRequest.h"

#include "platform/Gbk.h"
#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "text/Number.h"

namespace qp {
namespace {

const QString LINE_BREAK = QStringLiteral("\r\n");

} // namespace

QString FoundationRequest::wireStory(const QString& story) {
    QString text = story;
    // Existing "\r\n" pairs are collapsed first, so the next replace cannot turn them into
    // "\r\r\n". For example, "a\r\nb\nc" becomes "a\nb\nc" and then "a\r\nb\r\nc".
    text.replace(LINE_BREAK, QStringLiteral("\n"));
    text.replace(QLatin1Char('\n'), LINE_BREAK);
    return text;
}

int FoundationRequest::storyLength(const QString& story) {
    // Integer division truncates, so "ab中" (4 bytes) counts 2, and a lone "a" counts 0.
    return static_cast<int>(toGbk(wireStory(story)).size() / 2);
}

ByteSet FoundationRequest::materialsField(const std::vector<FoundationMaterial>& materials) {
    ByteSet field;
    for (const FoundationMaterial& row : materials) {
        field += toGbk(row.materialId);
        field += separators::BAR_SEPARATOR;
        field += toGbk(row.quantity);
        field += separators::BAR_SEPARATOR;
        // Every row ends in "/", and no materials give an empty field; the quantity goes as its
        // shown text.
        field += "/";
    }
    return field;
}

ByteSet FoundationRequest::build(const FoundationDraft& draft) {
    FieldList fields(separators::FIELD_SEPARATOR);
    fields.add(toGbk(draft.name));
    fields.add(toGbk(QStringLiteral("无限制")));
    fields.add("4");
    fields.add(toGbk(draft.outsideLink));
    fields.add(toGbk(draft.insideLink));
    fields.add(materialsField(draft.materials));
    fields.add(toGbk(wireStory(draft.story)));
    fields.add(toInt(toGbk(draft.restriction)));
    // The place and token are already bytes and are added unconverted.
    fields.add(draft.place);
    fields.add(draft.token);
    return fields.build();
}

FoundationRequest::TextFault FoundationRequest::textFault(std::initializer_list<const QString*> texts) {
    const QString separator = QString::fromLatin1(separators::FIELD_SEPARATOR.data(),
                                                  static_cast<qsizetype>(separators::FIELD_SEPARATOR.size()));
    // Returns on the first fault found, checking texts in order. Within one text, a separator is
    // reported before non-GBK characters.
    for (const QString* text : texts) {
        if (text->contains(separator)) {
            return TextFault::Separator;
        }
        if (!fitsGbk(*text)) {
            return TextFault::NotGbk;
        }
    }
    return TextFault::None;
}

QString FoundationRequest::refusal(const FoundationDraft& draft) {
    switch (textFault({&draft.name, &draft.outsideLink, &draft.insideLink, &draft.story})) {
    case TextFault::Separator:
        return QStringLiteral("建筑名称、形象图链和背景故事中不能含有“|&|”！");
    case TextFault::NotGbk:
        return QStringLiteral("建筑名称、形象图链和背景故事中含有无法显示的字符，请删去后再试！");
    case TextFault::None:
        break;
    }
    // The limit is inclusive: a story counting exactly STORY_LIMIT passes.
    if (storyLength(draft.story) > STORY_LIMIT) {
        return QStringLiteral("字数超过限制！");
    }
    return {};
}

} // namespace qp
