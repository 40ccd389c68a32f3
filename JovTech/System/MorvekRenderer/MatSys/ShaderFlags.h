// The 32-bit word of shader features that selects a shader variation,
// written in packs and tools as letter-and-digit text ("U1L2S3").
#pragma once

#include <cstdint>

struct ShaderFlags {
    uint32_t bits = 0;

    ShaderFlags() = default;
    explicit ShaderFlags(uint32_t value) : bits(value) {}

    void SetFlag(char letter, int value);   // stores into the letter's field; other letters change nothing
    void SetFlags(const char* text);        // letter-digit pairs, without clearing first

    uint32_t vsmask() const { return bits & 0x1C003Eu; }     // the bits that select vertex variations
    uint32_t psmask() const { return bits & 0x2FFFE0u; }     // the bits that select pixel variations
    uint32_t uvsmask() const { return (bits | 1u) & 0xFu; }  // the reduced vertex choice
    uint32_t upsmask() const { return (bits | 1u) & 1u; }    // the base pixel choice
    static uint32_t CountField(uint32_t flags) { return (flags >> 6) & 0xFu; }  // bits 6-9

    static constexpr uint32_t kBase = 1;         // only 'U': what every request falls back to
    static constexpr uint32_t kBakedBits = 0xE000; // 'A', 'C', 'M'
    static constexpr uint32_t kBitA = 0x2000, kBitM = 0x8000, kBitB = 0x200000;
    static constexpr uint32_t kFieldO = 0xC0000;
};
