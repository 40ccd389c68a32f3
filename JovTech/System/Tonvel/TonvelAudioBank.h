// One sound bank: a directory file listing its samples and a payload file
// holding their format headers and data. A resident bank reads its payload
// into the bank pool at load; a streamed bank keeps only each sample's format
// header and reads its data from the payload file while it plays.
#pragma once

#include "JovTech/System/Tonvel/TonvelDriver.h"
#include "JovTech/System/Tonvel/TonvelResult.h"

#include "JovTech/Core/LibJOV/JovFile.h"
#include "platform/win32/FileApi.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Tonvel {

class SignalSource;

constexpr uint32_t kBankVersion = 6;
constexpr size_t kBankEntryBytes = 28;
constexpr size_t kBankHeaderBytes = 50;       // a streamed sample's MS ADPCM format header
constexpr size_t kBankPathBytes = 260;
constexpr uint32_t kBankNameLengthLimit = 259;

enum BankKind : int32_t { kBankResident = 0, kBankStreamed = 1 };

// A sample's record in the directory file (28 bytes; two words are not read).
struct BankEntry {
    uint32_t sampleId = 0;       // name CRC of the sample's file name; entries ascend by it
    uint32_t headerOffset = 0;   // in the payload file; a streamed bank's is its header's in the header table
    uint32_t dataOffset = 0;     // in the payload file
    uint32_t totalSize = 0;      // header and data
    float duration = 0.0f;       // seconds
};

// A row of the language table.
struct BankLanguage {
    const char* name;
    const char* suffix;
};
constexpr int kBankLanguageCount = 6;
const BankLanguage& GetBankLanguage(int index);   // 0 "None" .. 5 "French"; row 0 outside the table
int FindBankLanguage(const char* name);           // the index, case ignored; -1 for none

// The two file names of a bank of the kind in the language, under the audio
// root (or as the host's bank path lookup gives them).
void BuildBankFileNames(const char* audioRoot, BankPathLookup lookup, const char* bankName, int32_t kind,
                        int language, char directory[kBankPathBytes], char payload[kBankPathBytes]);
uint32_t BankId(const char* bankName, int32_t kind, int language);   // name CRC of name, kind and language name

class AudioBankBase {
public:
    // One of the bank's two files.
    struct AudioBankFile {
        uint32_t size = 0;   // bytes at open
        bool open = false;
        char path[kBankPathBytes] = {};
        JovInFile file;

        Result Init(const char* name);   // 60 for no file, 15 when it cannot be opened
        void Close();
    };

    AudioBankBase(int32_t kind, const char* audioRoot, BankPathLookup lookup);
    virtual ~AudioBankBase();
    AudioBankBase(const AudioBankBase&) = delete;
    AudioBankBase& operator=(const AudioBankBase&) = delete;

    // Opens and reads the two files; what a failure took is given back.
    virtual Result Init(const char* bankName, uint32_t bankId, int language);
    static void Destroy(AudioBankBase* bank) { delete bank; }   // null does nothing
    virtual Result CreateSignalSource(int32_t entry, SignalSource** out) = 0;
    bool OwnsAddress(const void* address) const;   // within the resident data as the payload file is long

    bool IsStreamed() const { return mStreamed; }
    int32_t GetKind() const { return mKind; }
    int GetLanguage() const { return mLanguage; }
    uint32_t GetId() const { return mId; }
    const char* GetName() const { return mName; }
    uint32_t GetReferenceCount() const { return mReferenceCount; }
    void SetReferenceCount(uint32_t count) { mReferenceCount = count; }
    int32_t GetEntryCount() const { return mEntryCount; }
    const BankEntry& GetEntry(int32_t index) const { return mEntries[index]; }
    int32_t FindEntry(uint32_t sampleId) const;   // binary search; -1 when the bank has no such sample
    const std::vector<std::string>& GetSampleNames() const { return mSampleNames; }
    // The entry's format header, checked to lie in the bank's bytes: null otherwise.
    const WAVEFORMATEX* GetFormat(int32_t index) const;
    uint32_t GetPayloadSize() const { return mPayload.size; }

protected:
    Result ReadDirectory();
    Result ReadHeaders();
    void ReleaseTables();

    bool mStreamed;
    int32_t mKind;
    int mLanguage = 0;
    uint32_t mId = 0;
    AudioBankFile mDirectory;
    AudioBankFile mPayload;
    int32_t mEntryCount = 0;
    BankEntry* mEntries = nullptr;     // in the pool
    uint8_t* mResidentData = nullptr;  // in the pool: the payload file from offset 4
    uint32_t mReferenceCount = 0;
    uint32_t mVersion = 0;
    char mName[kBankPathBytes] = {};
    uint8_t* mHeaders = nullptr;       // in the pool, streamed banks: 50 bytes per entry
    std::vector<std::string> mSampleNames;
    const char* mAudioRoot;
    BankPathLookup mLookup;
};

class AudioBank : public AudioBankBase {
public:
    AudioBank(int32_t kind, const char* audioRoot, BankPathLookup lookup) : AudioBankBase(kind, audioRoot, lookup) {}
    ~AudioBank() override;

    Result Init(const char* bankName, uint32_t bankId, int language) override;
    // Resident: a wave source over the sample's bytes in the pool. Streamed:
    // the reader of its blocks over the payload file. 61 for an entry whose
    // offsets and sizes do not lie within the payload.
    Result CreateSignalSource(int32_t entry, SignalSource** out) override;
    HANDLE GetStreamHandle() const { return mStreamHandle; }

private:
    Result ReadResidentData();

    HANDLE mStreamHandle = INVALID_HANDLE_VALUE;
};

} // namespace Tonvel
