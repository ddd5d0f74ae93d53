// The telnet state machine as byte streams: what reaches the board's data,
// what we answer, and what the server's COM-PORT answers say; every row fed
// whole and one byte at a time, so a command split between two reads is
// read the same.
#include "platform/telnet_codec.h"

#include <gtest/gtest.h>

#include <string>

#include "byte_string.h"
#include "param_name.h"

namespace vex {
namespace {

using namespace telnet;

using test::B;

struct StreamRow {
    const char* name;
    bool comPort;
    std::string in;
    std::string data;   // what the board's data must be
    std::string reply;  // what we must answer
};

class TelnetStream : public ::testing::TestWithParam<StreamRow> {};

void Feed(TelnetCodec& codec, const std::string& in, bool byteByByte, std::string& data, std::string& reply) {
    const auto* p = reinterpret_cast<const uint8_t*>(in.data());
    if (!byteByByte) return codec.Receive(p, in.size(), data, reply);
    for (size_t i = 0; i < in.size(); ++i) codec.Receive(p + i, 1, data, reply);
}

TEST_P(TelnetStream, DataAndRepliesWholeOrByteByByte) {
    const StreamRow& row = GetParam();
    for (bool byteByByte : {false, true}) {
        TelnetCodec codec(row.comPort);
        std::string start;
        codec.Start(start);
        std::string data, reply;
        Feed(codec, row.in, byteByByte, data, reply);
        EXPECT_EQ(data, row.data) << (byteByByte ? "byte by byte" : "whole");
        EXPECT_EQ(reply, row.reply) << (byteByByte ? "byte by byte" : "whole");
    }
}

const StreamRow kStreams[] = {
    {"plain text", false, "HELLO\r\n", "HELLO\r\n", ""},
    {"doubled IAC is one 0xFF", false, B({'a', kIac, kIac, 'b'}), B({'a', 0xFF, 'b'}), ""},
    {"every byte but IAC passes", false, B({0, 1, 0x7F, 0x80, 0xFE}), B({0, 1, 0x7F, 0x80, 0xFE}), ""},
    {"NOP and GA carry nothing", false, B({'x', kIac, 241, kIac, 249, 'y'}), "xy", ""},
    {"unwanted DO refused", false, B({kIac, kDo, 24}), "", B({kIac, kWont, 24})},
    {"unwanted WILL refused", false, B({kIac, kWill, kEcho}), "", B({kIac, kDont, kEcho})},
    {"COM-PORT refused without RFC 2217", false, B({kIac, kDo, kComPort}), "", B({kIac, kWont, kComPort})},
    {"answers to our own asks are not answered", true,
     B({kIac, kDo, kBinary, kIac, kWill, kBinary, kIac, kDo, kSga, kIac, kWill, kSga, kIac, kDo, kComPort}), "", ""},
    {"DONT of an agreed option is answered once", false,
     B({kIac, kDo, kBinary, kIac, kDont, kBinary, kIac, kDont, kBinary}), "", B({kIac, kWont, kBinary})},
    // What ser2net 4.3 sends a new client of a telnet(rfc2217) accepter.
    {"ser2net greeting", true, B({0xff, 0xfb, 0x03, 0xff, 0xfd, 0x03, 0xff, 0xfb, 0x01, 0xff, 0xfe,
                                  0x01, 0xff, 0xfd, 0x00, 0xff, 0xfb, 0x00, 0xff, 0xfd, 0x2c}),
     "", B({kIac, kDont, kEcho})},
    {"CR NUL is CR outside binary", false, B({'a', '\r', 0, 'b', '\r', '\n'}), "a\rb\r\n", ""},
    {"CR NUL stays in binary", false, B({kIac, kWill, kBinary, '\r', 0}), B({'\r', 0}), ""},
    {"subnegotiation is not data", true, B({'a', kIac, kSb, kComPort, 101, 0, 0, 0x25, 0x80, kIac, kSe, 'b'}), "ab",
     ""},
    {"subnegotiation cut by a command ends there", true, B({kIac, kSb, kComPort, 101, kIac, kWill, kEcho, 'z'}), "z",
     B({kIac, kDont, kEcho})},
};

INSTANTIATE_TEST_SUITE_P(Rows, TelnetStream, ::testing::ValuesIn(kStreams),
                         [](const auto& row) { return test::ParamName(row.param.name); });

TEST(TelnetCodec, ComPortAnswersKeepTheirValuesWithIacUndoubled) {
    TelnetCodec codec(true);
    std::string out, data, reply;
    codec.Start(out);
    // 255 baud: the value's last byte is IAC, doubled on the wire.
    const std::string in = B({kIac,     kSb, kComPort, 101,  0,   0,    0,   kIac,     kIac, kIac, kSe,  kIac, kSb,
                              kComPort, 104, 2,        kIac, kSe, kIac, kSb, kComPort, 107,  0x30, kIac, kSe});
    codec.Receive(reinterpret_cast<const uint8_t*>(in.data()), in.size(), data, reply);
    const std::vector<ComPortAnswer> answers = codec.TakeAnswers();
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0].command, kSetBaudRate);
    EXPECT_EQ(answers[0].Number(), 255u);
    EXPECT_EQ(answers[1].command, kSetStopSize);
    EXPECT_EQ(answers[1].Number(), 2u);
    EXPECT_EQ(answers[2].command, kNotifyModemState);
    EXPECT_EQ(answers[2].value[0], 0x30);
    EXPECT_TRUE(data.empty());
    EXPECT_FALSE(codec.HasAnswers());
}

TEST(TelnetCodec, StartAsksForBinaryAndSgaAndOffersComPortOnlyForRfc2217) {
    std::string plain, rfc;
    TelnetCodec(false).Start(plain);
    TelnetCodec(true).Start(rfc);
    const std::string asks = B({kIac, kWill, kBinary, kIac, kDo, kBinary, kIac, kWill, kSga, kIac, kDo, kSga});
    EXPECT_EQ(plain, asks);
    EXPECT_EQ(rfc, asks + B({kIac, kWill, kComPort}));
}

TEST(TelnetCodec, ServerRefusingComPortIsToldApartFromSilence) {
    TelnetCodec codec(true);
    std::string out, data, reply;
    codec.Start(out);
    EXPECT_FALSE(codec.ComPortAgreed());
    EXPECT_FALSE(codec.ComPortRefused());
    const std::string dont = B({kIac, kDont, kComPort});
    codec.Receive(reinterpret_cast<const uint8_t*>(dont.data()), dont.size(), data, reply);
    EXPECT_TRUE(codec.ComPortRefused());
    EXPECT_TRUE(reply.empty());
}

struct EncodeRow {
    const char* name;
    bool binary;  // the server said DO BINARY
    std::string in;
    std::string wire;
};

class TelnetEncode : public ::testing::TestWithParam<EncodeRow> {};

TEST_P(TelnetEncode, BoardBytesOnTheWire) {
    const EncodeRow& row = GetParam();
    TelnetCodec codec(false);
    std::string out, data, reply;
    codec.Start(out);
    if (row.binary) {
        const std::string doBinary = B({kIac, kDo, kBinary});
        codec.Receive(reinterpret_cast<const uint8_t*>(doBinary.data()), doBinary.size(), data, reply);
    }
    std::string wire;
    codec.Encode(reinterpret_cast<const uint8_t*>(row.in.data()), row.in.size(), wire);
    EXPECT_EQ(wire, row.wire);
}

const EncodeRow kEncodes[] = {
    {"IAC doubled", true, B({1, 0xFF, 2}), B({1, 0xFF, 0xFF, 2})},
    {"CR alone in binary", true, "a\rb", "a\rb"},
    {"CR NUL outside binary", false, "a\rb", B({'a', '\r', 0, 'b'})},
    {"IAC doubled outside binary", false, B({0xFF}), B({0xFF, 0xFF})},
};

INSTANTIATE_TEST_SUITE_P(Rows, TelnetEncode, ::testing::ValuesIn(kEncodes),
                         [](const auto& row) { return test::ParamName(row.param.name); });

}  // namespace
}  // namespace vex
