/*
 * Turns loose files on disk into the contents of a level pack writer. AddLevelPackSources drives
 * the work: it gathers LevelPackInput records from a list or a folder walk, then has
 * MakeLevelPackAsset check the path, apply the words and read the bytes of one input at a time.
 * The result goes to the writer as an asset or as the streamed block. A failure travels up as
 * false with a message in `error`, and whatever was added before it stays in the writer.
 */
#include "JovTech/Core/LibJOV/assets/LevelPackSources.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetStatus.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;

namespace {

bool ReadWhole(const fs::path& file, std::vector<uint8_t>& data)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    // Stream buffer iterators copy raw bytes without skipping whitespace. An empty file gives an
    // empty vector and still counts as read.
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

bool ReadLevelPackList(const std::string& listFile, std::vector<LevelPackInput>& sources, std::string& error)
{
    std::ifstream in(listFile);
    if (!in) {
        error = listFile + ": cannot be read";
        return false;
    }
    std::string text;
    while (std::getline(in, text)) {
        std::istringstream words(text);
        LevelPackInput source;
        // A blank line yields no word, and that is tested first, so path[0] is read from a
        // non-empty string. Whitespace ends the path: "a.lua preload" gives the path "a.lua" and
        // one word.
        if (!(words >> source.path) || source.path[0] == '#')
            continue;
        for (std::string w; words >> w;)
            source.words.push_back(w);
        sources.push_back(std::move(source));
    }
    return true;
}

bool ListLevelPackFolder(const std::string& root, std::vector<LevelPackInput>& sources, std::string& error)
{
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        error = root + ": not a folder";
        return false;
    }
    std::vector<LevelPackInput> found;
    // Construction and increment report trouble through ec; a failed step ends the loop and
    // becomes a message below.
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file())
            found.push_back({fs::relative(it->path(), root).generic_string(), {}});
    if (ec) {
        error = root + ": cannot be listed (" + ec.message() + ")";
        return false;
    }
    // Directory iteration has no specified order, so the sort is what makes the pack bytes
    // repeatable.
    std::sort(found.begin(), found.end(),
              [](const LevelPackInput& a, const LevelPackInput& b) { return a.path < b.path; });
    sources.insert(sources.end(), found.begin(), found.end());
    return true;
}

bool MakeLevelPackAsset(const std::string& root, const LevelPackInput& source, LevelPackAsset& asset,
                        std::string& error, bool* streamed)
{
    asset.path = source.path;
    // Separators are unified before the "./" test, so ".\a.lua" also ends up as "a.lua".
    std::replace(asset.path.begin(), asset.path.end(), '\\', '/');
    if (asset.path.rfind("./", 0) == 0)
        asset.path.erase(0, 2);
    const fs::path relative(asset.path);
    // The test goes part by part: "a/../b" is refused although it would end inside the root, while
    // a file called "a..b" passes.
    const bool leaves = std::any_of(relative.begin(), relative.end(), [](const fs::path& part) { return part == ".."; });
    if (asset.path.empty() || relative.is_absolute() || leaves) {
        error = source.path + ": a pack path is relative and stays inside the folder";
        return false;
    }
    int offset = 0;
    uint32_t type = 0;
    bool typed = DefAssetTypeFromExtension(asset.path.c_str(), &type, &offset) == kAssetStatusSuccess;
    bool block = false;
    for (const std::string& w : source.words) {
        // A caller that passes no `streamed` pointer could not be told about the block, so the
        // word then falls through to the unknown-word error.
        if (w == "streamed" && streamed != nullptr) {
            block = true;
        } else if (w == "preload") {
            asset.flags |= kLevelPackEntryPreload;
        } else if (w == "loadmodel") {
            asset.flags |= kLevelPackEntryLoadModel;
        } else if (w.rfind("groups=", 0) == 0) {
            // Base 0 lets the prefix choose the radix: "groups=0x10" gives 16 and "groups=10"
            // gives 10.
            asset.groupMask = static_cast<uint32_t>(std::strtoul(w.c_str() + 7, nullptr, 0));
        } else if (w.rfind("type=", 0) == 0) {
            type = NameCrc(w.c_str() + 5);
            typed = true;
        } else {
            error = source.path + ": unknown word \"" + w + "\"";
            return false;
        }
    }
    if (streamed != nullptr)
        *streamed = block;
    if (!typed && !block) {
        error = source.path + ": no registered asset type has its extension (name one with type=...)";
        return false;
    }
    asset.typeId = type;
    if (!ReadWhole(fs::path(root) / asset.path, asset.data)) {
        error = (fs::path(root) / asset.path).string() + ": cannot be read";
        return false;
    }
    return true;
}

bool AddLevelPackSources(const std::string& root, const std::string& listFile, LevelPackWriter& writer,
                         std::string& error)
{
    // The extension lookup needs a filled registry; types the caller registered beforehand are
    // left alone.
    if (DefAssetRegistryCount() == 0)
        RegisterBuiltinAssetTypes();
    std::vector<LevelPackInput> sources;
    if (!(listFile.empty() ? ListLevelPackFolder(root, sources, error) : ReadLevelPackList(listFile, sources, error)))
        return false;
    for (const LevelPackInput& source : sources) {
        LevelPackAsset asset;
        bool streamed = false;
        if (!MakeLevelPackAsset(root, source, asset, error, &streamed))
            return false;
        if (!streamed) {
            writer.AddAsset(std::move(asset));
        } else if (!writer.SetGroup2Data(std::move(asset.data))) {
            error = source.path + ": a pack has one streamed block";
            return false;
        }
    }
    return true;
}
