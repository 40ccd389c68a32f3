#pragma once
// Gathers the loose files that make a level pack: every file under a folder
// (in path order) or the files a pack list names. Both the pack tool and the
// engine's pack build fill their writer through here, so the same folder and
// list give the same pack bytes.
//
// A list names one file per line, relative to the folder, optionally followed
// by words: "preload" (always preload), "loadmodel" (load this model at world
// load), "groups=0x<mask>" (loading groups), "type=<ASSET_TYPE_...>" (instead
// of the type the extension gives), "streamed" (the file's bytes are the
// pack's streamed block, placed in the streaming window when the pack opens,
// instead of an asset; one such file a pack). Blank lines and lines starting
// with '#' are skipped.

#include "JovTech/Core/LibJOV/assets/LevelPackWriter.h"

#include <string>
#include <vector>

struct LevelPackInput {
    std::string path;                // as the list or the folder gives it
    std::vector<std::string> words;
};

bool ReadLevelPackList(const std::string& listFile, std::vector<LevelPackInput>& sources, std::string& error);
// Every regular file under `root`, relative to it, sorted by path; false
// when `root` is not a folder.
bool ListLevelPackFolder(const std::string& root, std::vector<LevelPackInput>& sources, std::string& error);
// Reads one source into a pack asset: the path is normalised and must stay
// inside `root`, the words must be known and the type known (a streamed
// block needs no type). `streamed` tells whether the bytes are the block.
bool MakeLevelPackAsset(const std::string& root, const LevelPackInput& source, LevelPackAsset& asset,
                        std::string& error, bool* streamed = nullptr);
// Adds the folder's files (or the list's, when `listFile` is not empty) to
// `writer`; stops at the first bad source. Registers the built-in asset
// types when no type is registered yet.
bool AddLevelPackSources(const std::string& root, const std::string& listFile, LevelPackWriter& writer,
                         std::string& error);
