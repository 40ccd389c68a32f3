#pragma once
// Entities by name and folder. The table keeps only the name CRC and the
// folder key of each entity; texts are resolved through the path table. The
// last look-up by name of each thread is cached (its name, folder and the
// entity found); a cached entity that has since gone is looked up again.

#include "engine/entity/PathTable.h"
#include "engine/entity/Ren.h"

#include <cstdint>

namespace Morvek {

constexpr int kRenFindAllMax = 16;
constexpr size_t kRenNameBufferSize = 64;

Ren* RenCreateInPath(const char* name, const char* pathText);
Ren* RenFindByNameAndPath(uint32_t nameCrc, uint32_t pathKey);   // pathKey 0: any folder, lowest slot first
RenID RenFindIdByNameAndPath(uint32_t nameCrc, uint32_t pathKey);
int RenFindAll(Ren** out, uint32_t nameCrc, uint32_t pathKey);    // out holds kRenFindAllMax
bool RenFindInPath(Ren** out, const char* text, uint32_t base, bool flag);  // false: a folder of the text is unknown
Ren* RenFind(const char* text, uint32_t base, bool flag);
Ren* RenFindByNameCrcPath(const char* text, const char* folderPathText);
uint32_t RenGetPath(RenID h);                                      // 0 for a stale handle
uint32_t RenRecordGetPath(const Ren* ren);
char* RenGetFullPath(const Ren* ren, char* buffer);                // buffer of PathTable::kPathTextSize
char* RenGetFolderText(const Ren* ren, char* buffer);              // the same followed by "/"
bool RenMakeUniqueName(char* buffer, const char* base);            // buffer of kRenNameBufferSize; "_base_<hex>"

} // namespace Morvek
