/*
 * Decodes telnet one byte at a time, with the position kept in state_, so a command or
 * subnegotiation may be split between calls at any byte. Receive passes the byte after an IAC to
 * Command, option verbs to Negotiate and a finished subnegotiation to EndSubnegotiation, which
 * queues answers until TakeAnswers. For each option and direction one flag says it is in force and
 * another that our request is unanswered. The binary flags set there decide how Receive and Encode
 * treat CR.
 */
#include "platform/telnet_codec.h"

#include <algorithm>

namespace vex {

using namespace telnet;

// With length 4, the bytes 0, 0, 0x25, 0x80 give 0x2580, which is 9600; length 0 gives 0.
uint32_t ComPortAnswer::Number() const {
    uint32_t n = 0;
    for (uint8_t i = 0; i < length; ++i) n = (n << 8) | value[i];
    return n;
}

bool TelnetCodec::WantUs(uint8_t option) const {
    return option == kBinary || option == kSga || (comPort_ && option == kComPort);
}

// COM-PORT is missing here because we are the side that offers it: a WILL for it gets DONT.
bool TelnetCodec::WantHim(uint8_t option) const { return option == kBinary || option == kSga; }

void TelnetCodec::Start(std::string& out) {
    auto ask = [&out](uint8_t verb, uint8_t option) {
        out += static_cast<char>(kIac);
        out += static_cast<char>(verb);
        out += static_cast<char>(option);
    };
    for (uint8_t option : {kBinary, kSga}) {
        ask(kWill, option);
        // Marked as asked so that Negotiate takes the coming DO or DONT as the answer and sends
        // nothing back.
        usAsked_[option] = true;
        ask(kDo, option);
        himAsked_[option] = true;
    }
    // Until this is set, ComPortRefused stays false; otherwise an offer not yet made would look
    // like one turned down.
    started_ = true;
    if (comPort_) {
        ask(kWill, kComPort);
        usAsked_[kComPort] = true;
    }
}

void TelnetCodec::Negotiate(uint8_t verb, uint8_t option, std::string& reply) {
    auto send = [&reply, option](uint8_t answer) {
        reply += static_cast<char>(kIac);
        reply += static_cast<char>(answer);
        reply += static_cast<char>(option);
    };
    switch (verb) {
        case kDo:
            if (WantUs(option)) {
                // A DO that answers our WILL, or repeats one already in force, gets no reply; only
                // an unprompted change does.
                if (!us_[option] && !usAsked_[option]) send(kWill);
                us_[option] = true;
            } else if (!usAsked_[option]) {
                send(kWont);
            }
            usAsked_[option] = false;
            break;
        case kDont:
            // A DONT that turns down our offer needs no WONT, and neither does one for an option
            // that was never on.
            if (us_[option] && !usAsked_[option]) send(kWont);
            us_[option] = false;
            usAsked_[option] = false;
            break;
        case kWill:
            if (WantHim(option)) {
                if (!him_[option] && !himAsked_[option]) send(kDo);
                him_[option] = true;
            } else if (!himAsked_[option]) {
                send(kDont);
            }
            himAsked_[option] = false;
            break;
        case kWont:
            if (him_[option] && !himAsked_[option]) send(kDont);
            him_[option] = false;
            himAsked_[option] = false;
            break;
        default: break;
    }
}

void TelnetCodec::EndSubnegotiation() {
    // Only COM-PORT answers from the server (100 and up) are ours to read.
    if (!sbOverlong_ && sb_.size() >= 2 && static_cast<uint8_t>(sb_[0]) == kComPort &&
        static_cast<uint8_t>(sb_[1]) >= kServerOffset) {
        ComPortAnswer a;
        a.command = static_cast<uint8_t>(static_cast<uint8_t>(sb_[1]) - kServerOffset);
        // The option and command bytes are not part of the value; the size check above keeps the
        // subtraction from underflowing, and values past four bytes are cut.
        a.length = static_cast<uint8_t>(std::min<size_t>(sb_.size() - 2, a.value.size()));
        for (uint8_t i = 0; i < a.length; ++i) a.value[i] = static_cast<uint8_t>(sb_[2 + i]);
        // A flood of notices must not grow without bound while nobody reads.
        if (answers_.size() < 256) answers_.push_back(a);
    }
    sb_.clear();
    sbOverlong_ = false;
}

void TelnetCodec::Command(uint8_t b, std::string& data) {
    // Commands without an operand, and a doubled IAC, end with this byte; the cases below override
    // it where more follows.
    state_ = State::Data;
    switch (b) {
        case kIac: data += static_cast<char>(kIac); break;
        case kWill: state_ = State::Will; break;
        case kWont: state_ = State::Wont; break;
        case kDo: state_ = State::Do; break;
        case kDont: state_ = State::Dont; break;
        case kSb: state_ = State::Sb; break;
        default: break;  // NOP, GA, AYT and the rest carry nothing for a serial line
    }
}

void TelnetCodec::Receive(const uint8_t* in, size_t n, std::string& data, std::string& reply) {
    for (size_t i = 0; i < n; ++i) {
        const uint8_t b = in[i];
        switch (state_) {
            case State::Cr:
                // The CR is already in data, so only a NUL is dropped. Any other byte is handled
                // as usual: CR LF keeps both, and an IAC still starts a command.
                state_ = State::Data;
                // Outside binary mode a lone CR travels as CR NUL.
                if (b == 0) break;
                [[fallthrough]];
            case State::Data:
                if (b == kIac) {
                    state_ = State::Iac;
                } else {
                    data += static_cast<char>(b);
                    if (b == '\r' && !BinaryIn()) state_ = State::Cr;
                }
                break;
            case State::Iac: Command(b, data); break;
            case State::Will: Negotiate(kWill, b, reply), state_ = State::Data; break;
            case State::Wont: Negotiate(kWont, b, reply), state_ = State::Data; break;
            case State::Do: Negotiate(kDo, b, reply), state_ = State::Data; break;
            case State::Dont: Negotiate(kDont, b, reply), state_ = State::Data; break;
            case State::Sb:
                // The option byte becomes sb_[0], so the command is sb_[1] and the value starts at
                // sb_[2].
                sb_.assign(1, static_cast<char>(b));
                sbOverlong_ = false;
                state_ = State::SbData;
                break;
            case State::SbData:
                if (b == kIac) {
                    state_ = State::SbIac;
                } else if (sb_.size() < kMaxSb) {
                    sb_ += static_cast<char>(b);
                } else {
                    // Makes EndSubnegotiation discard the whole subnegotiation instead of reading
                    // a truncated one.
                    sbOverlong_ = true;
                }
                break;
            case State::SbIac:
                if (b == kIac) {
                    if (sb_.size() < kMaxSb) sb_ += static_cast<char>(kIac);
                    state_ = State::SbData;
                } else {
                    // SE, or a broken subnegotiation: either way it ends here.
                    EndSubnegotiation();
                    state_ = b == kSe ? State::Data : State::Iac;
                    // At i = 0 the unsigned decrement wraps, and the loop's increment brings it
                    // back to 0.
                    if (state_ == State::Iac) --i;  // the byte is read again as a command
                }
                break;
        }
    }
}

// Outside binary mode the bytes 0D FF go out as 0D 00 FF FF, in binary mode as 0D FF FF.
void TelnetCodec::Encode(const uint8_t* in, size_t n, std::string& out) const {
    const bool binary = BinaryOut();
    for (size_t i = 0; i < n; ++i) {
        out += static_cast<char>(in[i]);
        if (in[i] == kIac)
            out += static_cast<char>(kIac);
        else if (in[i] == '\r' && !binary)
            out += '\0';
    }
}

// Only value bytes have IAC doubled; command goes out as it is, so it must not be 255.
void TelnetCodec::ComPortRequest(uint8_t command, const uint8_t* value, size_t n, std::string& out) {
    out += static_cast<char>(kIac);
    out += static_cast<char>(kSb);
    out += static_cast<char>(kComPort);
    out += static_cast<char>(command);
    for (size_t i = 0; i < n; ++i) {
        out += static_cast<char>(value[i]);
        if (value[i] == kIac) out += static_cast<char>(kIac);
    }
    out += static_cast<char>(kIac);
    out += static_cast<char>(kSe);
}

std::vector<ComPortAnswer> TelnetCodec::TakeAnswers() {
    std::vector<ComPortAnswer> out;
    // The swap leaves the queue empty, making room again under the limit of 256.
    out.swap(answers_);
    return out;
}

}  // namespace vex
