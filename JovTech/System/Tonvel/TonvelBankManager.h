// The bank manager: the sound banks of every language that applies, loaded
// by level (or presentation) name and kept until the world is unloaded, and
// what the library asks of a sample by the name CRC of its file name: a
// signal source to play it, its length, its channel count.
#pragma once

#include "JovTech/System/Tonvel/TonvelAudioBank.h"

#include <string>
#include <vector>

namespace Tonvel {

class BankManager {
public:
    // The language order: the named language when it is one of German,
    // Spanish, Italian or French, then English, then language-neutral. The
    // audio root is the data root with '/' separators and a trailing '/'.
    BankManager(const char* language, const char* dataRoot, BankPathLookup lookup);
    ~BankManager();   // every bank destroyed
    BankManager(const BankManager&) = delete;
    BankManager& operator=(const BankManager&) = delete;

    // The streamed then the resident bank of each language. 60 when a
    // directory file has no payload file or when no directory file is found;
    // a bank already loaded only counts one more reference.
    Result LoadBanks(const char* bankName);
    void DestroyAllBanks();

    // 60 with no bank loaded, 58 for a sample no bank holds, 64 (out null) for
    // a streamed sample while streaming is disabled.
    Result CreateSignalSource(uint32_t sampleId, SignalSource** out, const char* sampleName, bool streamingDisabled);
    Result GetDurationFromWavName(uint32_t sampleId, float* seconds);   // 58 for an unknown sample
    Result GetNumChannelsFromWavName(uint32_t sampleId, uint32_t* channels);   // from its format header
    Result GetStreamFilePath(const char* bankName, const char* language, char path[kBankPathBytes]);   // 1, 2
    // The bank and entry that hold the sample, first bank first: false for none.
    bool FindSample(uint32_t sampleId, AudioBank** bank, int32_t* entry) const;

    const std::vector<AudioBank*>& GetBanks() const { return mBanks; }
    const std::vector<int>& GetLanguageOrder() const { return mLanguageOrder; }
    const char* GetAudioRoot() const { return mAudioRoot.c_str(); }

private:
    std::vector<AudioBank*> mBanks;
    std::vector<int> mLanguageOrder;
    std::string mAudioRoot;
    BankPathLookup mLookup;
};

} // namespace Tonvel

// What the library answers of a sample by its id; 0 with out values 0 (or 1
// channel) before start-up, 1 for a null out pointer.
Tonvel::Result TonvelCue_GetDurationFromWavName(uint32_t sampleId, float* seconds);
Tonvel::Result TonvelCue_GetNumChannelsFromWavName(uint32_t sampleId, uint32_t* channels);
// The streamed payload file of a bank in a language; "" before start-up.
Tonvel::Result TonvelBankManager_GetStreamFilePath(const char* bankName, const char* language, char* path);
