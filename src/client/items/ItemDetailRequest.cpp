/*
 * Builds and sends request "13" for one entry the player looks at. forEntry picks the payload
 * shape from the type code that ItemTypeTable gives for the type name; forOwned builds the token
 * form. send fills in the session token and hands the result to the background requester.
 */
#include "items/ItemDetailRequest.h"

#include "app/BackgroundRequest.h"
#include "app/ClientContext.h"
#include "items/ItemTypeTable.h"
#include "protocol/FieldList.h"
#include "protocol/Separators.h"

namespace qp {

std::optional<ByteSet> ItemDetailRequest::forEntry(ByteView token, ByteView id, const QString& typeName,
                                                   Source source) {
    const QString code = ItemTypeTable::codeOf(typeName);
    // QString::toInt yields 0 for text it cannot read, so an unreadable code falls through to the
    // short typeCode form below. Code 11 takes the token form; every code above 11 yields nothing.
    if (code.toInt() >= 11) {
        if (code != QStringLiteral("11")) {
            return std::nullopt;
        }
        return forOwned(token, id, source);
    }
    // For example, code "3" and id "abc" give "3", the bar separator, then "abc", with no token
    // and no source.
    ByteSet data = code.toLatin1().toStdString();
    data += separators::BAR_SEPARATOR;
    data += id;
    return data;
}

ByteSet ItemDetailRequest::forOwned(ByteView token, ByteView id, Source source) {
    FieldList fields(separators::BAR_SEPARATOR);
    fields.add(token);
    fields.add(id);
    fields.add(static_cast<int32_t>(source));
    return fields.build();
}

bool ItemDetailRequest::send(ClientContext& context, QObject* owner, ByteView id, const QString& typeName,
                             Source source) {
    std::optional<ByteSet> data = forEntry(context.session.sessionTokenText(), id, typeName, source);
    if (!data) {
        return false;
    }
    // Nothing is sent when forEntry refused the type, and the caller sees false.
    requestInBackground(context, owner, "13", std::move(*data));
    return true;
}

} // namespace qp
