#pragma once
// Audio files for tests and data tools: RIFF chunks and whole RIFF WAVE files
// with PCM samples, and sound-bank pairs (directory and payload files), each
// piece given as it stands so that damaged files are as easy to write as
// sound ones.

#include <cstdint>
#include <string>
#include <vector>

namespace AudioWrite {

// One chunk: the four-character id, the little-endian size and the body, with a
// pad byte after an odd body.
std::string RiffChunk(const char (&id)[5], const std::string& body);
// "RIFF", the size of everything after it, the form type and the chunks.
std::string RiffFile(const char (&formType)[5], const std::string& chunks);
// The 16-byte body of a PCM "fmt " chunk.
std::string PcmFormatBody(uint16_t channels, uint32_t samplesPerSecond, uint16_t bitsPerSample);
// A PCM wave: "fmt " then "data" holding the samples.
std::string PcmWave(uint16_t channels, uint32_t samplesPerSecond, uint16_t bitsPerSample, const std::string& samples);

// An 18-byte PCM format header as banks store it (cbSize 0).
std::string PcmFormatHeader(uint16_t channels, uint32_t samplesPerSecond, uint16_t bitsPerSample);
// The 50-byte MS ADPCM format header (4-bit, cbSize 32, samples per block
// from the block alignment, the seven standard coefficient pairs).
std::string MsAdpcmFormatHeader(uint16_t channels, uint32_t samplesPerSecond, uint16_t blockAlign);
// 16-bit samples of a sine tone at full scale times the amplitude, the same on every channel.
std::string SineTone16(uint16_t channels, uint32_t samplesPerSecond, double frequency, double seconds,
                       double amplitude = 0.5);

// One sample of a bank: its id is the name CRC of the name's part after the
// last '/' or '\'.
struct BankSample {
    std::string name;
    std::string format;    // the header as stored: WAVEFORMATEX and its cbSize extra bytes
    std::string data;
    float seconds = 0.0f;  // the directory's duration
};
// A PCM sample; its duration is the data over the format's bytes per second.
BankSample PcmSample(const std::string& name, uint16_t channels, uint32_t samplesPerSecond, uint16_t bitsPerSample,
                     const std::string& data);
// MS ADPCM blocks of the 16-bit samples (interleaved), each block exactly
// blockAlign bytes, the last padded with silence; empty when a block cannot
// hold its channel headers.
std::string MsAdpcmBlocks(const std::string& samples, uint16_t channels, uint16_t blockAlign);
// A streamed-bank sample: the 50-byte header and the blocks of the samples;
// its duration is that of the samples.
BankSample MsAdpcmSample(const std::string& name, uint16_t channels, uint32_t samplesPerSecond, uint16_t blockAlign,
                         const std::string& samples);

// Where a sample's directory entry points, as written.
struct BankEntryLayout {
    uint32_t id = 0;
    uint32_t headerOffset = 0;
    uint32_t dataOffset = 0;
    uint32_t totalSize = 0;
};
struct BankPair {
    std::string directory;                  // the ".pcd" file
    std::string payload;                    // the ".pcp" file
    std::vector<BankEntryLayout> entries;   // in directory order (ascending ids)
};
// The two files of a bank: each file starts with its stamp; the directory has
// the version, the entries sorted by id and the name block; the payload holds
// each sample's header then its data, one after another from offset 4.
BankPair WriteBankPair(const std::vector<BankSample>& samples, uint32_t stamp = 0x5EED0001u, uint32_t version = 6,
                       uint32_t payloadStamp = 0);   // payloadStamp 0: the directory's
// Offset of entry i's field (0 id, 4 header offset, 8 data offset, 12 total
// size, 20 duration) in the directory file, to damage it.
constexpr size_t BankEntryFieldOffset(size_t entry, size_t field) { return 16 + 28 * entry + field; }
void PutLittle32(std::string& bytes, size_t offset, uint32_t value);   // overwrites 4 bytes
// Writes the pair as <folder>/<stem>.pcd and .pcp, making the folder: false when a file cannot be written.
bool WriteBankFiles(const std::string& folder, const std::string& stem, const BankPair& pair);

} // namespace AudioWrite
