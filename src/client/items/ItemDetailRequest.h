#pragma once

#include "text/ByteSet.h"

#include <QString>
#include <optional>

class QObject;

namespace qp {

class ClientContext;

// Request "13", the details of one thing the player looks at; its reply opens the item panel
// over the map. Techniques and great daos are asked for by the player's token, their id and
// where the player saw them; other items by type code and id alone.
class ItemDetailRequest {
public:
    ItemDetailRequest() = delete;

    // Where the request comes from; the server looks the id up there.
    enum class Source : int { Technique = 1, Backpack = 2, GreatDao = 3, ResourceList = 11 };

    // The data for an entry of a list, from its id and its type name: token "|" id "|" source
    // "|" for 功法, nothing for 大道 (its own form asks with Source::GreatDao), and typeCode "|"
    // id, without the token, for every other type ("0" for one the table does not know).
    static std::optional<ByteSet> forEntry(ByteView token, ByteView id, const QString& typeName, Source source);
    // token "|" id "|" source "|": a technique or great dao the player owns.
    static ByteSet forOwned(ByteView token, ByteView id, Source source);

    // Builds the data for an entry and sends it from the background; false when there is
    // nothing to send for its type.
    static bool send(ClientContext& context, QObject* owner, ByteView id, const QString& typeName, Source source);
};

} // namespace qp
