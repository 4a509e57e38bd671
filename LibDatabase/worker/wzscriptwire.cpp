/*
 * Turns the struct of each message kind into bytes for a stream socket and back. On the way out,
 * `message` puts a struct's fields at fixed places in `numbers` and `texts`, `encode` frames them
 * and `send_all` writes the frame. On the way in, `receive` gathers bytes in the caller's buffer
 * until `decode` finds a whole frame, and `read` moves its fields into the struct. Both ways rest
 * on `C_Shapes`: `make` sizes a message by it, `decode` and `of_kind` refuse one that differs.
 */
#include "LibDatabase/worker/wzscriptwire.h"

#include <sys/socket.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <utility>

const std::size_t WZScriptWire::C_MaxMessageBytes;
const int WZScriptWire::C_Version;

namespace {

// The numbers and texts of each kind, by kind (0 is no kind).
struct Shape
{
    std::size_t numbers;
    std::size_t texts;
};
// Indexed by the value of `Kind`, so the order must follow the enum. E_Call is 4, hence {8, 6}:
// five argument numbers with flags, clock and used time, and the function with five argument
// texts.
const Shape C_Shapes[] = {{0, 0}, {1, 0}, {5, 2}, {4, 1}, {8, 6}, {5, 2}};
const std::size_t C_Kinds = sizeof(C_Shapes) / sizeof(C_Shapes[0]);

void put(std::string& out, std::uint64_t value, int bytes)
{
    // Shifting, not copying memory, keeps the order the same on any machine: 300 in 4 bytes goes
    // out as 2C 01 00 00.
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint64_t get(const char* data, int bytes)
{
    std::uint64_t value = 0;
    // The cast to unsigned char comes first: a byte of 0x80 or more in a signed char would
    // otherwise spread its sign over the higher bits. Widening before the shift allows shifts of
    // 32 and more.
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(data[i])) << (8 * i);
    return value;
}

} // namespace

WZScriptMessage WZScriptMessage::make(Kind kind)
{
    WZScriptMessage message;
    message.kind = kind;
    message.numbers.assign(C_Shapes[kind].numbers, 0);
    message.texts.assign(C_Shapes[kind].texts, std::string());
    return message;
}

namespace {

// Whether the message is of the kind, with the counts of its kind.
bool of_kind(const WZScriptMessage& message, WZScriptMessage::Kind kind)
{
    // The counts are checked before `read` indexes the vectors; a refused message leaves the
    // caller's struct untouched.
    return message.kind == kind && message.numbers.size() == C_Shapes[kind].numbers
           && message.texts.size() == C_Shapes[kind].texts;
}

} // namespace

// The places of each kind's fields, written and read side by side.

WZScriptMessage WZScriptWire::message(WZScriptHello hello)
{
    WZScriptMessage message = WZScriptMessage::make(WZScriptMessage::E_Hello);
    message.numbers[0] = hello.version;
    return message;
}

bool WZScriptWire::read(WZScriptMessage message, WZScriptHello& out)
{
    if (!of_kind(message, WZScriptMessage::E_Hello))
        return false;
    out.version = message.numbers[0];
    return true;
}

WZScriptMessage WZScriptWire::message(WZScriptRun run)
{
    WZScriptMessage message = WZScriptMessage::make(WZScriptMessage::E_Run);
    // The list replaces the vector `make` sized, so it must hold exactly the count in `C_Shapes`;
    // with another, `of_kind` and `decode` would refuse the message.
    message.numbers = {run.mode, run.allowanceMs, run.ticking ? 1 : 0, run.clock, run.document};
    message.texts[0] = std::move(run.code);
    message.texts[1] = std::move(run.name);
    return message;
}

bool WZScriptWire::read(WZScriptMessage message, WZScriptRun& out)
{
    if (!of_kind(message, WZScriptMessage::E_Run))
        return false;
    out.mode = message.numbers[0];
    out.allowanceMs = message.numbers[1];
    out.ticking = message.numbers[2] != 0;
    out.clock = message.numbers[3];
    out.document = message.numbers[4];
    out.code = std::move(message.texts[0]);
    out.name = std::move(message.texts[1]);
    return true;
}

WZScriptMessage WZScriptWire::message(WZScriptResult result)
{
    WZScriptMessage message = WZScriptMessage::make(WZScriptMessage::E_Result);
    message.numbers = {result.status, result.line, result.clock, result.usedMs};
    message.texts[0] = std::move(result.text);
    return message;
}

bool WZScriptWire::read(WZScriptMessage message, WZScriptResult& out)
{
    if (!of_kind(message, WZScriptMessage::E_Result))
        return false;
    out.status = message.numbers[0];
    out.line = message.numbers[1];
    out.clock = message.numbers[2];
    out.usedMs = message.numbers[3];
    out.text = std::move(message.texts[0]);
    return true;
}

WZScriptMessage WZScriptWire::message(WZScriptCall call)
{
    WZScriptMessage message = WZScriptMessage::make(WZScriptMessage::E_Call);
    message.texts[0] = std::move(call.function);
    // The function has text 0, so argument i is number i but text i + 1. The fixed places 5 to 7
    // below hold only while C_Arguments is 5.
    for (std::size_t i = 0; i < WZScriptCall::C_Arguments; ++i) {
        message.numbers[i] = call.numbers[i];
        message.texts[i + 1] = std::move(call.texts[i]);
    }
    message.numbers[5] = call.flags;
    message.numbers[6] = call.clock;
    message.numbers[7] = call.usedMs;
    return message;
}

bool WZScriptWire::read(WZScriptMessage message, WZScriptCall& out)
{
    if (!of_kind(message, WZScriptMessage::E_Call))
        return false;
    out.function = std::move(message.texts[0]);
    for (std::size_t i = 0; i < WZScriptCall::C_Arguments; ++i) {
        out.numbers[i] = message.numbers[i];
        out.texts[i] = std::move(message.texts[i + 1]);
    }
    out.flags = message.numbers[5];
    out.clock = message.numbers[6];
    out.usedMs = message.numbers[7];
    return true;
}

WZScriptMessage WZScriptWire::message(WZScriptReply reply)
{
    WZScriptMessage message = WZScriptMessage::make(WZScriptMessage::E_Reply);
    message.numbers = {reply.kind, reply.number, reply.timeLeftMs, reply.cancelled ? 1 : 0, reply.clock};
    message.texts[0] = std::move(reply.text);
    message.texts[1] = std::move(reply.ids);
    return message;
}

bool WZScriptWire::read(WZScriptMessage message, WZScriptReply& out)
{
    if (!of_kind(message, WZScriptMessage::E_Reply))
        return false;
    out.kind = message.numbers[0];
    out.number = message.numbers[1];
    out.timeLeftMs = message.numbers[2];
    out.cancelled = message.numbers[3] != 0;
    out.clock = message.numbers[4];
    out.text = std::move(message.texts[0]);
    out.ids = std::move(message.texts[1]);
    return true;
}

std::string WZScriptWire::encode(const WZScriptMessage& message)
{
    // Counts what follows the length field. A result with the text "ok" is 3 + 4 * 8 + 4 + 2 = 41,
    // so 45 bytes on the wire.
    std::size_t size = 3 + 8 * message.numbers.size();
    for (const std::string& text : message.texts)
        size += 4 + text.size();
    // The same limit as in `decode`, so the receiver does not refuse the length of a frame made
    // here. It also keeps each text's length within its 4 bytes.
    if (size > C_MaxMessageBytes)
        return std::string();
    std::string out;
    out.reserve(4 + size);
    put(out, size, 4);
    out += static_cast<char>(message.kind);
    out += static_cast<char>(message.numbers.size());
    out += static_cast<char>(message.texts.size());
    // A negative number travels as its two's complement: -1 is eight FF bytes, and `decode` casts
    // it back.
    for (const long long number : message.numbers)
        put(out, static_cast<std::uint64_t>(number), 8);
    for (const std::string& text : message.texts) {
        put(out, text.size(), 4);
        out += text;
    }
    return out;
}

int WZScriptWire::decode(const char* data, std::size_t size, std::size_t& used, WZScriptMessage& out)
{
    if (size < 4)
        return 0;
    const std::size_t length = get(data, 4);
    // Judged before the body has arrived, so that a wrong length is not waited for. At least 3
    // means the kind and both counts can be read below.
    if (length < 3 || length > C_MaxMessageBytes)
        return -1;
    if (size < 4 + length)
        return 0;
    const char* p = data + 4;
    const char* end = p + length;
    const unsigned kind = static_cast<unsigned char>(p[0]);
    // Kind 0 has a row in `C_Shapes` only to fill the index.
    if (kind == 0 || kind >= C_Kinds)
        return -1;
    const Shape shape = C_Shapes[kind];
    if (static_cast<unsigned char>(p[1]) != shape.numbers || static_cast<unsigned char>(p[2]) != shape.texts)
        return -1;
    p += 3;
    if (static_cast<std::size_t>(end - p) < 8 * shape.numbers)
        return -1;
    // From here `out` is overwritten, so after -1 it may hold part of a message.
    out.kind = static_cast<WZScriptMessage::Kind>(kind);
    out.numbers.clear();
    out.texts.clear();
    for (std::size_t i = 0; i < shape.numbers; ++i, p += 8)
        out.numbers.push_back(static_cast<long long>(get(p, 8)));
    for (std::size_t i = 0; i < shape.texts; ++i) {
        if (end - p < 4)
            return -1;
        const std::size_t textLength = get(p, 4);
        p += 4;
        // Compares with the bytes left instead of advancing `p` first, which could take it past
        // the end of the data.
        if (static_cast<std::size_t>(end - p) < textLength)
            return -1;
        out.texts.emplace_back(p, textLength);
        p += textLength;
    }
    // Bytes left over within the frame make it malformed too.
    if (p != end)
        return -1;
    // Set on success only. Bytes of `data` beyond it belong to the next message.
    used = 4 + length;
    return 1;
}

bool WZScriptWire::send_all(int fd, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // The socket may take only part of the bytes, so each turn goes on from `sent`.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    // Empty bytes are what `encode` gives for a message that is too large, so they count as a
    // failure, not as sent.
    return !bytes.empty();
}

bool WZScriptWire::receive(int fd, std::string& buffer, WZScriptMessage& out)
{
    for (;;) {
        std::size_t used = 0;
        // Decoded before any `recv`: an earlier chunk may have brought this message whole, and
        // waiting for more could then block without end. The caller must therefore keep the same
        // buffer from call to call.
        const int decoded = decode(buffer.data(), buffer.size(), used, out);
        if (decoded < 0)
            return false;
        if (decoded > 0) {
            buffer.erase(0, used);
            return true;
        }
        char chunk[1 << 16];
        const ssize_t n = ::recv(fd, chunk, sizeof(chunk), 0);
        if (n < 0 && errno == EINTR)
            continue;
        // 0 means the other side closed; a message cut short by that stays in the buffer and is
        // not handed on.
        if (n <= 0)
            return false;
        buffer.append(chunk, static_cast<std::size_t>(n));
    }
}
