#include "text/Gbk.h"

#include <cerrno>
#include <iconv.h>
#include <vector>

namespace qp {
namespace {

// A conversion descriptor kept for the life of the thread: opening one costs far more than a
// short conversion, and texts arrive a few words at a time.
class Descriptor {
public:
    Descriptor(const char* from, const char* to) : m_cd(iconv_open(to, from)) {}
    ~Descriptor() {
        if (valid()) {
            iconv_close(m_cd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    // The descriptor in its initial shift state.
    iconv_t reset() {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        return m_cd;
    }

private:
    iconv_t m_cd;
};

bool isAscii(ByteView input) {
    for (const char c : input) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// One conversion with a replacement for every byte iconv cannot take. ASCII reads the same in
// GBK and UTF-8 and is passed through.
std::string convert(Descriptor& descriptor, const char* from, ByteView input, ByteView replacement) {
    std::string output;
    if (input.empty()) {
        return output;
    }
    if (isAscii(input)) {
        output.assign(input);
        return output;
    }
    if (!descriptor.valid()) {
        return output;
    }
    iconv_t cd = descriptor.reset();
    output.resize(input.size() * 2 + 8);
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    std::size_t written = 0;
    while (inLeft > 0) {
        char* out = output.data() + written;
        std::size_t outLeft = output.size() - written;
        const std::size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
        written = output.size() - outLeft;
        if (rc != static_cast<std::size_t>(-1)) {
            break;
        }
        if (errno == E2BIG) {
            output.resize(output.size() * 2);
            continue;
        }
        // EILSEQ or EINVAL (truncated sequence): replace one byte and go on.
        if (output.size() - written < replacement.size()) {
            output.resize(output.size() * 2 + replacement.size());
        }
        output.replace(written, replacement.size(), replacement);
        written += replacement.size();
        ++in;
        --inLeft;
        if (errno == EILSEQ && std::string_view(from) == "UTF-8") {
            // Skip the continuation bytes of the character GBK could not take.
            while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80) {
                ++in;
                --inLeft;
            }
        }
    }
    output.resize(written);
    return output;
}

// Every GBK character as one UTF-16 unit, index lead * 256 + trail for pairs and the byte itself
// for 0x80 and up alone; 0 where iconv refuses the sequence.
const std::vector<char16_t>& utf16Table() {
    static const std::vector<char16_t> table = [] {
        std::vector<char16_t> units(65536, 0);
        Descriptor descriptor("GBK", "UTF-16LE");
        if (!descriptor.valid()) {
            return units;
        }
        const auto decode = [&descriptor](const char* bytes, std::size_t length) -> char16_t {
            iconv_t cd = descriptor.reset();
            char* in = const_cast<char*>(bytes);
            unsigned char out[8];
            char* outPtr = reinterpret_cast<char*>(out);
            std::size_t inLeft = length;
            std::size_t outLeft = sizeof out;
            if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0 ||
                sizeof out - outLeft != 2) {
                return 0;
            }
            return static_cast<char16_t>(out[0] | (out[1] << 8));
        };
        for (int lead = 0x80; lead <= 0xFF; ++lead) {
            const char single = static_cast<char>(lead);
            units[static_cast<std::size_t>(lead)] = decode(&single, 1);
            for (int trail = 0x40; trail <= 0xFF; ++trail) {
                const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                units[static_cast<std::size_t>(lead * 256 + trail)] = decode(pair, 2);
            }
        }
        return units;
    }();
    return table;
}

} // namespace

std::size_t gbkToUtf16(ByteView gbk, char16_t* out) {
    const std::vector<char16_t>& table = utf16Table();
    std::size_t written = 0;
    for (std::size_t i = 0; i < gbk.size(); ++i) {
        const auto lead = static_cast<unsigned char>(gbk[i]);
        if (lead < 0x80) {
            out[written++] = lead;
            continue;
        }
        if (i + 1 < gbk.size()) {
            const char16_t pair = table[lead * 256u + static_cast<unsigned char>(gbk[i + 1])];
            if (pair != 0) {
                out[written++] = pair;
                ++i;
                continue;
            }
        }
        // As iconv goes on: a lone byte it can read, or U+FFFD for this byte alone.
        const char16_t single = table[lead];
        out[written++] = single != 0 ? single : u'\uFFFD';
    }
    return written;
}

std::string gbkToUtf8(ByteView gbk) {
    thread_local Descriptor descriptor("GBK", "UTF-8");
    return convert(descriptor, "GBK", gbk, "\xEF\xBF\xBD");
}

ByteSet utf8ToGbk(std::string_view utf8) {
    thread_local Descriptor descriptor("UTF-8", "GBK");
    return convert(descriptor, "UTF-8", utf8, "?");
}

bool isValidGbk(ByteView bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            continue;
        }
        if (lead == 0x80 || lead == 0xFF || i + 1 >= bytes.size()) {
            return false;
        }
        const auto trail = static_cast<unsigned char>(bytes[++i]);
        if (trail < 0x40 || trail == 0x7F || trail == 0xFF) {
            return false;
        }
    }
    return true;
}

std::size_t gbkCharacterCount(ByteView gbk) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < gbk.size(); ++i, ++count) {
        if (static_cast<unsigned char>(gbk[i]) > 0x80) {
            ++i; // the trail byte of a two-byte character
        }
    }
    return count;
}

} // namespace qp
