#pragma once

#include "text/ByteSet.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace qp {

// A building material the player may pour in: the backpack stack it comes from and its name.
struct MaterialChoice {
    int32_t stackId = 0;
    QString name;

    bool operator==(const MaterialChoice&) const = default;
};

// What a place offers a foundation or an annex: its picture link (GBK, as sent), the material
// cap and, when the choice field is not empty, the player's building materials.
struct PlaceMaterials {
    ByteSet pictureLink;
    QString cap;
    std::optional<std::vector<MaterialChoice>> choices;
};

// How many of a chosen stack the player owns.
struct OwnedMaterial {
    QString stackId;
    QString owned;
};

// A material the server has taken in: the row it belongs to, its name, how many were added and
// the stack they came from.
struct AddedMaterial {
    QString materialId;
    QString name;
    int32_t quantity = 0;
    QString stackId;
};

// The replies of the material exchange that foundations and annexes share, all fields "|&|"
// apart. A refusal is a single negative number, which `code` reads; the parsers give nothing
// unless the field count is exactly the one of an answer.
class MaterialReply {
public:
    MaterialReply() = delete;

    // The payload read as a number (the number rule; an empty payload reads 0).
    static int32_t code(ByteView data);
    // How many "|&|" fields the payload has (0 when empty).
    static int fieldCount(ByteView data);

    // Choices "|*|" apart, each stackId "|￥|" name; entries of another shape are left out.
    // Nothing for an empty field: the offered list then stays as it is.
    static std::optional<std::vector<MaterialChoice>> choices(ByteView field);

    // "17" / "23": pictureLink, materialCap, materialChoices.
    static std::optional<PlaceMaterials> place(ByteView data);
    // "18" / "24": stackId, ownedCount.
    static std::optional<OwnedMaterial> owned(ByteView data);
    // "19" / "25": materialId, name, addedQuantity, stackId.
    static std::optional<AddedMaterial> added(ByteView data);
    // "20": three fields, the third the material taken back.
    static std::optional<QString> withdrawn(ByteView data);
};

} // namespace qp
