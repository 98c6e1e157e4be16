/*
 * Tools for captured traffic. seal builds a packet the way the bot sends it, framed or not.
 * describe turns captured bytes into text: one block per framed message, or a single packet when
 * the bytes do not start with the frame magic. Problems are reported as error lines in the text.
 */
#include "bot/Capture.h"

#include "bot/ScriptText.h"
#include "net/FrameAssembler.h"
#include "net/Framing.h"
#include "protocol/Envelope.h"
#include "text/Hex.h"

namespace qp::bot::capture {
namespace {

std::string describePacket(ByteView body) {
    const ByteSet plain = envelope::unseal(body);
    if (plain.empty()) {
        return "error: the packet is no container of this protocol\n";
    }
    // The request form is tried first, then the reply form.
    auto message = envelope::parseRequest(plain);
    if (!message) {
        message = envelope::parseReply(plain);
    }
    if (!message) {
        return "error: the packet has no header separator\n";
    }
    std::string out = "class: " + scriptText::render(message->cls) + "\ncode: " + scriptText::render(message->code) +
                      "\ndata: " + scriptText::render(message->data) + "\ndata-hex: " + toHex(message->data) + "\n";
    if (message->hasTrailer) {
        out += "trailer: " + scriptText::render(message->trailer) + "\n";
    }
    return out;
}

} // namespace

ByteSet seal(const SealInput& input) {
    std::optional<ByteSet> trailer;
    // Control packets carry no trailer, as openSession sends them.
    if (input.cls != envelope::CLASS_CONTROL) {
        trailer = envelope::trailer(input.ticket, input.counter);
    }
    const ByteSet body = envelope::seal(envelope::buildPlain(input.cls, input.code, input.data, trailer));
    return input.framed ? framing::frameBody(input.number, body) : body;
}

std::string describe(ByteView wire) {
    if (!wire.starts_with(framing::FRAME_MAGIC)) {
        return describePacket(wire);
    }
    framing::FrameAssembler assembler;
    std::string out;
    int messages = 0;
    for (const auto& event : assembler.feed(wire)) {
        switch (event.type) {
        case framing::AssemblerEvent::Type::Message:
            // Blocks after the first are set apart by a blank line; disconnect frames count toward
            // this too.
            out += (messages++ ? "\n" : "") + std::string("message: ") + event.number + "\n" + describePacket(event.body);
            break;
        case framing::AssemblerEvent::Type::Disconnect:
            out += (messages++ ? "\n" : "") + std::string("message: ") + event.number + "\ndisconnect request\n";
            break;
        default:
            // Any other event stops decoding, keeping the text for the frames before it.
            return out + "error: bytes that are no valid frame or message\n";
        }
    }
    // Bytes still held by the assembler are an unfinished frame.
    if (assembler.bufferedBytes() > 0) {
        out += "error: the last message is incomplete\n";
    }
    return out.empty() ? "error: no complete message\n" : out;
}

} // namespace qp::bot::capture
