#pragma once

#include <cstddef>
#include <string>
#include <vector>

// One message between the program and its script worker (WZScriptWorker):
// a kind, a few numbers and a few texts, each kind with a fixed number of
// both. On the wire: the length of the rest (4 bytes), the kind and the
// two counts (a byte each), the numbers (8 bytes each), then each text as
// its length (4 bytes) and its bytes; every integer little-endian.
//
//   Hello   worker:  [version]                               []
//   Run     program: [mode, allowance ms, ticking, clock]    [code, name]
//   Result  worker:  [status, line, clock]                   [text]
//   Call    worker:  [n0..n4, flags, clock]                  [function, a0..a4]
//   Reply   program: [kind, number, time left ms, cancelled, clock]  [text, ids]
//
// A message whose length is beyond C_MaxMessageBytes, whose counts do not
// fit its kind, or whose texts overrun it is malformed: the program ends
// a worker that sends one.
struct WZScriptMessage
{
    enum Kind : unsigned char { E_Hello = 1, E_Run, E_Result, E_Call, E_Reply };
    Kind kind = E_Hello;
    std::vector<long long> numbers;
    std::vector<std::string> texts;

    static WZScriptMessage make(Kind kind);
};

class WZScriptWire
{
public:
    static const std::size_t C_MaxMessageBytes = 64u << 20;
    static const int C_Version = 1;

    // The message's bytes on the wire; empty when it is larger than
    // C_MaxMessageBytes.
    static std::string encode(const WZScriptMessage& message);

    // Reads one message from the start of `data`: 1 with `used` set to its
    // bytes, 0 when more bytes are needed, -1 when it is malformed.
    static int decode(const char* data, std::size_t size, std::size_t& used, WZScriptMessage& out);

    // Writes all bytes to the socket; false when it is closed. Never raises
    // SIGPIPE.
    [[nodiscard]] static bool send_all(int fd, const std::string& bytes);

    // Reads one whole message, waiting as long as it takes (the worker's
    // side); false when the socket closed or the message is malformed.
    [[nodiscard]] static bool receive(int fd, std::string& buffer, WZScriptMessage& out);
};
