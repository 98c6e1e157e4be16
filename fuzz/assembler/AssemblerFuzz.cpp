// Arbitrary bytes, cut into arbitrary reads, fed to the frame assembler as the receive thread
// does. The first input byte says how many of the following bytes are read sizes; the rest is
// the stream. Checks what must hold whatever a peer sends: bounded buffering, well-formed
// events, nothing after a fatal error.
#include "net/FrameAssembler.h"
#include "net/Framing.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fr = qp::framing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t sizeCount = std::min<std::size_t>(data[0] % 16, size - 1);
    std::vector<std::size_t> reads;
    for (std::size_t i = 0; i < sizeCount; ++i) {
        const uint8_t b = data[1 + i];
        reads.push_back(b < 200 ? b + 1u : (b - 199u) * 700u); // small reads, some large ones
    }
    if (reads.empty()) {
        reads.push_back(10240);
    }
    const qp::ByteView stream(reinterpret_cast<const char*>(data) + 1 + sizeCount, size - 1 - sizeCount);

    fr::FrameAssembler assembler;
    bool failed = false;
    std::size_t turn = 0;
    for (std::size_t offset = 0; offset < stream.size(); ++turn) {
        const qp::ByteView piece = stream.substr(offset, reads[turn % reads.size()]);
        offset += piece.size();
        for (const fr::AssemblerEvent& event : assembler.feed(piece)) {
            if (failed) {
                __builtin_trap(); // nothing may come after Fatal
            }
            switch (event.type) {
            case fr::AssemblerEvent::Type::Message:
                if (event.body.empty() || event.number.size() != 4)
                    __builtin_trap();
                break;
            case fr::AssemblerEvent::Type::Disconnect:
                if (!event.body.empty() || event.number.size() != 4)
                    __builtin_trap();
                break;
            case fr::AssemblerEvent::Type::Dropped:
                break;
            case fr::AssemblerEvent::Type::Fatal:
                failed = true;
                break;
            }
        }
        if (assembler.failed() != failed)
            __builtin_trap();
        if (assembler.bufferedBytes() > fr::MAX_MESSAGE_BYTES + fr::FRAME_HEADER_BYTES + fr::MAX_PIECE_BYTES) {
            __builtin_trap();
        }
        if (turn % 7 == 6 && !failed) {
            assembler.dropPartial(); // now and then a long silence
            if (assembler.bufferedBytes() != 0)
                __builtin_trap();
        }
    }
    return 0;
}
