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
//   Run     program: [mode, allowance ms, ticking, clock, document]  [code, name]
//   Result  worker:  [status, line, clock, used ms]          [text]
//   Call    worker:  [n0..n4, flags, clock, used ms]         [function, a0..a4]
//   Reply   program: [kind, number, time left ms, cancelled, clock]  [text, ids]
//
// Code reads and writes a message through the struct of its kind below, by
// the names of its fields: only WZScriptWire knows where each field lies.
// The program and its worker are always the same build; a change of the
// places or the counts is a new C_Version.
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

    // A message of the kind with its numbers zero and its texts empty.
    static WZScriptMessage make(Kind kind);
};

// The worker is ready to evaluate: sent once, when its engines are built.
struct WZScriptHello
{
    long long version = 0;
};

// An evaluation the program hands over.
struct WZScriptRun
{
    long long mode = 0;        // WZScriptWorker::Mode
    long long allowanceMs = 0; // the time it may take
    bool ticking = false;      // the watch's clock is a test's (WZScriptWatch::is_ticking)
    long long clock = 0;       // the program's watch clock
    // Whose code it is: the document session's number
    // (WZScriptWorker::evaluate), 0 for code of no document.
    long long document = 0;
    std::string code;
    std::string name; // the script's name, "" for an expression
};

// How an evaluation ended, in the worker.
struct WZScriptResult
{
    long long status = 0; // WZScriptWorker::Outcome::Status, E_Done to E_Cancelled
    long long line = -1;  // where it threw or was stopped, -1 when unknown
    long long clock = 0;  // the worker's watch clock
    // The time the worker used since it took the program's last message
    // (its processor time, or the ticks of a test's clock): what the
    // evaluation is charged for it.
    long long usedMs = 0;
    std::string text; // the value, or what was thrown
};

// A host function called by the evaluation, for the program to do.
struct WZScriptCall
{
    static const std::size_t C_Arguments = 5;
    std::string function;
    // Each argument as a text, as a number, and as a flag (bit i).
    std::string texts[C_Arguments];
    long long numbers[C_Arguments] = {};
    long long flags = 0;
    long long clock = 0;  // the worker's watch clock
    long long usedMs = 0; // as WZScriptResult's
};

// The program's answer to a call.
struct WZScriptReply
{
    long long kind = 0; // the kind of value (WZDBScriptHost's)
    long long number = 0;
    long long timeLeftMs = 0; // the time the evaluation has left
    bool cancelled = false;   // a prompt of the run was cancelled
    long long clock = 0;      // the program's watch clock
    std::string text;
    std::string ids; // 4 bytes an id, in the machine's order
};

class WZScriptWire
{
public:
    static const std::size_t C_MaxMessageBytes = 64u << 20;
    static const int C_Version = 3;

    // The message of each kind, and back (taken by value: a caller that
    // is done with one moves it, and its texts are not copied): `read` is
    // false when the message is of another kind or not of its counts.
    static WZScriptMessage message(WZScriptHello hello);
    static WZScriptMessage message(WZScriptRun run);
    static WZScriptMessage message(WZScriptResult result);
    static WZScriptMessage message(WZScriptCall call);
    static WZScriptMessage message(WZScriptReply reply);
    [[nodiscard]] static bool read(WZScriptMessage message, WZScriptHello& out);
    [[nodiscard]] static bool read(WZScriptMessage message, WZScriptRun& out);
    [[nodiscard]] static bool read(WZScriptMessage message, WZScriptResult& out);
    [[nodiscard]] static bool read(WZScriptMessage message, WZScriptCall& out);
    [[nodiscard]] static bool read(WZScriptMessage message, WZScriptReply& out);

    // The message's bytes on the wire; empty when it is larger than
    // C_MaxMessageBytes (too long to hand over: nothing is sent).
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
