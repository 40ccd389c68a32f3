#include "JovTech/Core/LibJOV/NameCrc.h"

#include <array>
#include <atomic>

namespace {

constexpr std::array<uint32_t, 256> MakeCrcTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : (c >> 1);
        table[i] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

inline uint32_t FoldByte(unsigned char c)
{
    if (c == '\\')
        c = '/';
    return c & 0xDFu;
}

inline uint32_t Step(uint32_t crc, uint32_t c) { return (crc >> 8) ^ kCrcTable[(c ^ crc) & 0xFFu]; }

bool gCurrentWorldIsMultiplayer = false;
const bool gRepeatWarnings = false;  // nothing sets it

} // namespace

uint32_t NameCrc(const char* name)
{
    if (!name)
        return 0;
    uint32_t crc = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
        crc = Step(crc, FoldByte(*p));
    return crc;
}

uint32_t NameCrcN(const char* text, size_t count, uint32_t start)
{
    uint32_t crc = start;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    for (size_t i = 0; i < count; ++i)
        crc = Step(crc, FoldByte(p[i]));
    return crc;
}

uint32_t NameCrcSkipDigits(const char* name)
{
    if (!name)
        return 0;
    uint32_t crc = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
        if (*p >= '0' && *p <= '9')
            continue;
        crc = Step(crc, FoldByte(*p));
    }
    return crc;
}

uint32_t Crc32(const void* data, size_t count, uint32_t start)
{
    uint32_t crc = start;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < count; ++i)
        crc = Step(crc, p[i]);
    return crc;
}

uint32_t CRCInStringConstant(JOVConstantName* record)
{
    // Two threads meeting an unset record both store the same value; the
    // relaxed atomic access keeps that benign race well-defined.
    std::atomic_ref<uint32_t> slot(record->crc);
    uint32_t crc = slot.load(std::memory_order_relaxed);
    if (crc == 0) {
        crc = NameCrc(record->name);
        slot.store(crc, std::memory_order_relaxed);
    }
    return crc;
}

const char* CrcToName(uint32_t) { return "<disabled>"; }
const char* CrcToNameString(uint32_t) { return "<disabled>"; }

void SetCurrentWorldName(const char* baseName)
{
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; };
    gCurrentWorldIsMultiplayer = baseName && lower(baseName[0]) == 'm' &&
                                 lower(baseName[1]) == 'p' && baseName[2] == '_';
}

bool JovCurrentWorldIsMultiplayer() { return gCurrentWorldIsMultiplayer; }
void JovClearCurrentWorldIsMultiplayer() { gCurrentWorldIsMultiplayer = false; }

bool JovRepeatWarnings() { return gRepeatWarnings; }
int JovUnusedAssetReport() { return 0; }
