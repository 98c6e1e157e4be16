#include "net/PayloadCipher.h"

#include "net/LittleEndian.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <zlib.h>

namespace qp::PayloadCipher {
namespace {

// The permutation after the key schedule, kept per thread for the last key: every packet uses
// the same password, so the schedule runs once instead of for every packet.
// Cells are 32 bits wide: byte-wide cells run slower on current processors.
using Permutation = std::array<uint32_t, 256>;

struct KeyedState {
    ByteSet key;
    Permutation s{};
    bool valid = false;
};

const Permutation& keyedState(ByteView key) {
    thread_local KeyedState cache;
    if (cache.valid && cache.key == key) {
        return cache.s;
    }
    auto& s = cache.s;
    for (int n = 0; n < 256; ++n) {
        s[n] = static_cast<uint32_t>(n);
    }
    if (!key.empty()) {
        uint32_t j = 0;
        std::size_t k = 0;
        for (int n = 0; n < 256; ++n) {
            j = (j + s[n] + static_cast<uint8_t>(key[k])) & 0xFF;
            std::swap(s[n], s[j]);
            if (++k == key.size()) {
                k = 0;
            }
        }
    }
    cache.key = ByteSet(key);
    cache.valid = true;
    return s;
}

ByteSet rc4(ByteView data, ByteView password, int algorithm) {
    if (algorithm != RC4) {
        return {};
    }
    Permutation s = keyedState(untilNul(password));
    ByteSet out(data.size(), '\0');
    const auto* in = reinterpret_cast<const uint8_t*>(data.data());
    auto* dst = reinterpret_cast<uint8_t*>(out.data());
    uint32_t i = 0;
    uint32_t j = 0;
    for (std::size_t n = 0; n < data.size(); ++n) {
        i = (i + 1) & 0xFF;
        const uint32_t si = s[i];
        j = (j + si) & 0xFF;
        const uint32_t sj = s[j];
        s[i] = sj;
        s[j] = si;
        dst[n] = static_cast<uint8_t>(in[n] ^ s[(si + sj) & 0xFF]);
    }
    return out;
}



// One deflate and one inflate state per thread, reset between calls: a fresh deflate state
// costs far more than compressing a small packet. Output is byte-identical to compress().
struct Deflater {
    // 8 is the memory level deflateInit() uses. Stored blocks use no match hash: a small one
    // keeps deflateReset() from clearing 64 KiB for every packet.
    explicit Deflater(int level)
        : ok(deflateInit2(&stream, level, Z_DEFLATED, MAX_WBITS, level == 0 ? 1 : 8, Z_DEFAULT_STRATEGY) == Z_OK) {}
    z_stream stream{};
    bool ok;
    ~Deflater() { if (ok) deflateEnd(&stream); }
};
struct Inflater {
    z_stream stream{};
    bool ok = inflateInit(&stream) == Z_OK;
    ~Inflater() { if (ok) inflateEnd(&stream); }
};

ByteSet inflateContainer(ByteView container, uint32_t cap, bool refuseLargerClaim) {
    if (container.size() <= 7 || le::getU32(container.data()) != CONTAINER_MAGIC) {
        return {};
    }
    const auto stored = static_cast<int32_t>(le::getU32(container.data() + 4));
    if (stored <= 0 || (refuseLargerClaim && static_cast<uint32_t>(stored) > cap)) {
        return {};
    }
    // The inflated data may take at most twice the stored length, and never more than the cap.
    const std::size_t limit = std::min<std::size_t>(2u * static_cast<std::size_t>(stored), cap);
    thread_local Inflater inflater;
    if (!inflater.ok || inflateReset(&inflater.stream) != Z_OK) {
        return {};
    }
    z_stream& z = inflater.stream;
    const ByteView input = container.substr(8);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    z.avail_in = static_cast<uInt>(std::min<std::size_t>(input.size(), 0xFFFFFFFFu));
    // Grow the output as data actually inflates instead of reserving the claimed size up front.
    ByteSet out;
    // Start at the stored length (what a well-formed packet inflates to) when that is smaller.
    out.resize(std::min({limit, static_cast<std::size_t>(stored), std::max<std::size_t>(4096, input.size() * 4)}));
    std::size_t produced = 0;
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        z.avail_out = static_cast<uInt>(out.size() - produced);
        const int rc = inflate(&z, Z_NO_FLUSH);
        produced = out.size() - z.avail_out;
        if (rc == Z_STREAM_END) {
            out.resize(produced);
            return out;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            return {};
        }
        if (z.avail_out == 0) {
            if (out.size() >= limit) {
                return {}; // the buffer is full and the stream is not finished: too small
            }
            out.resize(std::min(limit, out.size() * 2));
        } else if (z.avail_in == 0 || rc == Z_BUF_ERROR) {
            return {}; // input ended before the stream did
        }
    }
}

} // namespace

ByteSet encrypt(ByteView data, ByteView password, int algorithm) { return rc4(data, password, algorithm); }

ByteSet decrypt(ByteView data, ByteView password, int algorithm) { return rc4(data, password, algorithm); }

ByteSet compress(ByteView data, int level) {
    if (data.size() > 0xFFFFFFFFu || level < -1 || level > 9) {
        return {};
    }
    ByteSet out;
    le::putU32(out, CONTAINER_MAGIC);
    le::putU32(out, static_cast<uint32_t>(data.size()));
    if (data.empty()) {
        return out;
    }
    thread_local std::array<std::unique_ptr<Deflater>, 11> deflaters; // by level + 1
    auto& slot = deflaters[static_cast<std::size_t>(level + 1)];
    if (!slot) {
        slot = std::make_unique<Deflater>(level);
    }
    Deflater& deflater = *slot;
    if (!deflater.ok || deflateReset(&deflater.stream) != Z_OK) {
        return {};
    }
    z_stream& z = deflater.stream;
    const std::size_t bound = deflateBound(&z, static_cast<uLong>(data.size()));
    out.resize(8 + bound);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data() + 8);
    z.avail_out = static_cast<uInt>(bound);
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) {
        return {};
    }
    out.resize(8 + z.total_out);
    return out;
}

ByteSet decompress(ByteView container) { return inflateContainer(container, MAX_INFLATED_BYTES, false); }

ByteSet decompress(ByteView container, uint32_t limit) {
    return inflateContainer(container, std::min(limit, MAX_INFLATED_BYTES), true);
}

} // namespace qp::PayloadCipher
