// Sealing and unsealing packets (encrypt + compress, decompress + decrypt) against bare zlib on
// the same bytes, measured side by side in one run. Prints per-operation times and the ratios.
#include "net/PayloadCipher.h"
#include "protocol/Envelope.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <zlib.h>

namespace {

namespace pc = qp::PayloadCipher;

// A packet-like payload: GBK-ish text with some repetition, the shape replies have.
std::string samplePayload(std::size_t size) {
    std::string out;
    uint32_t state = 12345;
    const char* words[] = {"DF0001", "|&|", "\xC7\xE0\xC6\xBC", "\xCE\xCA\xB5\xC0", "12345", "|", "V1.5", "abc"};
    while (out.size() < size) {
        state = state * 1103515245u + 12345u;
        out += words[(state >> 16) % 8];
        out.push_back(static_cast<char>('a' + (state >> 8) % 26));
    }
    out.resize(size);
    return out;
}

// Median-free but stable enough: run for at least `budget`, report nanoseconds per call.
double nsPerCall(const std::function<void()>& op, std::chrono::milliseconds budget = std::chrono::milliseconds(400)) {
    using clock = std::chrono::steady_clock;
    for (int i = 0; i < 200; ++i) op(); // warm up
    long calls = 0;
    const auto start = clock::now();
    auto now = start;
    while (now - start < budget) {
        for (int i = 0; i < 100; ++i) op();
        calls += 100;
        now = clock::now();
    }
    return std::chrono::duration<double, std::nano>(now - start).count() / static_cast<double>(calls);
}

volatile std::size_t g_sink;

void run(std::size_t size) {
    const std::string data = samplePayload(size);
    const std::string sealed = pc::compress(pc::encrypt(data, pc::PACKET_PASSWORD));

    const double seal = nsPerCall([&] { g_sink = pc::compress(pc::encrypt(data, pc::PACKET_PASSWORD)).size(); });
    const double unseal = nsPerCall([&] { g_sink = pc::decrypt(pc::decompress(sealed), pc::PACKET_PASSWORD).size(); });

    std::string out(compressBound(size) + 64, '\0');
    const double oneShot = nsPerCall([&] {
        uLongf len = out.size();
        ::compress(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>(data.data()), size);
        g_sink = len;
    });
    z_stream z{};
    deflateInit(&z, Z_DEFAULT_COMPRESSION);
    const auto reusedDeflate = [&](const std::string& bytes) {
        return nsPerCall([&] {
            deflateReset(&z);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
            z.avail_in = static_cast<uInt>(bytes.size());
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = static_cast<uInt>(out.size());
            deflate(&z, Z_FINISH);
            g_sink = z.total_out;
        });
    };
    // The packet is encrypted before it is compressed, so what the seal deflates is cipher text,
    // which does not compress and costs deflate more than the plain packet does.
    const double reusedPlain = reusedDeflate(data);
    const double reusedCipher = reusedDeflate(pc::encrypt(data, pc::PACKET_PASSWORD));
    deflateEnd(&z);

    std::printf("%6zu bytes: seal %7.2f us  unseal %7.2f us  compress() %7.2f us  reused deflate: plain %7.2f us, "
                "cipher text %7.2f us\n",
                size, seal / 1000, unseal / 1000, oneShot / 1000, reusedPlain / 1000, reusedCipher / 1000);
    std::printf("%6zu bytes: seal / reused deflate of the same bytes = %.2f (goal <= 1.5); seal / reused deflate of "
                "the plain packet = %.2f; one-shot compress() / seal = %.1f\n",
                size, seal / reusedCipher, seal / reusedPlain, oneShot / seal);
}

} // namespace

int main() {
    run(300);
    run(8192);
    return 0;
}
