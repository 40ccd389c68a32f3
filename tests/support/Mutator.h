#pragma once
// Damaged copies of a good file for the readers' mutation tests: from seed
// bytes, a fixed number of deterministic mutations (bit flips, byte writes,
// truncations, duplicated and dropped ranges, extreme numbers written over
// binary words or over the numbers of a text file). Copy i of a seed is the
// same on every run and machine, so a failure names the copy that shows it.
// Each copy lies in a heap block of exactly its length, so that a read past
// its end shows under AddressSanitizer.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Mutate {

enum class Kind : uint8_t {
    FlipBits,        // one to four bits flipped
    SetByte,         // one byte set to 0x00, 0xFF, 0x7F, 0x80 or any value
    Truncate,        // cut to a shorter length (0 included)
    DuplicateRange,  // a range written again right after itself
    DropRange,       // a range taken out
    ExtremeWord,     // a 1, 2, 4 or 8-byte word set to 0, -1, a signed limit, NaN, infinity or 1e30
    ExtremeNumber,   // a decimal number in text replaced by 2147483648, -1, 1e39, nan, ...
};
char const* KindName(Kind kind);

class Copy {
public:
    Copy(std::vector<uint8_t> const& bytes, Kind kind, size_t index, std::string what);
    Copy(Copy&&) = default;
    Copy& operator=(Copy&&) = default;

    uint8_t* data() { return m_bytes.get(); }
    uint8_t const* data() const { return m_bytes.get(); }
    size_t size() const { return m_length; }
    std::string_view text() const { return {reinterpret_cast<char const*>(m_bytes.get()), m_length}; }  // no terminator
    std::vector<uint8_t> vector() const { return {data(), data() + m_length}; }
    Kind kind() const { return m_kind; }
    size_t index() const { return m_index; }            // position in the run: pass it to Make to get this copy again
    std::string const& what() const { return m_what; }  // "copy 812: dropped 14 bytes at 96"
    bool WriteFile(std::string const& path) const;      // for readers that take a path

private:
    std::unique_ptr<uint8_t[]> m_bytes;  // exactly m_length bytes (one byte when empty, never read)
    size_t m_length;
    Kind m_kind;
    size_t m_index;
    std::string m_what;
};

class Mutator {
public:
    // `salt` varies the run for a second seed of the same reader.
    explicit Mutator(std::span<uint8_t const> seed, uint64_t salt = 0);
    explicit Mutator(std::string_view seed, uint64_t salt = 0);

    Copy Make(size_t index) const;  // the same copy for the same seed, salt and index
    bool seedIsText() const { return m_text; }  // text seeds get ExtremeNumber, binary ones ExtremeWord

    // Calls fn(Copy&) for copies 0 .. count-1 and answers count; a reader
    // that works in place may change the copy.
    template <typename Fn>
    size_t ForEach(size_t count, Fn&& fn) const
    {
        for (size_t i = 0; i < count; ++i) {
            Copy copy = Make(i);
            fn(copy);
        }
        return count;
    }

private:
    struct Number { size_t at, length; };
    std::vector<uint8_t> m_seed;
    uint64_t m_salt;
    bool m_text;
    std::vector<Number> m_numbers;  // decimal numbers of a text seed
};

// A copy of `bytes` in a block of exactly its length.
Copy Exact(std::span<uint8_t const> bytes, std::string what = "seed");

} // namespace Mutate
