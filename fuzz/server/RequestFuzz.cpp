// Bytes from the network as the server reads them. The first byte picks the entry point:
//  even: the bytes are the TCP stream (frames), fed in two reads;
//  odd:  the bytes are a plain packet, sealed first, so the fuzzer reaches the envelope and the
//        field rules without having to produce valid deflate streams.
#include "net/FrameAssembler.h"
#include "protocol/Envelope.h"
#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "server/account/AccountRules.h"
#include "server/building/BuildingRules.h"
#include "server/requests/Request.h"

#include <cstddef>
#include <cstdint>

namespace {

void checkRequest(qp::ByteView body) {
    const auto request = qp::server::decodeRequest(body);
    if (!request) {
        return;
    }
    if (request->cls.size() != 6 || request->code.size() != 2 || request->counter < 0) {
        __builtin_trap();
    }
    qp::FieldList fields(qp::separators::IMAGE_FIELD_SEPARATOR);
    fields.parse(request->data);
    namespace rules = qp::server::accountRules;
    if (rules::validName(fields.text(1)) && fields.text(1).size() > rules::MAX_NAME_BYTES) {
        __builtin_trap();
    }
    rules::validPassword(fields.bytes(2));
    rules::validEmail(fields.bytes(3));
    // A new building ("21"): what is accepted keeps to the limits.
    qp::ByteSet id;
    if (const auto building = qp::server::buildingRules::readNewBuilding(request->data, id)) {
        if (building->story.size() / 2 > qp::server::buildingRules::MAX_STORY_COUNT || building->access < 1 ||
            building->access > 5 || building->name.find('|') != qp::ByteSet::npos) {
            __builtin_trap();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const qp::ByteView input(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 1) {
        checkRequest(qp::envelope::seal(input));
        return 0;
    }
    qp::framing::FrameAssembler assembler;
    const std::size_t cut = input.size() / 2;
    for (const qp::ByteView part : {input.substr(0, cut), input.substr(cut)}) {
        for (const auto& event : assembler.feed(part)) {
            if (event.type == qp::framing::AssemblerEvent::Type::Message) {
                checkRequest(event.body);
            }
        }
    }
    return 0;
}
