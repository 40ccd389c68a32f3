#include "Mutator.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>

namespace Mutate {

namespace {

// splitmix64: a fixed, well-mixed sequence from any start, the same on every
// compiler (std::uniform_int_distribution is not).
class Random {
public:
    explicit Random(uint64_t state) : m_state(state) {}
    uint64_t Next()
    {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    size_t Below(size_t n) { return n ? static_cast<size_t>(Next() % n) : 0; }
    // Mostly short lengths, now and then long ones, in 1..limit.
    size_t Length(size_t limit)
    {
        if (limit <= 1)
            return 1;
        const size_t cap = size_t {1} << Below(std::bit_width(limit));
        return 1 + Below(std::min(cap, limit));
    }

private:
    uint64_t m_state;
};

uint64_t Hash(std::span<uint8_t const> bytes)
{
    uint64_t h = 0xCBF29CE484222325ull;
    for (const uint8_t b : bytes)
        h = (h ^ b) * 0x100000001B3ull;
    return h;
}

bool LooksLikeText(std::span<uint8_t const> bytes)
{
    if (bytes.empty())
        return false;
    size_t printable = 0;
    for (const uint8_t b : bytes) {
        if (b == 0)
            return false;
        printable += (b >= 0x20 && b < 0x7F) || b == '\n' || b == '\r' || b == '\t' || b >= 0x80;
    }
    return printable * 100 >= bytes.size() * 98;
}

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool IsNameChar(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || IsDigit(c); }

// Each digit run not inside a name, with a sign, a fraction and an exponent.
template <typename Out>
void FindNumbers(std::vector<uint8_t> const& s, Out& out)
{
    for (size_t i = 0; i < s.size();) {
        if (!IsDigit(s[i]) || (i > 0 && (IsNameChar(s[i - 1]) || s[i - 1] == '.'))) {
            ++i;
            continue;
        }
        size_t start = i;
        if (start > 0 && (s[start - 1] == '-' || s[start - 1] == '+'))
            --start;
        while (i < s.size() && IsDigit(s[i]))
            ++i;
        if (i + 1 < s.size() && s[i] == '.' && IsDigit(s[i + 1]))
            for (++i; i < s.size() && IsDigit(s[i]); ++i) {}
        if (i + 1 < s.size() && (s[i] == 'e' || s[i] == 'E')) {
            size_t j = i + 1;
            if (j < s.size() && (s[j] == '-' || s[j] == '+'))
                ++j;
            if (j < s.size() && IsDigit(s[j]))
                for (i = j; i < s.size() && IsDigit(s[i]); ++i) {}
        }
        out.push_back({start, i - start});
    }
}

constexpr std::array<char const*, 16> kExtremeText = {
    "2147483647", "2147483648", "-2147483648", "-2147483649", "4294967295", "4294967296",
    "-1", "0", "65536", "99999999999999999999", "1e39", "-1e39", "1e-45", "nan", "inf", "-0",
};

uint64_t ExtremeValue(Random& r, size_t width)
{
    const uint64_t ones = width == 8 ? ~uint64_t {0} : (uint64_t {1} << (width * 8)) - 1;
    const uint64_t sign = uint64_t {1} << (width * 8 - 1);
    switch (width == 4 ? r.Below(10) : width == 8 ? r.Below(8) : r.Below(5)) {
    case 0: return 0;
    case 1: return ones;
    case 2: return sign - 1;    // largest signed
    case 3: return sign;        // smallest signed
    case 4: return ones >> 4;   // a large count that is no limit
    case 5: return width == 4 ? 0x7FC00000u : 0x7FF8000000000000ull;  // NaN
    case 6: return width == 4 ? 0x7F800000u : 0x7FF0000000000000ull;  // +infinity
    case 7: return width == 4 ? 0x7149F2CAu : 0x46293E5939A08CEAull;  // 1e30
    case 8: return 0xFF800000u;  // −infinity
    default: return 0x80000000u; // −0.0f
    }
}

} // namespace

char const* KindName(Kind kind)
{
    switch (kind) {
    case Kind::FlipBits: return "flipped bits";
    case Kind::SetByte: return "set a byte";
    case Kind::Truncate: return "truncated";
    case Kind::DuplicateRange: return "duplicated a range";
    case Kind::DropRange: return "dropped a range";
    case Kind::ExtremeWord: return "extreme word";
    case Kind::ExtremeNumber: return "extreme number";
    }
    return "?";
}

Copy::Copy(std::vector<uint8_t> const& bytes, Kind kind, size_t index, std::string what)
    : m_bytes(new uint8_t[bytes.empty() ? 1 : bytes.size()]), m_length(bytes.size()), m_kind(kind), m_index(index), m_what(std::move(what))
{
    if (!bytes.empty())
        std::memcpy(m_bytes.get(), bytes.data(), bytes.size());
}

bool Copy::WriteFile(std::string const& path) const
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(data(), 1, m_length, f) == m_length;
    return std::fclose(f) == 0 && ok;
}

Mutator::Mutator(std::span<uint8_t const> seed, uint64_t salt)
    : m_seed(seed.begin(), seed.end()), m_salt(Hash(seed) ^ (salt * 0x2545F4914F6CDD1Dull)), m_text(LooksLikeText(seed))
{
    if (m_text)
        FindNumbers(m_seed, m_numbers);
}

Mutator::Mutator(std::string_view seed, uint64_t salt)
    : Mutator(std::span<uint8_t const>(reinterpret_cast<uint8_t const*>(seed.data()), seed.size()), salt)
{
}

Copy Mutator::Make(size_t index) const
{
    Random r(m_salt + index * 0x632BE59BD9B4E019ull);
    std::vector<uint8_t> b = m_seed;
    const size_t n = b.size();
    // The kinds take turns, so that every run of seven holds each of them.
    Kind kind = static_cast<Kind>(index % 7);
    if (kind == Kind::ExtremeWord && m_text && !m_numbers.empty())
        kind = Kind::ExtremeNumber;
    else if (kind == Kind::ExtremeNumber && (!m_text || m_numbers.empty()))
        kind = m_text ? Kind::SetByte : Kind::ExtremeWord;
    if (n == 0)
        kind = Kind::DuplicateRange;  // nothing to damage; the copy stays empty

    char what[160];
    const int head = std::snprintf(what, sizeof what, "copy %zu: ", index);
    char* w = what + head;
    const size_t room = sizeof what - static_cast<size_t>(head);

    switch (kind) {
    case Kind::FlipBits: {
        const size_t at = r.Below(n);
        uint8_t mask = 0;
        for (size_t k = 0, flips = 1 + r.Below(4); k < flips; ++k)
            mask |= static_cast<uint8_t>(1u << r.Below(8));
        b[at] ^= mask;
        std::snprintf(w, room, "flipped bits 0x%02X of byte %zu", mask, at);
        break;
    }
    case Kind::SetByte: {
        const size_t at = r.Below(n);
        static constexpr uint8_t kValues[] = {0x00, 0xFF, 0x7F, 0x80};
        b[at] = r.Below(3) ? kValues[r.Below(4)] : static_cast<uint8_t>(r.Next());
        std::snprintf(w, room, "byte %zu set to 0x%02X", at, b[at]);
        break;
    }
    case Kind::Truncate: {
        // Near the end as often as anywhere: a reader's last check is the one most often missing.
        const size_t length = r.Below(2) ? r.Below(n) : n - r.Length(n);
        b.resize(length);
        std::snprintf(w, room, "cut to %zu of %zu bytes", length, n);
        break;
    }
    case Kind::DuplicateRange: {
        if (n == 0) {
            std::snprintf(w, room, "empty");
            break;
        }
        const size_t at = r.Below(n);
        const size_t length = r.Length(n - at);
        b.insert(b.begin() + static_cast<std::ptrdiff_t>(at + length), m_seed.begin() + static_cast<std::ptrdiff_t>(at),
            m_seed.begin() + static_cast<std::ptrdiff_t>(at + length));
        std::snprintf(w, room, "%zu bytes at %zu written twice", length, at);
        break;
    }
    case Kind::DropRange: {
        const size_t at = r.Below(n);
        const size_t length = r.Length(n - at);
        b.erase(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + length));
        std::snprintf(w, room, "dropped %zu bytes at %zu", length, at);
        break;
    }
    case Kind::ExtremeWord: {
        static constexpr size_t kWidths[] = {1, 2, 4, 4, 4, 8};
        size_t width = kWidths[r.Below(6)];
        while (width > n)
            width /= 2;
        // Mostly on the word's own alignment, as stored fields lie.
        size_t at = r.Below(n - width + 1);
        if (r.Below(4))
            at -= at % width;
        const uint64_t value = ExtremeValue(r, width);
        const bool big = r.Below(2);
        for (size_t k = 0; k < width; ++k)
            b[at + k] = static_cast<uint8_t>(value >> (8 * (big ? width - 1 - k : k)));
        std::snprintf(w, room, "%zu-byte word at %zu set to 0x%llX (%s)", width, at, static_cast<unsigned long long>(value), big ? "big-endian" : "little-endian");
        break;
    }
    case Kind::ExtremeNumber: {
        const Number number = m_numbers[r.Below(m_numbers.size())];
        char const* text = kExtremeText[r.Below(kExtremeText.size())];
        const size_t length = std::strlen(text);
        b.erase(b.begin() + static_cast<std::ptrdiff_t>(number.at), b.begin() + static_cast<std::ptrdiff_t>(number.at + number.length));
        b.insert(b.begin() + static_cast<std::ptrdiff_t>(number.at), text, text + length);
        std::snprintf(w, room, "number at %zu (%zu chars) replaced by %s", number.at, number.length, text);
        break;
    }
    }
    return Copy(b, kind, index, what);
}

Copy Exact(std::span<uint8_t const> bytes, std::string what)
{
    return Copy(std::vector<uint8_t>(bytes.begin(), bytes.end()), Kind::FlipBits, 0, std::move(what));
}

} // namespace Mutate
