#pragma once
// Name CRCs: every name the engine compares at run time (asset names, type
// names, tags, message names, task programs) is reduced to a 32-bit value.
// The folding CRC treats '\' as '/' and ignores the 0x20 bit (so letter case
// does not matter); 0 means "no name".

#include <cstddef>
#include <cstdint>

uint32_t NameCrc(const char* name);                                        // null or empty gives 0
uint32_t NameCrcN(const char* text, size_t count, uint32_t start);         // continues start over exactly count bytes
uint32_t NameCrcSkipDigits(const char* name);                              // as NameCrc, '0'..'9' left out
uint32_t Crc32(const void* data, size_t count, uint32_t start);            // plain CRC, no folding, no final inversion

// A writable record: the CRC slot, directly followed by the name's characters.
struct JOVConstantName {
    uint32_t crc;      // 0 until first use
    char name[1];      // zero-terminated, may run past the declared size
};
uint32_t CRCInStringConstant(JOVConstantName* record);                    // cached NameCrc of the record's name

// Declares a constant-name record for a string literal.
#define JOV_CONSTANT_NAME(var, text)                        \
    struct {                                                \
        uint32_t crc;                                       \
        char name[sizeof(text)];                            \
    } var = {0, text}

template <class Record>
inline uint32_t CRCInStringConstant(Record* record) { return CRCInStringConstant(reinterpret_cast<JOVConstantName*>(record)); }

const char* CrcToName(uint32_t crc);        // reverse look-up is disabled: always "<disabled>"
const char* CrcToNameString(uint32_t crc);  // always "<disabled>"

void SetCurrentWorldName(const char* baseName);  // flag := name begins with "mp_" (any case)
bool JovCurrentWorldIsMultiplayer();             // reads the flag
void JovClearCurrentWorldIsMultiplayer();        // the game layer clears it after reading

bool JovRepeatWarnings();       // warn-once checks ask this; always false
int JovUnusedAssetReport();     // reports nothing, returns 0
