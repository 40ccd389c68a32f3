// The binary packfile container in plain C++: field-by-field writing and
// checked, front-to-back reading.
#include "hkPackfileContainer.h"

#include "PackfileMessage.h"

#include <algorithm>
#include <cstring>

namespace {

// Fills unused fixup entries, ends an export or import table and takes up the last two words of
// the file header.
constexpr hkUint32 kNone = 0xffffffffu;

// Byte-order aware output into a growing buffer.
struct ByteWriter {
    // A reference, so output lands in the caller's vector and alignment is counted from that
    // vector's start.
    std::vector<hkUint8>& bytes;
    bool little;

    void u8(hkUint8 v) { bytes.push_back(v); }
    void u32(hkUint32 v)
    {
        // 0x01020304 goes out as 04 03 02 01 in little order and as 01 02 03 04 otherwise.
        for (int i = 0; i < 4; ++i) {
            const int shift = little ? 8 * i : 8 * (3 - i);
            bytes.push_back(static_cast<hkUint8>(v >> shift));
        }
    }
    // Writes exactly width bytes and keeps the last one zero: with a width of 16 at most 15
    // characters survive, and a longer string is cut without an error.
    void fixed(const std::string& s, size_t width)
    {
        for (size_t i = 0; i < width; ++i)
            bytes.push_back(i < s.size() && i + 1 < width ? static_cast<hkUint8>(s[i]) : 0);
    }
    void padTo16(hkUint8 fill)
    {
        while (bytes.size() % 16)
            bytes.push_back(fill);
    }
    // A position, then the name zero-terminated and zero-padded to 4 bytes.
    void named(const hkPackfileSection::Named& n)
    {
        u32(n.m_position);
        for (char c : n.m_name)
            bytes.push_back(static_cast<hkUint8>(c));
        bytes.push_back(0);
        // Padding is counted from the start of the buffer. Tables start on a multiple of 16, so
        // readNamedTable, which counts from the table's start, advances by the same steps.
        while (bytes.size() % 4)
            bytes.push_back(0);
    }
};

hkUint32 decode32(const hkUint8* p, bool little)
{
    // Each byte is widened to unsigned before the shift, as a byte promoted to int and shifted by
    // 24 could reach the sign bit.
    if (little)
        return hkUint32(p[0]) | hkUint32(p[1]) << 8 | hkUint32(p[2]) << 16 | hkUint32(p[3]) << 24;
    return hkUint32(p[3]) | hkUint32(p[2]) << 8 | hkUint32(p[1]) << 16 | hkUint32(p[0]) << 24;
}

bool readExactly(std::istream& in, hkUint8* to, size_t n)
{
    // Lets an empty vector through, whose data pointer may be null.
    if (n == 0)
        return true;
    in.read(reinterpret_cast<char*>(to), static_cast<std::streamsize>(n));
    return static_cast<size_t>(in.gcount()) == n;
}

// Skips n bytes without seeking.
bool skipBytes(std::istream& in, size_t n)
{
    // Reading into a scratch buffer works on streams that cannot seek, and a file that ends too
    // early shows up as a failed read.
    hkUint8 scratch[256];
    while (n) {
        const size_t step = std::min(n, sizeof(scratch));
        if (!readExactly(in, scratch, step))
            return false;
        n -= step;
    }
    return true;
}

using hkPackfileDetail::setMessage;

// The offsets of one section header, relative to the section's data.
struct SectionOffsets {
    // absoluteDataStart counts from the start of the packfile, the others from the section's own
    // start. They rise in the order given here, and each table ends where the next one begins.
    hkUint32 absoluteDataStart, local, global, virt, exports, imports, end;
};

// The name starting at a position of a class-names section: it must follow a
// signature and 0x09, and end with a zero inside the data.
const char* classNameAt(const hkPackfileSection& s, hkUint32 position)
{
    const size_t size = s.m_data.size();
    // The earliest possible name starts at 5, after four signature bytes and the 0x09. The test
    // against size also keeps size - position from wrapping below.
    if (position < 5 || position >= size || s.m_data[position - 1] != 0x09)
        return nullptr;
    const void* end = std::memchr(s.m_data.data() + position, 0, size - position);
    if (!end || end == s.m_data.data() + position)
        return nullptr;
    return reinterpret_cast<const char*>(s.m_data.data() + position);
}

// Reads an export or import table: entries of a position and a padded name, -1 ending it.
bool readNamedTable(const hkUint8* p, size_t size, bool little, std::vector<hkPackfileSection::Named>& out)
{
    size_t at = 0;
    // An empty table has size 0, skips the loop and passes the final test, which is how write
    // leaves a table without entries.
    while (at + 4 <= size) {
        const hkUint32 position = decode32(p + at, little);
        at += 4;
        if (position == kNone)
            return true;
        const void* zero = std::memchr(p + at, 0, size - at);
        if (!zero)
            return false;
        const size_t length = static_cast<const hkUint8*>(zero) - (p + at);
        out.push_back({position, std::string(reinterpret_cast<const char*>(p + at), length)});
        // The zero is counted and the sum rounded up to 4: "abc" takes 4 bytes, "abcd" takes (4 +
        // 1 + 3) & ~3 = 8. A step past size makes the final test fail.
        at += (length + 1 + 3) & ~size_t(3);
    }
    return at == size;  // a table with no end marker must still end on an entry
}

} // namespace

// Appends a name in the layout that classNameAt checks and returns where its text starts, the
// value a virtual fixup keeps in m_className: 5 for the first name in an empty section. The order
// given by littleEndian must match the layout rules, because write copies m_data unchanged.
// Growing m_data may move it, so addresses taken earlier are lost.
hkUint32 hkPackfileSection::addClassName(hkUint32 signature, const std::string& name, bool littleEndian)
{
    for (int i = 0; i < 4; ++i)
        m_data.push_back(static_cast<hkUint8>(signature >> (littleEndian ? 8 * i : 8 * (3 - i))));
    m_data.push_back(0x09);
    const hkUint32 position = static_cast<hkUint32>(m_data.size());
    m_data.insert(m_data.end(), name.begin(), name.end());
    m_data.push_back(0);
    return position;
}

// With duplicate tags the first section wins; -1 means that none matches.
int hkPackfileContainer::findSection(const char* tag) const
{
    for (size_t i = 0; i < m_sections.size(); ++i)
        if (m_sections[i].m_tag == tag)
            return static_cast<int>(i);
    return -1;
}

// Follows the pointer stored at a position without patching m_data: the target is found in
// m_pointers by binary search, which needs the order that read establishes. Null means that no
// pointer is set at exactly that position. The address returned holds until the target section's
// m_data is changed or moved.
const hkUint8* hkPackfileContainer::getPointer(int section, hkUint32 position) const
{
    if (section < 0 || static_cast<size_t>(section) >= m_sections.size())
        return nullptr;
    const auto& pointers = m_sections[section].m_pointers;
    auto it = std::lower_bound(pointers.begin(), pointers.end(), position,
                               [](const hkPackfileSection::Pointer& p, hkUint32 pos) { return p.m_position < pos; });
    if (it == pointers.end() || it->m_position != position)
        return nullptr;
    // The target is used unchecked here because read has already tested its section and offset.
    return m_sections[it->m_targetSection].m_data.data() + it->m_targetOffset;
}

const char* hkPackfileContainer::getObjectClassName(int section, hkUint32 position) const
{
    if (section < 0 || static_cast<size_t>(section) >= m_sections.size())
        return nullptr;
    const auto& s = m_sections[section];
    // The two vectors run in parallel, entry for entry, once read has filled them. Fixups added by
    // hand have no class name yet, hence the test on both sizes.
    for (size_t i = 0; i < s.m_virtualFixups.size() && i < s.m_objectClassNames.size(); ++i)
        if (s.m_virtualFixups[i].m_object == position)
            return s.m_objectClassNames[i].c_str();
    return nullptr;
}

// Turns an address inside a section's data back into a section index and offset. The address one
// past the end does not count as inside, and on false both outputs keep their old values.
bool hkPackfileContainer::locate(const hkUint8* address, int& section, hkUint32& offset) const
{
    for (size_t i = 0; i < m_sections.size(); ++i) {
        const auto& data = m_sections[i].m_data;
        if (!data.empty() && address >= data.data() && address < data.data() + data.size()) {
            section = static_cast<int>(i);
            offset = static_cast<hkUint32>(address - data.data());
            return true;
        }
    }
    return false;
}

// Checks and lays out each section in memory before the first byte goes to the stream, so a
// container that fails the checks leaves the stream untouched. Only then are the headers written,
// followed by the bodies in section order.
bool hkPackfileContainer::write(std::ostream& out, std::string* message) const
{
    const bool little = m_layoutRules.m_littleEndian != 0;
    const hkUint32 n = static_cast<hkUint32>(m_sections.size());
    if (n > MAX_SECTIONS) {
        setMessage(message, "packfile has too many sections");
        return false;
    }

    // Each section's bytes, laid out first so the headers know their offsets.
    std::vector<std::vector<hkUint8>> bodies(n);
    std::vector<SectionOffsets> offsets(n);
    for (hkUint32 i = 0; i < n; ++i) {
        const hkPackfileSection& s = m_sections[i];
        const hkUint32 size = static_cast<hkUint32>(s.m_data.size());
        // Compared by subtraction, so a position near the top of the 32-bit range cannot wrap. In
        // 32 bytes of data a 4-byte slot fits at 28, but not at 29, where 32 - 29 = 3 bytes
        // remain.
        const auto inData = [&](hkUint32 pos, hkUint32 width, hkUint32 limit) { return pos <= limit && width <= limit - pos; };
        for (const auto& f : s.m_localFixups)
            if (!inData(f.m_pointer, 4, size) || f.m_target >= size) {
                setMessage(message, "local fixup outside section \"" + s.m_tag + "\"");
                return false;
            }
        for (const auto& f : s.m_globalFixups)
            if (!inData(f.m_pointer, 4, size) || f.m_section >= n || f.m_target >= m_sections[f.m_section].m_data.size()) {
                setMessage(message, "global fixup outside section \"" + s.m_tag + "\" or its target");
                return false;
            }
        for (const auto& f : s.m_virtualFixups)
            if (f.m_object >= size || f.m_classSection >= n || !classNameAt(m_sections[f.m_classSection], f.m_className)) {
                setMessage(message, "virtual fixup of section \"" + s.m_tag + "\" names no object or class");
                return false;
            }
        // An import marks a 4-byte pointer slot to be filled, an export just a byte to point at,
        // hence the two widths. A zero inside a name would end it early when read back.
        for (const auto* table : {&s.m_exports, &s.m_imports})
            for (const auto& e : *table)
                if (!inData(e.m_position, table == &s.m_imports ? 4 : 1, size) || e.m_name.empty()
                    || e.m_name.find('\0') != std::string::npos) {
                    setMessage(message, "export or import \"" + e.m_name + "\" outside section \"" + s.m_tag + "\"");
                    return false;
                }

        std::vector<hkUint8>& b = bodies[i];
        ByteWriter w{b, little};
        b = s.m_data;
        // The padding becomes part of the data: the offset of the local table is the sole record
        // of its size, so 20 bytes written come back as 32.
        w.padTo16(0);
        offsets[i].local = static_cast<hkUint32>(b.size());
        for (const auto& f : s.m_localFixups) {
            w.u32(f.m_pointer);
            w.u32(f.m_target);
        }
        // Whole entries serve as filler because read refuses a table that is not a multiple of its
        // entry size. With 8-byte entries one filler is enough; the 12-byte tables below may need
        // three, as a single entry gives 12 + 3 * 12 = 48.
        while (b.size() % 16) {
            w.u32(kNone);
            w.u32(kNone);
        }
        offsets[i].global = static_cast<hkUint32>(b.size());
        for (const auto& f : s.m_globalFixups) {
            w.u32(f.m_pointer);
            w.u32(f.m_section);
            w.u32(f.m_target);
        }
        while (b.size() % 16) {
            w.u32(kNone);
            w.u32(kNone);
            w.u32(kNone);
        }
        offsets[i].virt = static_cast<hkUint32>(b.size());
        for (const auto& f : s.m_virtualFixups) {
            w.u32(f.m_object);
            w.u32(f.m_classSection);
            w.u32(f.m_className);
        }
        while (b.size() % 16) {
            w.u32(kNone);
            w.u32(kNone);
            w.u32(kNone);
        }
        offsets[i].exports = static_cast<hkUint32>(b.size());
        for (const auto& e : s.m_exports)
            w.named(e);
        // The marker separates the last entry from the zero padding, which would otherwise be read
        // as more entries. An empty table gets none and stays 0 bytes long.
        if (!s.m_exports.empty())
            w.u32(kNone);
        w.padTo16(0);
        offsets[i].imports = static_cast<hkUint32>(b.size());
        for (const auto& e : s.m_imports)
            w.named(e);
        if (!s.m_imports.empty())
            w.u32(kNone);
        w.padTo16(0);
        offsets[i].end = static_cast<hkUint32>(b.size());
    }

    std::vector<hkUint8> head;
    ByteWriter w{head, little};
    w.u32(MAGIC0);
    w.u32(MAGIC1);
    w.u32(m_userTag);
    w.u32(m_fileVersion);
    w.u8(m_layoutRules.m_bytesInPointer);
    w.u8(m_layoutRules.m_littleEndian);
    w.u8(m_layoutRules.m_reusePaddingOptimization);
    w.u8(m_layoutRules.m_emptyBaseClassOptimization);
    w.u32(n);
    w.u32(m_contentsSectionIndex);
    w.u32(m_contentsSectionOffset);
    w.u32(m_contentsClassNameSectionIndex);
    w.u32(m_contentsClassNameSectionOffset);
    w.fixed(m_contentsVersion, 16);
    w.u32(kNone);
    w.u32(kNone);
    // Bodies follow the headers without gaps. HEADER_SIZE must equal the 64 bytes written above
    // and SECTION_HEADER_SIZE the 20 + 7 * 4 = 48 written below; two sections then put the first
    // body at 64 + 96 = 160 and the second at 160 plus the first one's end.
    hkUint32 start = HEADER_SIZE + n * SECTION_HEADER_SIZE;
    for (hkUint32 i = 0; i < n; ++i) {
        w.fixed(m_sections[i].m_tag, 20);  // 19 characters and the null byte
        w.u32(start);
        w.u32(offsets[i].local);
        w.u32(offsets[i].global);
        w.u32(offsets[i].virt);
        w.u32(offsets[i].exports);
        w.u32(offsets[i].imports);
        w.u32(offsets[i].end);
        start += offsets[i].end;
    }
    out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
    for (const auto& b : bodies)
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    // Flushed before the test, so that a failure in passing on buffered bytes is reported too.
    out.flush();
    if (!out) {
        setMessage(message, "packfile stream failed while writing");
        return false;
    }
    return true;
}

// Parses into a separate container and moves it over this one at the end, so a failure leaves this
// container empty apart from its known class names. The steps are header, section headers, section
// bodies and then the cross-checks, which come last because a fixup may name a later section.
bool hkPackfileContainer::read(std::istream& in, const char* fileName, std::string* message)
{
    // Taken out before the reset below clears them. The names survive both outcomes: fail puts
    // them back, and c carries its own copy.
    std::vector<std::string> known = std::move(m_knownClassNames);
    *this = hkPackfileContainer{};
    const std::string name = fileName ? fileName : "(unnamed)";
    hkPackfileContainer c;
    c.m_knownClassNames = known;
    const auto fail = [&](const std::string& why) {
        setMessage(message, "packfile \"" + name + "\": " + why);
        m_knownClassNames = known;
        return false;
    };

    hkUint8 header[HEADER_SIZE];
    if (!readExactly(in, header, HEADER_SIZE))
        return fail("file is shorter than its header");
    // The flag is a single byte, so it can be read before the byte order is known. It sets the
    // order for the rest of the file, and the magic numbers then confirm the choice.
    const bool little = header[17] != 0;
    if (decode32(header, little) != MAGIC0 || decode32(header + 4, little) != MAGIC1)
        return fail("bad magic");
    c.m_userTag = decode32(header + 8, little);
    c.m_fileVersion = decode32(header + 12, little);
    c.m_layoutRules = {header[16], header[17], header[18], header[19]};
    const hkUint32 n = decode32(header + 20, little);
    c.m_contentsSectionIndex = decode32(header + 24, little);
    c.m_contentsSectionOffset = decode32(header + 28, little);
    c.m_contentsClassNameSectionIndex = decode32(header + 32, little);
    c.m_contentsClassNameSectionOffset = decode32(header + 36, little);
    // Sixteen bytes without a zero are taken whole, so the search must not run past the field.
    const void* zero = std::memchr(header + 40, 0, 16);
    c.m_contentsVersion.assign(reinterpret_cast<const char*>(header + 40),
                               zero ? static_cast<const hkUint8*>(zero) - (header + 40) : 16);
    if (c.m_fileVersion < 4 || c.m_fileVersion > 5)
        return fail("file version " + std::to_string(c.m_fileVersion) + " is not supported");
    if (c.m_layoutRules.m_bytesInPointer != 4)
        return fail("pointer size " + std::to_string(c.m_layoutRules.m_bytesInPointer) + " is not supported");
    // Tested before n sizes the vectors below.
    if (n > MAX_SECTIONS)
        return fail(std::to_string(n) + " sections are more than the reader takes");

    std::vector<SectionOffsets> offsets(n);
    c.m_sections.resize(n);
    for (hkUint32 i = 0; i < n; ++i) {
        hkUint8 sh[SECTION_HEADER_SIZE];
        if (!readExactly(in, sh, SECTION_HEADER_SIZE))
            return fail("file ends inside the header of section " + std::to_string(i));
        // A tag field without a zero yields its first 19 characters, as many as write can store.
        const void* tagEnd = std::memchr(sh, 0, 20);
        c.m_sections[i].m_tag.assign(reinterpret_cast<const char*>(sh),
                                     tagEnd ? static_cast<const hkUint8*>(tagEnd) - sh : 19);
        SectionOffsets& o = offsets[i];
        o = {decode32(sh + 20, little), decode32(sh + 24, little), decode32(sh + 28, little), decode32(sh + 32, little),
             decode32(sh + 36, little), decode32(sh + 40, little), decode32(sh + 44, little)};
        // Rising offsets keep the size subtractions below from wrapping and place each table
        // before o.end. The limit on o.end then bounds the memory allocated for the section.
        if (!(o.local <= o.global && o.global <= o.virt && o.virt <= o.exports && o.exports <= o.imports
              && o.imports <= o.end))
            return fail("offsets of section " + std::to_string(i) + " are out of order");
        if (o.end > MAX_SECTION_SIZE)
            return fail("section " + std::to_string(i) + " is larger than the reader takes");
    }

    // Section data follows in order; a section may not start before the bytes already read.
    uint64_t position = HEADER_SIZE + uint64_t(n) * SECTION_HEADER_SIZE;
    for (hkUint32 i = 0; i < n; ++i) {
        const SectionOffsets& o = offsets[i];
        // Must precede the subtraction below, which would wrap. A gap between sections is accepted
        // and skipped.
        if (o.absoluteDataStart < position)
            return fail("section " + std::to_string(i) + " starts inside earlier data");
        if (!skipBytes(in, o.absoluteDataStart - position))
            return fail("file ends before section " + std::to_string(i));
        std::vector<hkUint8> bytes(o.end);
        if (!readExactly(in, bytes.data(), bytes.size()))
            return fail("file ends inside section " + std::to_string(i));
        position = uint64_t(o.absoluteDataStart) + o.end;

        hkPackfileSection& s = c.m_sections[i];
        const std::string which = "section \"" + s.m_tag + "\"";
        // With whole entries, the reads at at + 4 and at + 8 stay inside bytes.
        if ((o.global - o.local) % 8 || (o.virt - o.global) % 12 || (o.exports - o.virt) % 12)
            return fail("fixup tables of " + which + " do not hold whole entries");
        for (hkUint32 at = o.local; at < o.global; at += 8) {
            const hkUint32 p = decode32(&bytes[at], little);
            // A filler entry is recognized by its first word and skipped; it does not end the
            // table.
            if (p != kNone)
                s.m_localFixups.push_back({p, decode32(&bytes[at + 4], little)});
        }
        for (hkUint32 at = o.global; at < o.virt; at += 12) {
            const hkUint32 p = decode32(&bytes[at], little);
            if (p != kNone)
                s.m_globalFixups.push_back({p, decode32(&bytes[at + 4], little), decode32(&bytes[at + 8], little)});
        }
        for (hkUint32 at = o.virt; at < o.exports; at += 12) {
            const hkUint32 p = decode32(&bytes[at], little);
            if (p != kNone)
                s.m_virtualFixups.push_back({p, decode32(&bytes[at + 4], little), decode32(&bytes[at + 8], little)});
        }
        if (!readNamedTable(bytes.data() + o.exports, o.imports - o.exports, little, s.m_exports))
            return fail("exports of " + which + " are not terminated");
        if (!readNamedTable(bytes.data() + o.imports, o.end - o.imports, little, s.m_imports))
            return fail("imports of " + which + " are not terminated");
        // The tables have been parsed by now, so they are cut off and the data with its padding
        // remains.
        bytes.resize(o.local);
        s.m_data = std::move(bytes);
    }

    // Every table entry is checked against the section it names before it is used.
    const auto isClassName = [&](hkUint32 section, hkUint32 at, std::string& out) {
        if (section >= n)
            return false;
        const char* cls = classNameAt(c.m_sections[section], at);
        if (!cls)
            return false;
        // Set before the test against the known names, so the error can quote a name that is well
        // formed but unknown; out stays empty when no name was found. An empty known list accepts
        // any well-formed name.
        out = cls;
        return known.empty() || std::find(known.begin(), known.end(), out) != known.end();
    };
    for (hkUint32 i = 0; i < n; ++i) {
        hkPackfileSection& s = c.m_sections[i];
        const std::string which = "section \"" + s.m_tag + "\"";
        const hkUint32 size = static_cast<hkUint32>(s.m_data.size());
        // size >= 4 is tested first because size - 4 would wrap in a smaller section.
        const auto slotInData = [&](hkUint32 p) { return size >= 4 && p <= size - 4; };
        for (const auto& f : s.m_localFixups) {
            if (!slotInData(f.m_pointer) || f.m_target >= size)
                return fail("local fixup (" + std::to_string(f.m_pointer) + ", " + std::to_string(f.m_target)
                            + ") lies outside " + which);
            // A local fixup has no section field, so its own section i becomes the target, and
            // getPointer can treat local, global and import pointers alike.
            s.m_pointers.push_back({f.m_pointer, i, f.m_target});
        }
        for (const auto& f : s.m_globalFixups) {
            if (!slotInData(f.m_pointer))
                return fail("global fixup at " + std::to_string(f.m_pointer) + " lies outside " + which);
            if (f.m_section >= n)
                return fail("global fixup in " + which + " names section " + std::to_string(f.m_section) + " of "
                            + std::to_string(n));
            if (f.m_target >= c.m_sections[f.m_section].m_data.size())
                return fail("global fixup in " + which + " points past section " + std::to_string(f.m_section));
            s.m_pointers.push_back({f.m_pointer, f.m_section, f.m_target});
        }
        for (const auto& f : s.m_virtualFixups) {
            std::string cls;
            if (f.m_object >= size)
                return fail("virtual fixup object at " + std::to_string(f.m_object) + " lies outside " + which);
            if (!isClassName(f.m_classSection, f.m_className, cls))
                return fail("virtual fixup in " + which + " names an unknown class"
                            + (cls.empty() ? std::string() : " \"" + cls + "\""));
            // One name is added per virtual fixup, in the same order, which is what
            // getObjectClassName relies on.
            s.m_objectClassNames.push_back(cls);
        }
        for (const auto& e : s.m_exports)
            if (e.m_position >= size)
                return fail("export \"" + e.m_name + "\" lies outside " + which);
    }
    // Imports are filled from exports of the same file; one without its export is an error.
    for (hkUint32 i = 0; i < n; ++i) {
        hkPackfileSection& s = c.m_sections[i];
        const hkUint32 size = static_cast<hkUint32>(s.m_data.size());
        // This needs a second pass, because the loop above must first have range-checked the
        // exports of each section, later ones included.
        for (const auto& imp : s.m_imports) {
            if (size < 4 || imp.m_position > size - 4)
                return fail("import \"" + imp.m_name + "\" lies outside section \"" + s.m_tag + "\"");
            bool found = false;
            // Sections are searched in order, this one included, and the first export of that name
            // wins.
            for (hkUint32 j = 0; j < n && !found; ++j)
                for (const auto& e : c.m_sections[j].m_exports)
                    if (e.m_name == imp.m_name) {
                        s.m_pointers.push_back({imp.m_position, j, e.m_position});
                        found = true;
                        break;
                    }
            if (!found)
                return fail("import \"" + imp.m_name + "\" has no export");
        }
        // getPointer's binary search depends on this order, and it puts equal positions side by
        // side for the check below. Sorting after the imports are added means that an import
        // sharing a slot with a fixup is caught as well.
        std::sort(s.m_pointers.begin(), s.m_pointers.end(),
                  [](const hkPackfileSection::Pointer& a, const hkPackfileSection::Pointer& b) { return a.m_position < b.m_position; });
        for (size_t k = 1; k < s.m_pointers.size(); ++k)
            if (s.m_pointers[k].m_position == s.m_pointers[k - 1].m_position)
                return fail("two fixups set the pointer at " + std::to_string(s.m_pointers[k].m_position)
                            + " of section \"" + s.m_tag + "\"");
    }
    // A packfile without sections has no contents to locate and is accepted as it is.
    if (n > 0) {
        std::string cls;
        if (c.m_contentsSectionIndex >= n || c.m_contentsSectionOffset >= c.m_sections[c.m_contentsSectionIndex].m_data.size())
            return fail("contents lie outside their section");
        if (!isClassName(c.m_contentsClassNameSectionIndex, c.m_contentsClassNameSectionOffset, cls))
            return fail("contents name an unknown class" + (cls.empty() ? std::string() : " \"" + cls + "\""));
    }

    *this = std::move(c);
    return true;
}
