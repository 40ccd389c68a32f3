// lpwrite: packs loose files into a version-5 level pack.
//
//   lpwrite --name <pack name> --root <folder> --out <file.lp> [--list <list>]
//
// Without a list every file under the folder is packed, in path order. A
// list names one file per line, relative to the folder, optionally followed
// by words: "preload" (always preload), "loadmodel" (load this model at
// world load), "groups=0x<mask>" (loading groups), "type=<ASSET_TYPE_...>"
// (instead of the type the extension gives). Blank lines and lines starting
// with '#' are skipped.

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetStatus.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "JovTech/Core/LibJOV/assets/LevelPackWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Options {
    std::string name;
    std::string root;
    std::string out;
    std::string list;
};

struct PackLine {
    std::string path;
    std::vector<std::string> words;
};

int Usage()
{
    std::cerr << "usage: lpwrite --name <pack name> --root <folder> --out <file.lp> [--list <list>]\n";
    return 2;
}

bool ParseOptions(int argc, char** argv, Options& o)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const std::string value = argv[i + 1];
        if (key == "--name")
            o.name = value;
        else if (key == "--root")
            o.root = value;
        else if (key == "--out")
            o.out = value;
        else if (key == "--list")
            o.list = value;
        else
            return false;
    }
    return argc % 2 == 1 && !o.name.empty() && !o.root.empty() && !o.out.empty();
}

bool ReadList(const std::string& file, std::vector<PackLine>& lines, std::string& error)
{
    std::ifstream in(file);
    if (!in) {
        error = file + ": cannot be read";
        return false;
    }
    std::string text;
    while (std::getline(in, text)) {
        std::istringstream words(text);
        PackLine line;
        if (!(words >> line.path) || line.path[0] == '#')
            continue;
        for (std::string w; words >> w;)
            line.words.push_back(w);
        lines.push_back(std::move(line));
    }
    return true;
}

void ListFolder(const fs::path& root, std::vector<PackLine>& lines)
{
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            lines.push_back({fs::relative(entry.path(), root).generic_string(), {}});
    std::sort(lines.begin(), lines.end(), [](const PackLine& a, const PackLine& b) { return a.path < b.path; });
}

bool ReadWhole(const fs::path& file, std::vector<uint8_t>& data)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool MakeAsset(const fs::path& root, const PackLine& line, LevelPackAsset& asset, std::string& error)
{
    asset.path = line.path;
    std::replace(asset.path.begin(), asset.path.end(), '\\', '/');
    if (asset.path.rfind("./", 0) == 0)
        asset.path.erase(0, 2);
    const fs::path relative(asset.path);
    const bool leaves = std::any_of(relative.begin(), relative.end(), [](const fs::path& part) { return part == ".."; });
    if (asset.path.empty() || relative.is_absolute() || leaves) {
        error = line.path + ": a pack path is relative and stays inside the folder";
        return false;
    }
    int offset = 0;
    uint32_t type = 0;
    bool typed = DefAssetTypeFromExtension(asset.path.c_str(), &type, &offset) == kAssetStatusSuccess;
    for (const std::string& w : line.words) {
        if (w == "preload") {
            asset.flags |= kLevelPackEntryPreload;
        } else if (w == "loadmodel") {
            asset.flags |= kLevelPackEntryLoadModel;
        } else if (w.rfind("groups=", 0) == 0) {
            asset.groupMask = static_cast<uint32_t>(std::strtoul(w.c_str() + 7, nullptr, 0));
        } else if (w.rfind("type=", 0) == 0) {
            type = NameCrc(w.c_str() + 5);
            typed = true;
        } else {
            error = line.path + ": unknown word \"" + w + "\"";
            return false;
        }
    }
    if (!typed) {
        error = line.path + ": no registered asset type has its extension (name one with type=...)";
        return false;
    }
    asset.typeId = type;
    if (!ReadWhole(root / asset.path, asset.data)) {
        error = (root / asset.path).string() + ": cannot be read";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!ParseOptions(argc, argv, o))
        return Usage();
    RegisterBuiltinAssetTypes();

    std::string error;
    std::vector<PackLine> lines;
    if (!o.list.empty()) {
        if (!ReadList(o.list, lines, error)) {
            std::cerr << "lpwrite: " << error << "\n";
            return 1;
        }
    } else {
        std::error_code ec;
        if (!fs::is_directory(o.root, ec)) {
            std::cerr << "lpwrite: " << o.root << ": not a folder\n";
            return 1;
        }
        ListFolder(o.root, lines);
    }

    LevelPackWriter writer(o.name);
    for (const PackLine& line : lines) {
        LevelPackAsset asset;
        if (!MakeAsset(o.root, line, asset, error)) {
            std::cerr << "lpwrite: " << error << "\n";
            return 1;
        }
        writer.AddAsset(std::move(asset));
    }
    if (!writer.WriteFile(o.out, error)) {
        std::cerr << "lpwrite: " << error << "\n";
        return 1;
    }
    return 0;
}
