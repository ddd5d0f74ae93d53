// The telnet protocol between us and a network port's server, as a byte
// state machine with no socket of its own: received bytes in, the board's
// data and our replies out; the board's data in, escaped bytes out. With the
// COM-PORT option (RFC 2217) it also carries the line's settings and the
// server's answers. The network device owns one per connection.
//
// Written here rather than taken from libtelnet: what a serial line needs
// is a small part of telnet (IAC escaping, BINARY, SGA, one subnegotiation
// kind), while libtelnet's event callbacks, growing buffers and MUD options
// (compression, ZMP, NEW-ENVIRON) would sit between every received byte and
// the ring. This one decodes in place into the caller's buffer and is tested
// by tables of byte streams.
//
// Options: we ask for BINARY and SUPPRESS-GO-AHEAD both ways, and offer
// COM-PORT when asked for it; every other option either side proposes is
// refused (WONT to a DO, DONT to a WILL). A request is answered only when it
// would change an option's state, so two sides never loop.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vex {

namespace telnet {
inline constexpr uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250, kSe = 240;
inline constexpr uint8_t kBinary = 0, kEcho = 1, kSga = 3, kComPort = 44;
// COM-PORT commands as the client sends them; the server answers with 100 added.
inline constexpr uint8_t kSetBaudRate = 1, kSetDataSize = 2, kSetParity = 3, kSetStopSize = 4, kSetControl = 5,
                         kNotifyLineState = 6, kNotifyModemState = 7, kFlowSuspend = 8, kFlowResume = 9,
                         kSetModemStateMask = 11;
inline constexpr uint8_t kServerOffset = 100;
}  // namespace telnet

// One COM-PORT answer or notice from the server: its command without the
// server's 100, and up to four value bytes.
struct ComPortAnswer {
    uint8_t command = 0;
    uint8_t length = 0;
    std::array<uint8_t, 4> value{};
    // The value's bytes as one big-endian number.
    uint32_t Number() const;
};

class TelnetCodec {
public:
    // comPort: the connection is RFC 2217 (we offer COM-PORT).
    explicit TelnetCodec(bool comPort) : comPort_(comPort) {}

    // The options we ask for at the start, appended to out.
    void Start(std::string& out);

    // Decodes received bytes: the board's data appended to data, our
    // answers to the server's requests appended to reply, COM-PORT answers
    // kept for TakeAnswers.
    void Receive(const uint8_t* in, size_t n, std::string& data, std::string& reply);

    // The board's bytes as they go on the wire: IAC doubled, and CR
    // followed by NUL while the server has not agreed to binary input.
    void Encode(const uint8_t* in, size_t n, std::string& out) const;

    // A COM-PORT request with its value bytes, appended to out.
    static void ComPortRequest(uint8_t command, const uint8_t* value, size_t n, std::string& out);
    static void ComPortRequest(uint8_t command, uint8_t value, std::string& out) {
        ComPortRequest(command, &value, 1, out);
    }

    // The COM-PORT answers and notices received since the last call.
    std::vector<ComPortAnswer> TakeAnswers();
    bool HasAnswers() const { return !answers_.empty(); }

    // Whether the server takes our bytes as binary (it said DO BINARY).
    bool BinaryOut() const { return us_[telnet::kBinary]; }
    // Whether the server sends binary (it said WILL BINARY).
    bool BinaryIn() const { return him_[telnet::kBinary]; }
    // Whether the server has agreed to COM-PORT (it said DO COM-PORT).
    bool ComPortAgreed() const { return us_[telnet::kComPort]; }
    // Whether the server has answered our offer of COM-PORT with DONT.
    bool ComPortRefused() const {
        return comPort_ && started_ && !us_[telnet::kComPort] && !usAsked_[telnet::kComPort];
    }

private:
    // The byte after an IAC: a doubled IAC is data, the rest commands.
    void Command(uint8_t b, std::string& data);
    enum class State : uint8_t { Data, Cr, Iac, Will, Wont, Do, Dont, Sb, SbData, SbIac };
    bool WantUs(uint8_t option) const;
    bool WantHim(uint8_t option) const;
    void Negotiate(uint8_t verb, uint8_t option, std::string& reply);
    void EndSubnegotiation();

    static constexpr size_t kMaxSb = 64;  // a COM-PORT subnegotiation is a few bytes
    const bool comPort_;
    bool started_ = false;
    State state_ = State::Data;
    std::array<bool, 256> us_{};        // options we perform
    std::array<bool, 256> him_{};       // options the server performs
    std::array<bool, 256> usAsked_{};   // our WILL/WONT is out, unanswered
    std::array<bool, 256> himAsked_{};  // our DO/DONT is out, unanswered
    std::string sb_;                    // the subnegotiation collected so far
    bool sbOverlong_ = false;
    std::vector<ComPortAnswer> answers_;
};

}  // namespace vex
