/*
 * Turns a directory file and a payload file into a bank in memory, and makes playable sources from
 * its samples. AudioBank::Init runs the base Init first, which opens both files and fills the
 * entry table. It then copies a resident payload into the pool, or opens a second, overlapped
 * handle for streaming. From there FindEntry gives an index, GetFormat the checked format header
 * and CreateSignalSource the source. Offsets count from the start of the payload file, except that
 * a streamed bank's header offsets are rewritten to index its header table.
 */
#include "JovTech/System/Tonvel/TonvelAudioBank.h"

#include "JovTech/System/Tonvel/TonvelADPCM2Stream.h"
#include "JovTech/System/Tonvel/TonvelBankPool.h"
#include "JovTech/System/Tonvel/TonvelSignalSource.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace Tonvel {

namespace {

// Row numbers matter: BankManager's constructor matches the requested language against rows 2 and
// up and adds rows 1 and 0 by number. The names also go into the text that BankId hashes.
constexpr BankLanguage kLanguages[kBankLanguageCount] = {
    {"None", ".nv"}, {"English", ".en"}, {"German", ".ge"}, {"Spanish", ".sp"}, {"Italian", ".it"}, {"French", ".fr"},
};
constexpr size_t kFormatBytes = 18;   // WAVEFORMATEX as stored

uint32_t BankLittle32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Reads a little-endian word: false for a short read.
bool ReadBankWord(JovInFile& file, uint32_t* value)
{
    uint8_t bytes[4];
    if (file.Read(bytes, 4) != 4)
        return false;
    *value = BankLittle32(bytes);
    return true;
}

} // namespace

const BankLanguage& GetBankLanguage(int index) { return kLanguages[index >= 0 && index < kBankLanguageCount ? index : 0]; }

int FindBankLanguage(const char* name)
{
    // A null name skips the loop and gives -1.
    for (int i = 0; name && i < kBankLanguageCount; ++i)
        if (strcasecmp(name, kLanguages[i].name) == 0)
            return i;
    return -1;
}

void BuildBankFileNames(const char* audioRoot, BankPathLookup lookup, const char* bankName, int32_t kind,
                        int language, char directory[kBankPathBytes], char payload[kBankPathBytes])
{
    directory[0] = payload[0] = '\0';
    std::string stem;
    // The lookup may fill in both stems. When it declines, the LevelPacks path overwrites whatever
    // it wrote. The endings are added below in either case.
    if (lookup && lookup(bankName, directory, payload)) {
        directory[kBankPathBytes - 1] = payload[kBankPathBytes - 1] = '\0';
    } else {
        std::snprintf(directory, kBankPathBytes, "%sLevelPacks\\%s", audioRoot ? audioRoot : "", bankName ? bankName : "");
        std::snprintf(payload, kBankPathBytes, "%s", directory);
    }
    // For root "data/", a streamed English bank "harbor" gets the directory file
    // data/LevelPacks\harbor.st.en.pcd and a payload file ending in .pcp. A resident bank with
    // language row 0 ends in .re.nv.pcd and .re.nv.pcp.
    const std::string ending = std::string(kind == kBankStreamed ? ".st" : ".re") + GetBankLanguage(language).suffix + ".pc";
    // Joined in separate strings first, because snprintf must not read from the buffer it is
    // writing. A name longer than 259 characters is cut.
    const std::string d = directory + ending + "d", p = payload + ending + "p";
    std::snprintf(directory, kBankPathBytes, "%s", d.c_str());
    std::snprintf(payload, kBankPathBytes, "%s", p.c_str());
}

uint32_t BankId(const char* bankName, int32_t kind, int language)
{
    char text[kBankPathBytes + 32];
    // A streamed English "harbor" hashes the text "harbor1English", so each kind and language of
    // one bank name has its own text.
    std::snprintf(text, sizeof text, "%s%d%s", bankName ? bankName : "", int(kind), GetBankLanguage(language).name);
    return NameCrc(text);
}

Result AudioBankBase::AudioBankFile::Init(const char* name)
{
    Close();
    std::snprintf(path, sizeof path, "%s", name ? name : "");
    if (!JovFileExists(path))
        return kErrBankLoad;
    if (!file.Open(path))
        return kErrFileOpen;
    // Taken before anything is read, so the bytes left are the whole file. The later checks on
    // offsets rely on this value.
    size = uint32_t(file.BytesLeft());
    open = true;
    return kOk;
}

void AudioBankBase::AudioBankFile::Close()
{
    file.Close();
    open = false;
}

AudioBankBase::AudioBankBase(int32_t kind, const char* audioRoot, BankPathLookup lookup)
    : mStreamed(kind == kBankStreamed), mKind(kind), mAudioRoot(audioRoot), mLookup(lookup)
{
}

AudioBankBase::~AudioBankBase()
{
    ReleaseTables();
    mDirectory.Close();
    mPayload.Close();
}

void AudioBankBase::ReleaseTables()
{
    // Given back newest first, so the pool's top comes down with them.
    BankStackPool& pool = BankPool();
    pool.GiveBack(mHeaders);
    pool.GiveBack(mResidentData);
    pool.GiveBack(mEntries);
    // Cleared because the destructor calls this again after a failed Init, and the same blocks
    // must not be given back twice.
    mHeaders = nullptr;
    mResidentData = nullptr;
    mEntries = nullptr;
    mEntryCount = 0;
}

Result AudioBankBase::Init(const char* bankName, uint32_t bankId, int language)
{
    if (!bankName) {
        ReportError(kErrNullArgument, "Init");
        return kErrNullArgument;
    }
    std::snprintf(mName, sizeof mName, "%s", bankName);
    mId = bankId;
    mLanguage = language;
    char directory[kBankPathBytes], payload[kBankPathBytes];
    BuildBankFileNames(mAudioRoot, mLookup, mName, mKind, mLanguage, directory, payload);

    // The payload file stays open after a successful Init, since ReadHeaders and ReadResidentData
    // read from it. The directory file is closed once its tables are in memory.
    if (const Result r = mPayload.Init(payload); r != kOk) {
        ReportErrorText(r, "Init", payload);
        return r;
    }
    uint32_t payloadStamp = 0, directoryStamp = 0;
    if (!ReadBankWord(mPayload.file, &payloadStamp)) {
        ReportErrorText(kErrShortRead, "Init", payload);
        return kErrShortRead;
    }
    if (const Result r = mDirectory.Init(directory); r != kOk) {
        ReportErrorText(r, "Init", directory);
        return r;
    }
    if (!ReadBankWord(mDirectory.file, &directoryStamp)) {
        ReportErrorText(kErrShortRead, "Init", directory);
        return kErrShortRead;
    }
    if (mStreamed && payloadStamp != directoryStamp) {
        ReportErrorText(kErrBankStamps, "Init", directory);
        return kErrBankStamps;
    }
    Result r = ReadDirectory();
    // ReadHeaders walks mEntries and rewrites its offsets, so it has to follow a complete
    // ReadDirectory.
    if (r == kOk && mStreamed)
        r = ReadHeaders();
    mDirectory.Close();
    if (r != kOk) {
        ReleaseTables();
        ReportErrorText(r, "Init", directory);
    }
    return r;
}

// The file holds a 16-byte head (stamp, version, entry count, size of the name block), then 28
// bytes per entry, then the names. Init has already read the stamp, so reading starts at offset 4.
// On failure the table may be partly filled, and Init releases it.
Result AudioBankBase::ReadDirectory()
{
    JovInFile& in = mDirectory.file;
    uint32_t count = 0, nameBytes = 0;
    if (!ReadBankWord(in, &mVersion))
        return kErrShortRead;
    if (mVersion != kBankVersion)
        return kErrBankFormat;
    if (!ReadBankWord(in, &count) || !ReadBankWord(in, &nameBytes))
        return kErrShortRead;
    // mEntryCount is signed, so a count of 2^31 or more is refused here.
    if (int32_t(count) < 0)
        return kErrBankFormat;
    // A count the file cannot hold is a short read, found before the pool is asked.
    if (uint64_t(count) * kBankEntryBytes > uint64_t(in.BytesLeft()))
        return kErrShortRead;
    if (count > 0) {
        // Sized by the 28-byte file record, which is more than the 20 bytes of a BankEntry. If the
        // struct grew past 28 bytes, the entries would overrun the block.
        mEntries = static_cast<BankEntry*>(BankPool().Take(size_t(count) * kBankEntryBytes));
        if (!mEntries)
            return kErrBankPool;
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t record[kBankEntryBytes];
            if (in.Read(record, sizeof record) != sizeof record)
                return kErrShortRead;
            BankEntry& e = mEntries[i];
            e = BankEntry();
            e.sampleId = BankLittle32(record);
            e.headerOffset = BankLittle32(record + 4);
            e.dataOffset = BankLittle32(record + 8);
            e.totalSize = BankLittle32(record + 12);
            // The word holds the bits of a float, so it is copied, not converted. The words at 16
            // and 24 are the two left unread.
            const uint32_t seconds = BankLittle32(record + 20);
            std::memcpy(&e.duration, &seconds, sizeof seconds);
            ++mEntryCount;
        }
    }

    // The name block: length-prefixed names up to its size.
    mSampleNames.clear();
    if (mDirectory.size > 16) {
        if (!in.Seek(int32_t(16 + kBankEntryBytes * count)))
            return kErrShortRead;
        mSampleNames.reserve(count);
        // Counts the length words as well as the letters. With nameBytes 20 and two six-letter
        // names, it goes to 10, then 20, and the loop ends.
        uint64_t used = 0;
        while (used < nameBytes) {
            uint32_t length = 0;
            if (!ReadBankWord(in, &length))
                return kErrShortRead;
            // Must come before the read: the limit keeps the name within its buffer, and the sum
            // keeps it within the name block.
            if (length > kBankNameLengthLimit || used + 4 + length > nameBytes)
                return kErrBankFormat;
            char name[kBankNameLengthLimit + 1] = {};
            if (in.Read(name, length) != length)
                return kErrShortRead;
            mSampleNames.emplace_back(name, length);
            used += 4 + length;
        }
    }
    return kOk;
}

Result AudioBankBase::ReadHeaders()
{
    if (mEntryCount <= 0)
        return kOk;
    mHeaders = static_cast<uint8_t*>(BankPool().Take(kBankHeaderBytes * size_t(mEntryCount)));
    if (!mHeaders)
        return kErrBankPool;
    for (int32_t i = 0; i < mEntryCount; ++i) {
        BankEntry& e = mEntries[i];
        // Bytes 0 to 3 are the stamp, so a header starts at 4 or later. The sum is made in 64 bits
        // so that a large offset cannot wrap and pass.
        if (e.headerOffset < 4 || uint64_t(e.headerOffset) + kBankHeaderBytes > mPayload.size)
            return kErrBankFormat;
        if (!mPayload.file.Seek(int32_t(e.headerOffset)))
            return kErrShortRead;
        // From here on the offset points into mHeaders, 150 for entry 3. The seek above needed the
        // file offset, so the order matters.
        e.headerOffset = uint32_t(kBankHeaderBytes * size_t(i));
        if (mPayload.file.Read(mHeaders + e.headerOffset, kBankHeaderBytes) != kBankHeaderBytes)
            return kErrShortRead;
        // The extra bytes a header announces must lie within its 50.
        if (reinterpret_cast<const WAVEFORMATEX*>(mHeaders + e.headerOffset)->cbSize > kBankHeaderBytes - kFormatBytes)
            return kErrBankFormat;
    }
    return kOk;
}

bool AudioBankBase::OwnsAddress(const void* address) const
{
    const uint8_t* p = static_cast<const uint8_t*>(address);
    return mResidentData && p >= mResidentData && p < mResidentData + mPayload.size;
}

int32_t AudioBankBase::FindEntry(uint32_t sampleId) const
{
    int32_t low = 0, high = mEntryCount - 1;
    // Relies on the entries ascending by sampleId; ReadDirectory keeps them in file order. An
    // empty bank starts with high at -1, so the loop is skipped.
    while (low <= high) {
        const int32_t middle = low + (high - low) / 2;
        const uint32_t id = mEntries[middle].sampleId;
        if (id == sampleId)
            return middle;
        if (id < sampleId)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return -1;
}

const WAVEFORMATEX* AudioBankBase::GetFormat(int32_t index) const
{
    if (index < 0 || index >= mEntryCount)
        return nullptr;
    const BankEntry& e = mEntries[index];
    if (mStreamed)
        return mHeaders ? reinterpret_cast<const WAVEFORMATEX*>(mHeaders + e.headerOffset) : nullptr;
    if (!mResidentData || e.headerOffset < 4 || uint64_t(e.headerOffset) + kFormatBytes > mPayload.size)
        return nullptr;
    // The resident copy begins at file offset 4, so a header at file offset 4 is at
    // mResidentData[0].
    const auto* format = reinterpret_cast<const WAVEFORMATEX*>(mResidentData + e.headerOffset - 4);
    // cbSize can be read now that the 18 fixed bytes are known to fit. It then decides whether the
    // extra bytes fit too.
    return uint64_t(e.headerOffset) + kFormatBytes + format->cbSize <= mPayload.size ? format : nullptr;
}

AudioBank::~AudioBank()
{
    // CreateSignalSource passes this handle to its streams, while the bank is what closes it here.
    if (mStreamHandle != INVALID_HANDLE_VALUE)
        CloseHandle(mStreamHandle);
}

Result AudioBank::Init(const char* bankName, uint32_t bankId, int language)
{
    if (const Result r = AudioBankBase::Init(bankName, bankId, language); r != kOk)
        return r;
    if (!mStreamed)
        return ReadResidentData();
    char directory[kBankPathBytes], payload[kBankPathBytes];
    // The base Init kept its names in local buffers, so they are built again from the same stored
    // fields.
    BuildBankFileNames(mAudioRoot, mLookup, mName, mKind, mLanguage, directory, payload);
    // Opened for overlapped reads because streams read asynchronously. mPayload.file is a separate
    // opening of the same file.
    mStreamHandle = CreateFileA(payload, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (mStreamHandle == INVALID_HANDLE_VALUE) {
        ReportError(kErrFileOpen, "Init");
        return kErrFileOpen;
    }
    return kOk;
}

Result AudioBank::ReadResidentData()
{
    const size_t bytes = mPayload.size - 4;   // the stamp was read, so the file has 4 bytes
    mResidentData = static_cast<uint8_t*>(BankPool().Take(bytes));
    if (!mResidentData) {
        // With a size of 0, GetFormat's bounds checks have no payload to accept.
        mPayload.size = 0;
        ReportError(kErrBankPool, "ReadResidentData");
        return kErrBankPool;
    }
    if (!mPayload.file.Seek(4) || mPayload.file.Read(mResidentData, bytes) != bytes) {
        ReportError(kErrShortRead, "ReadResidentData");
        return kErrShortRead;
    }
    return kOk;
}

Result AudioBank::CreateSignalSource(int32_t index, SignalSource** out)
{
    if (!out)
        return kErrNullArgument;
    *out = nullptr;
    if (index < 0 || index >= mEntryCount)
        return kErrWaveNotInBank;
    const BankEntry& e = mEntries[index];
    const WAVEFORMATEX* format = GetFormat(index);
    // The fixed 18 bytes plus the extra ones: a cbSize of 32 makes 50. For a streamed sample with
    // a totalSize of 4146, that leaves 4096 bytes of data.
    const uint64_t headerBytes = format ? kFormatBytes + format->cbSize : 0;
    if (mStreamed) {
        // The data follows the header in the payload file; both must lie within it.
        if (!format || headerBytes > e.totalSize || uint64_t(e.dataOffset) + (e.totalSize - headerBytes) > mPayload.size) {
            ReportError(kErrBankFormat, "CreateSignalSource");
            return kErrBankFormat;
        }
        *out = new ADPCM2StreamSignalSource(new ADPCM2Stream(mStreamHandle, e.dataOffset, format, DWORD(e.totalSize - headerBytes), e.duration));
        return kOk;
    }
    // The distance from header to data. Data placed before its header gets the largest value,
    // which the check below refuses. With the header at 100, data at 150 and totalSize 1074, the
    // gap is 50 and the size 1024.
    const uint64_t gap = e.dataOffset >= e.headerOffset ? e.dataOffset - e.headerOffset : UINT64_MAX;
    const uint64_t size = gap <= e.totalSize ? e.totalSize - gap : 0;
    // A gap smaller than the header would make the data overlap it; a larger gap is accepted as
    // padding.
    if (!format || gap > e.totalSize || gap < headerBytes || uint64_t(e.dataOffset) + size > mPayload.size) {
        ReportError(kErrBankFormat, "CreateSignalSource");
        return kErrBankFormat;
    }
    auto* wave = new CWaveFile;
    // Subtracting 4 cannot go below zero: GetFormat required a header offset of at least 4, and
    // the data lies at least 18 bytes beyond it.
    wave->OpenFromMemory(mResidentData + e.dataOffset - 4, DWORD(size), format, 1);
    *out = wave;
    return kOk;
}

} // namespace Tonvel
