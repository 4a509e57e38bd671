#include "LibCore/values/wzcrytpo.h"

#include "LibCore/diagnostics/wzbyteorder.h"

#include <QCryptographicHash>
#include <QString>

#include <algorithm>
#include <cstring>

std::string WZCrytpo::md5hash(const std::string& text)
{
    // The hash covers the text up to its first NUL, as stored digests
    // were made.
    const QByteArray bytes = QString::fromStdString(text.substr(0, text.find('\0'))).toLatin1();
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toStdString();
}

unsigned long long WZCrytpo::fnv1a64(const char* bytes, std::size_t size, unsigned long long hash)
{
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= static_cast<unsigned char>(bytes[i]);
        hash *= 1099511628211ULL;
    }
    return hash;
}

namespace {

constexpr unsigned long long C_Prime1 = 0x9e3779b185ebca87ULL;
constexpr unsigned long long C_Prime2 = 0xc2b2ae3d27d4eb4fULL;
constexpr unsigned long long C_Prime3 = 0x165667b19e3779f9ULL;
constexpr unsigned long long C_Prime4 = 0x85ebca77c2b2ae63ULL;

inline unsigned long long rotate_left(unsigned long long word, int bits)
{
    return (word << bits) | (word >> (64 - bits));
}

// The word at `bytes`, its first byte the lowest, on any machine.
inline unsigned long long little_word(const unsigned char* bytes)
{
    unsigned long long word = 0;
    if (C_LowByteFirst) {
        std::memcpy(&word, bytes, sizeof word);
    } else {
        for (int i = 7; i >= 0; --i)
            word = (word << 8) | bytes[i];
    }
    return word;
}

// One word into a lane: multiplied, spread by a rotation, multiplied again.
inline unsigned long long mix(unsigned long long lane, unsigned long long word)
{
    return rotate_left(lane + word * C_Prime2, 31) * C_Prime1;
}

// One stripe into the four lanes.
inline void stripe_round(unsigned long long (&lanes)[4], const unsigned char* stripe)
{
    lanes[0] = mix(lanes[0], little_word(stripe));
    lanes[1] = mix(lanes[1], little_word(stripe + 8));
    lanes[2] = mix(lanes[2], little_word(stripe + 16));
    lanes[3] = mix(lanes[3], little_word(stripe + 24));
}

} // namespace

void WZCrytpo::WordHash::take_stripe(const unsigned char* stripe)
{
    stripe_round(m_lanes, stripe);
}

void WZCrytpo::WordHash::add(const char* bytes, std::size_t size)
{
    const auto* at = reinterpret_cast<const unsigned char*>(bytes);
    m_total += size;
    // The bytes a block left short of a stripe are topped up first.
    if (m_tailSize > 0) {
        const std::size_t taken = std::min(size, C_Stripe - m_tailSize);
        std::memcpy(m_tail + m_tailSize, at, taken);
        m_tailSize += taken;
        at += taken;
        size -= taken;
        if (m_tailSize < C_Stripe)
            return;
        take_stripe(m_tail);
        m_tailSize = 0;
    }
    // The whole stripes (nearly every byte of a block) go through lanes
    // held in registers, stored once at the end rather than per stripe.
    unsigned long long lanes[4] = {m_lanes[0], m_lanes[1], m_lanes[2], m_lanes[3]};
    for (; size >= C_Stripe; at += C_Stripe, size -= C_Stripe)
        stripe_round(lanes, at);
    std::copy(lanes, lanes + 4, m_lanes);
    if (size > 0) {
        std::memcpy(m_tail, at, size);
        m_tailSize = size;
    }
}

unsigned long long WZCrytpo::WordHash::value() const
{
    unsigned long long hash = rotate_left(m_lanes[0], 1) + rotate_left(m_lanes[1], 7) + rotate_left(m_lanes[2], 12)
                              + rotate_left(m_lanes[3], 18);
    for (unsigned long long lane : m_lanes)
        hash = (hash ^ mix(0, lane)) * C_Prime1 + C_Prime4;
    hash += m_total;
    // The last bytes short of a stripe: words, then single bytes.
    std::size_t at = 0;
    for (; at + 8 <= m_tailSize; at += 8)
        hash = rotate_left(hash ^ mix(0, little_word(m_tail + at)), 27) * C_Prime1 + C_Prime4;
    for (; at < m_tailSize; ++at)
        hash = rotate_left(hash ^ (m_tail[at] * 0x27d4eb2f165667c5ULL), 11) * C_Prime1;
    // Every bit of the result depends on every bit of the state.
    hash ^= hash >> 33;
    hash *= C_Prime2;
    hash ^= hash >> 29;
    hash *= C_Prime3;
    hash ^= hash >> 32;
    return hash;
}
