#pragma once

#include "text/ByteSet.h"

#include <cstdint>

// The two transformations every packet goes through (encrypt, then compress) and that hide the
// client's local secrets. Every failure gives an empty byte set.
namespace qp::PayloadCipher {

// Fixed passwords: every packet in both directions, and the client's local secrets.
inline constexpr ByteView PACKET_PASSWORD = "<3.9.2.K.v>";
inline constexpr ByteView LOCAL_PASSWORD = "q.m.r.t.b.z.4.2.7";

// The only algorithm in use: RC4 keyed by the password's bytes up to the first NUL.
inline constexpr int RC4 = 2;

// Container: magic 0D 0F 3E 03, uncompressed length (u32 LE), zlib stream.
inline constexpr uint32_t CONTAINER_MAGIC = 0x033E0F0D;

// A container that claims or inflates to more than this is refused: a peer must not make us
// reserve gigabytes with an eight-byte packet. Game packets are a few kilobytes.
inline constexpr uint32_t MAX_INFLATED_BYTES = 16u * 1024u * 1024u;

ByteSet encrypt(ByteView data, ByteView password, int algorithm = RC4);
ByteSet decrypt(ByteView data, ByteView password, int algorithm = RC4);
// zlib levels: the client's packets use the default. Cipher text does not compress, so a peer
// may store it instead (same container, inflates the same, a fraction of the cost).
inline constexpr int DEFAULT_LEVEL = -1; // Z_DEFAULT_COMPRESSION
inline constexpr int STORE_LEVEL = 0;

ByteSet compress(ByteView data, int level = DEFAULT_LEVEL);
// What a container inflates to, at most twice its stored length and at most
// MAX_INFLATED_BYTES (the client's bound for replies; a larger stored length costs nothing).
ByteSet decompress(ByteView container);
// The same under a smaller `limit` (the server's bound for requests): a container that claims
// more than `limit` is refused before inflating, and one that inflates past it is refused as
// soon as its output reaches it.
ByteSet decompress(ByteView container, uint32_t limit);

} // namespace qp::PayloadCipher
