#pragma once
// External content: the packs named by "ExternalPackList.txt" and by the
// downloadable-content lists ("*DLCList.txt") beside the level packs, read by
// a scan that runs on a worker and merged into one object that the pack
// lookups read.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// One line of a pack list.
struct ExternalAssetPack {
    std::string name;       // first word, at most 41 characters
    uint32_t id = 0;        // NameCrc(name)
    std::string packPath;   // list folder + name + "_pc.lp"
    std::string basePath;   // list folder + name
    std::string shortName;  // second word, at most 15 characters
    bool audio = false;     // the fourth word is "audio" (any case)
    bool fromFixedList = false;
    uint32_t value = 0;     // the hexadecimal number of the line
    uint32_t words[2] = {};

    bool operator==(const ExternalAssetPack& other) const { return name == other.name; }
};

// A store offer; one placeholder per downloadable-content list that gave packs.
struct ExternalPlatformOffer {
    uint64_t offerId = 0;
    int32_t word = -1;
    uint32_t mask = 0;      // the offer's second word, tested by IsExternalContentPresent
    bool seen = false;

    bool operator==(const ExternalPlatformOffer& other) const { return offerId == other.offerId; }
};

struct ExternalContent {
    std::vector<ExternalPlatformOffer> offers;
    std::vector<ExternalAssetPack> packs;
    std::atomic<int> changeCounter{0};  // non-zero while a scan merges its results
    uint32_t scanJob = 0;  // the worker pool's handle of the running scan; 0 for none
    bool fixedListRead = false;
    bool scanSeen = false;
    double secondsSinceLastScan = 0;
};

// Reads a list file whole; a file whose first byte has its top bit set is
// stored inverted. False when it cannot be read.
bool ReadPackListText(const char* gamePath, std::string& text);
// "Packinfo 0x%x 0x%x" with the first number at most 2 and the second below 3.
bool CheckPackinfoLine(const char* line);
// Parses a list's text into packs; returns how many were added. A
// downloadable-content list must begin with a valid "Packinfo" line. Names
// that are not plain file names (a separator, "..") are refused.
int ParseDlcPackList(const std::string& text, const std::string& listFolder, bool fixedList, uint32_t id,
                     std::vector<ExternalAssetPack>& packs);
// Reads the fixed list (once per object) and every downloadable-content list.
void ReadDlcPackLists(ExternalContent* object, std::vector<ExternalPlatformOffer>& offers,
                      std::vector<ExternalAssetPack>& packs);
void MergeExternalContent(ExternalContent* object, std::vector<ExternalPlatformOffer> offers,
                          std::vector<ExternalAssetPack> packs);
void ScanExternalContent(ExternalContent* object);
void WaitForExternalScan(ExternalContent* object);

// One line of a level index: " asset:, %d , %f , %f , %x , %d , %d , %s , %s , %s ".
struct LevelIndexLine {
    uint32_t nameCrc = 0;
    uint32_t type = 0;
    uint32_t groupMask = 0;
};
bool ParseLevelIndexLine(const char* line, LevelIndexLine* out);  // false: fewer than 9 fields
