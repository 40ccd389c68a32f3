/*
 * Turns a block of compiled fragments into records and joins chosen records into one shader token
 * stream. GatherFragments must run first: it walks the block through a bounds-checked reader and
 * notes, beside each named register, where the tokens use it. LinkFragments leaves those records
 * unchanged, picks one register number per name, then writes the version, constant table,
 * declarations, default definitions and fragment tokens in that order. The two steps share just
 * the FragmentLinker, whose positions serve as handles.
 */
#include "platform/extras/shaderasm/FragmentLinker.h"

#include "platform/d3d9/d3d9types.h"

#include <cstring>
#include <iterator>
#include <map>

namespace QEL {

namespace {

// The same word closes a fragment's tokens and, in the place of a record's tag, the list itself,
// so a block with one fragment ends in two of them.
constexpr uint32_t kFragmentEndToken = 0x0000FFFFu;

// Little-endian reads of the block, byte by byte so that no alignment is
// needed; a read past the end marks the block bad.
class FragmentBytes {
public:
    FragmentBytes(const void* data, size_t size) : bytes_(static_cast<const uint8_t*>(data)), size_(size) {}

    bool Ok() const { return ok_; }
    size_t Size() const { return size_; }
    uint32_t U32(size_t at)
    {
        // The failure is sticky, so a caller may read several fields and test Ok() once. Comparing
        // by subtraction keeps a huge offset from wrapping: with 10 bytes, offset 7 leaves 3 and
        // fails.
        if (at > size_ || size_ - at < 4) {
            ok_ = false;
            return 0;
        }
        return uint32_t(bytes_[at]) | uint32_t(bytes_[at + 1]) << 8 | uint32_t(bytes_[at + 2]) << 16 | uint32_t(bytes_[at + 3]) << 24;
    }
    uint16_t U16(size_t at)
    {
        if (at > size_ || size_ - at < 2) {
            ok_ = false;
            return 0;
        }
        return uint16_t(bytes_[at] | bytes_[at + 1] << 8);
    }
    // The text must end in a zero byte inside the block. An empty text is valid, so a caller tells
    // failure by Ok(), not by the result.
    std::string Text(size_t at)
    {
        if (at >= size_) {
            ok_ = false;
            return std::string();
        }
        const void* nul = std::memchr(bytes_ + at, 0, size_ - at);
        if (!nul) {
            ok_ = false;
            return std::string();
        }
        return std::string(reinterpret_cast<const char*>(bytes_ + at), static_cast<const char*>(nul));
    }

private:
    const uint8_t* bytes_;
    size_t size_;
    bool ok_ = true;
};

// The letter a parameter token's register type is named with; 0 for none.
char FragmentRegisterLetter(uint32_t token, int major)
{
    // The register type is split: bits 28 to 30 hold its low three bits, bits 11 and 12 the upper
    // two. 0xA0E40005 gives type 2, a constant, while 0xA0E40800 gives 10 and so is not mistaken
    // for one.
    const uint32_t type = ((token >> 28) & 7) | ((token >> 8) & 0x18);
    switch (type) {
    case 0: return 'r';
    case 1: return 'v';
    case 2: return 'c';
    case 7: return 'i';
    case 6: return major > 2 ? 'o' : 0; // shader model 2 texture-coordinate outputs stay put
    default: return 0;
    }
}

// Reads one fragment whose record starts at byte `record`; *next receives
// where the next record starts.
bool GatherOneFragment(FragmentBytes& b, size_t record, Fragment* f, size_t* next)
{
    const size_t base = record + 8; // offsets count from word 2
    const uint32_t nameOffset = b.U32(base), shaderOffset = b.U32(base + 4);
    if (!b.Ok())
        return false;
    f->name = b.Text(base + nameOffset);
    size_t at = base + size_t(shaderOffset);
    // A Direct3D 9 version token has its top bit set. Setting it here lets LinkFragments write the
    // token as it stands.
    f->versionToken = b.U32(at) | 0x80000000u;
    const uint32_t comment = b.U32(at + 4);
    if (!b.Ok() || (comment & 0xFFFF) != 0xFFFE)
        return false;
    // The length in bits 16 to 30 counts the words after the comment token, the "CTAB" word
    // included. The smallest length accepted below, 8, is that word and the 28-byte table header.
    const size_t commentWords = (comment >> 16) & 0x7FFF;
    const size_t table = at + 12; // after the version, the comment token and "CTAB"
    const size_t tableEnd = at + 8 + 4 * commentWords;
    if (commentWords < 8 || tableEnd > b.Size() || b.U32(at + 8) != 0x42415443u) // "CTAB"
        return false;
    f->constantCount = b.U32(table + 12);
    // Dividing the room by the record size bounds the loop before it starts. A comment of 20 words
    // holds a table of 76 bytes, which leaves 48 after the header, so at most 2 constants.
    if (!b.Ok() || f->constantCount > (tableEnd - table - 28) / 20)
        return false;
    for (uint32_t i = 0; i < f->constantCount; ++i) {
        const size_t c = table + 28 + 20 * size_t(i);
        RegisterInfo r;
        const uint32_t name = b.U32(c);
        r.registerSet = b.U16(c + 4);
        r.registerIndex = b.U16(c + 6);
        r.registerCount = b.U16(c + 8);
        const uint16_t reserved = b.U16(c + 10);
        // The field packs two values: 0x0016 gives linked register 5 and low bits 2.
        r.linkedRegister = reserved >> 2;
        r.reservedLowBits = reserved & 3;
        const uint32_t typeOffset = b.U32(c + 12), defaultOffset = b.U32(c + 16);
        // Name, type and default offsets count from the start of the table, not of the block. A
        // type needs its 16 bytes before the table's end.
        if (!b.Ok() || name >= tableEnd - table || typeOffset > tableEnd - table - 16 || tableEnd - table < 16)
            return false;
        r.name = b.Text(table + name);
        const size_t ty = table + typeOffset;
        r.typeClass = b.U16(ty);
        r.type = b.U16(ty + 2);
        r.rows = b.U16(ty + 4);
        r.columns = b.U16(ty + 6);
        r.elements = b.U16(ty + 8);
        r.structMembers = b.U16(ty + 10);
        r.structMemberInfo = b.U32(ty + 12);
        if (defaultOffset != 0) {
            // A 4 by 4 matrix with one element has 16 words. The count is checked against the rest
            // of the table before a word is copied; offset 0 means there is no default.
            const size_t words = size_t(r.rows) * r.columns * r.elements;
            if (defaultOffset > tableEnd - table || words > (tableEnd - table - defaultOffset) / 4)
                return false;
            r.hasDefault = true;
            for (size_t w = 0; w < words; ++w)
                r.defaultValue.push_back(b.U32(table + defaultOffset + 4 * w));
        }
        if (!b.Ok())
            return false;
        f->registers.push_back(std::move(r));
    }
    const int major = int((f->versionToken >> 8) & 0xFF);
    for (at = tableEnd;;) {
        const uint32_t token = b.U32(at);
        if (!b.Ok())
            return false;
        at += 4;
        if (token == kFragmentEndToken)
            break;
        // A comment is copied whole, since its payload may hold words that look like an end token
        // or a register.
        if ((token & 0xFFFF) == 0xFFFE) {
            const size_t words = (token >> 16) & 0x7FFF;
            if (words > (b.Size() - at) / 4)
                return false;
            f->tokens.push_back(token);
            for (size_t w = 0; w < words; ++w, at += 4)
                f->tokens.push_back(b.U32(at));
            continue;
        }
        // Taken before the push, so it is the offset of this token itself: 8 for the third one.
        // LinkFragments divides it by 4 again.
        const size_t position = 4 * f->tokens.size();
        f->tokens.push_back(token);
        // Bit 31 marks a parameter token; an instruction token has it clear and names no register.
        if (!(token & 0x80000000u))
            continue;
        const char letter = FragmentRegisterLetter(token, major);
        if (!letter)
            continue;
        // The first record with the same letter and index takes the reference. A token that no
        // record matches keeps its own number in the linked shader.
        for (RegisterInfo& r : f->registers) {
            if (r.registerIndex == (token & 0x7FF) && !r.name.empty() && r.name[0] == letter) {
                r.tokenPositions.push_back(position);
                break;
            }
        }
    }
    *next = at;
    return true;
}

// The position in this table is the usage number written into a declaration, so the order must
// stay that of D3DDECLUSAGE.
const char* const kFragmentUsageNames[] = {"POSITION", "BLENDWEIGHT", "BLENDINDICES", "NORMAL", "PSIZE", "TEXCOORD", "TANGENT",
    "BINORMAL", "TESSFACTOR", "POSITIONT", "COLOR", "FOG", "DEPTH", "SAMPLE"};

void PutWord(std::vector<uint8_t>* bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        (*bytes)[at + i] = uint8_t(value >> (8 * i));
}

void PutHalf(std::vector<uint8_t>* bytes, size_t at, uint32_t value)
{
    (*bytes)[at] = uint8_t(value);
    (*bytes)[at + 1] = uint8_t(value >> 8);
}

// The number chosen for a name, with the record that described it first. The pointer leads into
// the linker's fragments, which must not change while a link runs.
struct LinkedRegister {
    uint32_t number;
    const RegisterInfo* info;
};

} // namespace

HRESULT GatherFragments(FragmentLinker* linker, const void* block, size_t size)
{
    if (!linker || !block)
        return D3DERR_INVALIDCALL;
    FragmentBytes b(block, size);
    const uint32_t leading = b.U32(0);
    if (!b.Ok() || leading == kFragmentEndToken)
        return D3DERR_INVALIDCALL;
    // The leading word stands for the first record's tag.
    for (size_t record = 0;;) {
        Fragment f;
        size_t next = 0;
        if (!GatherOneFragment(b, record, &f, &next))
            return D3DERR_INVALIDCALL;
        // Appending leaves the handles of earlier fragments as they were, also when several blocks
        // are gathered into one linker.
        linker->fragments.push_back(std::move(f));
        const uint32_t tag = b.U32(next);
        if (!b.Ok())
            return D3DERR_INVALIDCALL; // the list has no end tag
        if (tag == kFragmentEndToken)
            return S_OK;
        record = next;
    }
}

HRESULT LinkFragments(const FragmentLinker& linker, const uint32_t* handles, uint32_t count, ID3DXBuffer** shader, ID3DXBuffer** messages)
{
    // The results are cleared before the first check, so a failing call leaves no old pointer
    // behind.
    if (shader)
        *shader = nullptr;
    if (messages)
        *messages = nullptr;
    if (!handles || count == 0)
        return D3DERR_INVALIDCALL;
    // The later loops index with handle - 1 unchecked and rely on this pass over the whole list.
    for (uint32_t h = 0; h < count; ++h)
        if (handles[h] == 0 || handles[h] > linker.fragments.size())
            return D3DERR_INVALIDCALL;

    // One register per name, the first record of a name standing for it.
    std::map<std::string, LinkedRegister> registers;
    // Numbers go out in the order names are first met, through the handles and then through each
    // fragment's records. A name shared by two fragments gets one number, which is how an output
    // of one can meet the same register in another.
    uint32_t counters[3] = {0, 0, 0}; // o, v, r
    for (uint32_t h = 0; h < count; ++h) {
        for (const RegisterInfo& r : linker.fragments[handles[h] - 1].registers) {
            if (registers.count(r.name))
                continue;
            const char kind = r.name.empty() ? 0 : r.name[0];
            uint32_t number = 0;
            if (kind == 'c' || kind == 'i')
                number = r.linkedRegister;
            else if (kind == 'o')
                number = counters[0]++;
            else if (kind == 'v')
                number = counters[1]++;
            else if (kind == 'r')
                number = counters[2]++;
            registers[r.name] = {number, &r};
        }
    }

    // The first handle's fragment sets the version of the whole shader; the versions of the others
    // are not compared with it.
    const uint32_t version = linker.fragments[handles[0] - 1].versionToken;
    std::vector<uint32_t> out{version};

    // The constant table.
    std::vector<std::pair<const std::string*, const LinkedRegister*>> constants;
    for (const auto& [name, linked] : registers)
        if (name[0] == 'c' || name[0] == 'i')
            constants.emplace_back(&name, &linked);
    const size_t n = constants.size();
    // The layout is the header, 20 bytes per constant record, 16 per type, then defaults, names
    // and the creator text. The offsets are fixed first because the records written below point
    // forward to them.
    size_t size = 28 + 36 * n;
    std::vector<size_t> defaultAt(n, 0), nameAt(n, 0);
    for (size_t i = 0; i < n; ++i) {
        if (constants[i].second->info->hasDefault) {
            defaultAt[i] = size;
            size += 4 * constants[i].second->info->defaultValue.size();
        }
    }
    for (size_t i = 0; i < n; ++i) {
        nameAt[i] = size;
        // Room for the name and its zero byte, rounded up to whole words: 7 characters take 8
        // bytes, 8 take 12.
        size += (constants[i].first->size() + 1 + 3) & ~size_t(3);
    }
    const size_t creatorAt = size;
    size += 4;
    std::vector<uint8_t> table(size, 0);
    PutWord(&table, 0, 28);
    PutWord(&table, 4, uint32_t(creatorAt));
    PutWord(&table, 8, version);
    PutWord(&table, 12, uint32_t(n));
    PutWord(&table, 16, 28);
    for (size_t i = 0; i < n; ++i) {
        const RegisterInfo& r = *constants[i].second->info;
        const size_t c = 28 + 20 * i, t = 28 + 20 * n + 16 * i;
        PutWord(&table, c, uint32_t(nameAt[i]));
        PutHalf(&table, c + 4, r.registerSet);
        PutHalf(&table, c + 6, constants[i].second->number);
        PutHalf(&table, c + 8, r.registerCount);
        PutWord(&table, c + 12, uint32_t(t));
        PutWord(&table, c + 16, uint32_t(defaultAt[i]));
        PutHalf(&table, t, r.typeClass);
        PutHalf(&table, t + 2, r.type);
        PutHalf(&table, t + 4, r.rows);
        PutHalf(&table, t + 6, r.columns);
        PutHalf(&table, t + 8, r.elements);
        PutHalf(&table, t + 10, r.structMembers);
        PutWord(&table, t + 12, r.structMemberInfo);
        for (size_t w = 0; w < r.defaultValue.size(); ++w)
            PutWord(&table, defaultAt[i] + 4 * w, r.defaultValue[w]);
        std::memcpy(&table[nameAt[i]], constants[i].first->c_str(), constants[i].first->size());
    }
    const uint32_t tableWords = uint32_t(size / 4);
    // The comment length covers the "CTAB" word besides the table, hence the added 1.
    out.push_back(0xFFFEu | ((tableWords + 1) << 16));
    out.push_back(0x42415443u); // "CTAB"
    for (size_t w = 0; w < tableWords; ++w)
        out.push_back(uint32_t(table[4 * w]) | uint32_t(table[4 * w + 1]) << 8 | uint32_t(table[4 * w + 2]) << 16 | uint32_t(table[4 * w + 3]) << 24);

    // Declarations of the inputs and outputs.
    for (const auto& [name, linked] : registers) {
        if (name[0] != 'v' && name[0] != 'o')
            continue;
        const std::string rest = name.size() > 2 ? name.substr(2) : std::string();
        // "v_COLOR1" leaves "COLOR1", split into usage 10 and index 1, so the usage token becomes
        // 0x8001000A. Without digits the whole rest is the usage and the index stays 0. The match
        // is case-sensitive.
        const size_t digits = rest.find_first_of("0123456789");
        const std::string usageName = rest.substr(0, digits);
        uint32_t index = 0;
        for (size_t d = digits; d != std::string::npos && d < rest.size() && rest[d] >= '0' && rest[d] <= '9'; ++d)
            index = index * 10 + uint32_t(rest[d] - '0');
        uint32_t usage = 15;
        for (uint32_t u = 0; u < std::size(kFragmentUsageNames); ++u)
            if (usageName == kFragmentUsageNames[u])
                usage = u;
        out.push_back(0x0200001Fu);
        out.push_back(0x80000000u | usage | ((index << 16) & 0xF0000u));
        out.push_back((name[0] == 'v' ? 0x90000000u : 0xE0000000u) | (linked.number & 0x7FF));
    }

    // The constants' defaults, one definition per register.
    for (const auto& [name, linked] : registers) {
        if ((name[0] != 'c' && name[0] != 'i') || !linked.info->hasDefault)
            continue;
        const std::vector<uint32_t>& value = linked.info->defaultValue;
        // Four words fill one register and a short last group is padded with zeros, so 6 words at
        // register 3 define registers 3 and 4. The words are copied as raw bits, floats included.
        for (size_t first = 0, k = 0; first < value.size(); first += 4, ++k) {
            const uint32_t reg = (linked.number + uint32_t(k)) & 0x7FF;
            out.push_back(name[0] == 'c' ? 0x05000051u : 0x05000030u);
            out.push_back(name[0] == 'c' ? (0xA00F0000u | reg) : (0xF00F0000u | reg));
            for (size_t w = first; w < first + 4; ++w)
                out.push_back(w < value.size() ? value[w] : 0);
        }
    }

    // Each fragment's tokens with its registers relocated.
    for (uint32_t h = 0; h < count; ++h) {
        const Fragment& f = linker.fragments[handles[h] - 1];
        // A copy is patched, so the gathered fragment can be linked again with other numbers. The
        // lookup by name succeeds because the numbering pass went over the same handles.
        std::vector<uint32_t> tokens = f.tokens;
        for (const RegisterInfo& r : f.registers) {
            const uint32_t number = registers.at(r.name).number;
            for (size_t position : r.tokenPositions)
                tokens[position / 4] = (tokens[position / 4] & ~0x7FFu) | (number & 0x7FF);
        }
        out.insert(out.end(), tokens.begin(), tokens.end());
    }
    out.push_back(kFragmentEndToken);
    if (shader)
        *shader = new ID3DXBuffer_Mac(out.data(), DWORD(out.size() * 4));
    return S_OK;
}

} // namespace QEL
