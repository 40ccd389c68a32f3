/*
 * Finds the files of a named bank in each language that applies, keeps the loaded banks in one
 * list and answers questions about samples by searching that list. LoadBanks fills the list, and
 * its order decides which bank answers when several hold the same sample. The free functions at
 * the end are the library's entry points: each takes the audio lock, fetches the manager and gives
 * a default answer when there is none.
 */
#include "JovTech/System/Tonvel/TonvelBankManager.h"

#include "JovTech/System/Tonvel/Tonvel.h"

#include <cstdio>
#include <cstring>

namespace Tonvel {

namespace {

// "osd_", "qv_" and "map_" banks are all the front end's.
const char* BankNameToLoad(const char* name)
{
    // "map_harbor" and "osd_main" both become the same bank name, so loading the second adds a
    // reference to the banks the first one loaded.
    for (const char* prefix : {"osd_", "qv_", "map_"})
        if (std::strncmp(name, prefix, std::strlen(prefix)) == 0)
            return "qv_frontend.xni";
    return name;
}

} // namespace

BankManager::BankManager(const char* language, const char* dataRoot, BankPathLookup lookup) : mLookup(lookup)
{
    mBanks.reserve(30);
    // Starts at 2 because English and language-neutral are added below in any case. "German" gives
    // 2, 1, 0; "English", null or an unknown name gives 1, 0.
    for (int i = 2; i < kBankLanguageCount; ++i)
        if (language && FindBankLanguage(language) == i)
            mLanguageOrder.push_back(i);
    mLanguageOrder.push_back(1);
    mLanguageOrder.push_back(0);
    // The root keeps its letter case: lower-cased, a root with capitals
    // could not be found on a case-sensitive file system.
    mAudioRoot = dataRoot ? dataRoot : "";
    for (char& c : mAudioRoot)
        if (c == '\\')
            c = '/';
    // "C:\game" ends up as "C:/game/". An empty root stays empty, so the bank paths remain
    // relative.
    if (!mAudioRoot.empty() && mAudioRoot.back() != '/')
        mAudioRoot += '/';
}

BankManager::~BankManager() { DestroyAllBanks(); }

Result BankManager::LoadBanks(const char* bankName)
{
    if (!bankName) {
        ReportError(kErrNullArgument, "LoadBanks");
        return kErrNullArgument;
    }
    const char* name = BankNameToLoad(bankName);
    bool found = false;
    for (const int language : mLanguageOrder) {
        for (const int32_t kind : {int32_t(kBankStreamed), int32_t(kBankResident)}) {
            char directory[kBankPathBytes], payload[kBankPathBytes];
            BuildBankFileNames(mAudioRoot.c_str(), mLookup, name, kind, language, directory, payload);
            // A language or kind without a directory file is simply passed over. A directory file
            // without its payload file ends the load.
            if (!JovFileExists(directory))
                continue;
            found = true;
            if (!JovFileExists(payload)) {
                ReportErrorText(kErrBankLoad, "LoadBanks", payload);
                return kErrBankLoad;
            }
            // Built from the mapped name, so it is equal for any two requests that lead to the
            // same bank, kind and language.
            const uint32_t id = BankId(name, kind, language);
            AudioBank* loaded = nullptr;
            for (AudioBank* bank : mBanks)
                if (bank->GetId() == id)
                    loaded = bank;
            if (loaded) {
                loaded->SetReferenceCount(loaded->GetReferenceCount() + 1);
                continue;
            }
            // The bank stores the root's pointer, not a copy, so mAudioRoot must not change while
            // banks exist.
            auto* bank = new AudioBank(kind, mAudioRoot.c_str(), mLookup);
            // The bank that failed is not in the list yet, so it is destroyed here. Banks added
            // earlier in this call stay loaded.
            if (const Result r = bank->Init(name, id, language); r != kOk) {
                AudioBankBase::Destroy(bank);
                return r;
            }
            bank->SetReferenceCount(1);
            mBanks.push_back(bank);
        }
    }
    if (!found) {
        ReportErrorText(kErrBankLoad, "LoadBanks", name);
        return kErrBankLoad;
    }
    return kOk;
}

// Deletes each bank whatever its reference count. The destructor may call it again, as the list is
// then empty.
void BankManager::DestroyAllBanks()
{
    // Newest first, so the pool gives its memory back in order.
    for (auto it = mBanks.rbegin(); it != mBanks.rend(); ++it)
        AudioBankBase::Destroy(*it);
    mBanks.clear();
}

bool BankManager::FindSample(uint32_t sampleId, AudioBank** bank, int32_t* entry) const
{
    // List order is load order, so within one LoadBanks call the requested language comes before
    // English, and streamed before resident. When nothing is found, the out values are left
    // untouched.
    for (AudioBank* b : mBanks)
        if (const int32_t e = b->FindEntry(sampleId); e >= 0) {
            *bank = b;
            *entry = e;
            return true;
        }
    return false;
}

Result BankManager::CreateSignalSource(uint32_t sampleId, SignalSource** out, const char* sampleName,
                                       bool streamingDisabled)
{
    if (!out)
        return kErrNullArgument;
    *out = nullptr;
    AudioBank* bank = nullptr;
    int32_t entry = -1;
    // Tells a sample asked for before any bank was loaded from one that the loaded banks lack.
    const Result missing = mBanks.empty() ? kErrBankLoad : kErrWaveNotInBank;
    if (mBanks.empty() || !FindSample(sampleId, &bank, &entry)) {
        ReportErrorText(missing, "CreateSignalSource", sampleName ? sampleName : "");
        return missing;
    }
    // Returned without a report, unlike a missing sample.
    if (bank->IsStreamed() && streamingDisabled)
        return kErrStreamingDisabled;
    return bank->CreateSignalSource(entry, out);
}

// Writes through seconds unchecked, so the caller must rule out null, as
// TonvelCue_GetDurationFromWavName does.
Result BankManager::GetDurationFromWavName(uint32_t sampleId, float* seconds)
{
    AudioBank* bank = nullptr;
    int32_t entry = -1;
    if (!FindSample(sampleId, &bank, &entry))
        return kErrWaveNotInBank;
    *seconds = bank->GetEntry(entry).duration;
    return kOk;
}

Result BankManager::GetNumChannelsFromWavName(uint32_t sampleId, uint32_t* channels)
{
    AudioBank* bank = nullptr;
    int32_t entry = -1;
    if (!FindSample(sampleId, &bank, &entry)) {
        *channels = 0;
        return kErrWaveNotInBank;
    }
    // From the sample's own format header: a stereo sample is not mono.
    const WAVEFORMATEX* format = bank->GetFormat(entry);
    if (!format) {
        *channels = 0;
        return kErrBankFormat;
    }
    *channels = format->nChannels;
    return kOk;
}

// Builds the name without checking that the file exists. The path buffer must hold kBankPathBytes,
// since that is the size the name is written with.
Result BankManager::GetStreamFilePath(const char* bankName, const char* language, char path[kBankPathBytes])
{
    if (!language || !path)
        return kErrNullArgument;
    const int row = FindBankLanguage(language);
    if (row < 0)
        return kErrOutOfRange;
    char directory[kBankPathBytes];
    BuildBankFileNames(mAudioRoot.c_str(), mLookup, bankName ? bankName : "", kBankStreamed, row, directory, path);
    return kOk;
}

} // namespace Tonvel

Tonvel::Result TonvelCue_GetDurationFromWavName(uint32_t sampleId, float* seconds)
{
    // Taken before the manager is fetched and held until return, so the pointer is used under the
    // same lock.
    Tonvel::AudioLock lock;
    Tonvel::BankManager* banks = Tonvel::GetBankManager();
    if (!banks) {
        if (seconds)
            *seconds = 0.0f;
        return Tonvel::kOk;
    }
    // Checked after the manager, so before start-up a null pointer still gets kOk.
    if (!seconds)
        return Tonvel::kErrNullArgument;
    *seconds = 0.0f;
    return banks->GetDurationFromWavName(sampleId, seconds);
}

Tonvel::Result TonvelCue_GetNumChannelsFromWavName(uint32_t sampleId, uint32_t* channels)
{
    Tonvel::AudioLock lock;
    Tonvel::BankManager* banks = Tonvel::GetBankManager();
    if (!banks) {
        if (channels)
            *channels = 1;
        return Tonvel::kOk;
    }
    if (!channels)
        return Tonvel::kErrNullArgument;
    return banks->GetNumChannelsFromWavName(sampleId, channels);
}

Tonvel::Result TonvelBankManager_GetStreamFilePath(const char* bankName, const char* language, char* path)
{
    Tonvel::AudioLock lock;
    Tonvel::BankManager* banks = Tonvel::GetBankManager();
    if (!banks) {
        if (path)
            path[0] = '\0';
        return Tonvel::kOk;
    }
    // A null path or language is refused in the manager's method.
    return banks->GetStreamFilePath(bankName, language, path);
}
