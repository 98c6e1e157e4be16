// Arbitrary bytes through the container, the cipher, both split rules and the field list.
#include "net/PayloadCipher.h"
#include "protocol/Envelope.h"
#include "protocol/FieldList.h"
#include "text/Number.h"
#include "text/Split.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace pc = qp::PayloadCipher;
    const qp::ByteView input(reinterpret_cast<const char*>(data), size);

    const qp::ByteSet inflated = pc::decompress(input);
    if (inflated.size() > pc::MAX_INFLATED_BYTES) __builtin_trap();
    const qp::ByteSet plain = pc::decrypt(inflated, pc::PACKET_PASSWORD);
    if (plain.size() != inflated.size()) __builtin_trap();
    if (pc::encrypt(plain, pc::PACKET_PASSWORD) != inflated) __builtin_trap();
    (void)qp::envelope::parseReply(plain);
    (void)qp::envelope::parseRequest(plain);

    // The first byte picks a separator length; the rest is split by both rules.
    if (size > 1) {
        const std::size_t sepLength = data[0] % 4;
        const qp::ByteView separator = input.substr(1, sepLength);
        const qp::ByteView text = input.substr(1 + std::min(sepLength, size - 1));
        const int limit = data[0] >> 4;
        const auto bytePieces = qp::splitBytes(text, separator, limit);
        const auto textPieces = qp::splitText(text, separator, limit);
        if (limit > 0 && (bytePieces.size() > std::size_t(limit) || textPieces.size() > std::size_t(limit))) {
            __builtin_trap();
        }
        qp::FieldList list(separator);
        list.parse(text);
        for (int n = 0; n <= list.count() + 1; ++n) (void)list.integer(n);
        if (!separator.empty() && limit == 0 && list.build().size() < text.size()) __builtin_trap();
    }
    (void)qp::toInt(input);
    // Round trip of the input itself through the container.
    if (size > 0 && pc::decompress(pc::compress(input)) != input) __builtin_trap();
    return 0;
}
