#pragma once
// Game file names: a leading "./" is dropped, the base directory of the
// path kind is put in front, and every '/' becomes '\'. Paths are at most
// kJovMaxPath bytes with the terminator.

#include <cstddef>

constexpr size_t kJovMaxPath = 260;

char* JovMapPath(char* buffer, size_t size, const char* name, int kind);       // null for a null name or a result that does not fit
const char* JovBaseDirectory(int kind);                                         // kinds 1 and 2: the base directory, else ""
bool JovSetBaseDirectory(const char* directory);                                // false (unchanged) when it does not fit
void JovSetBaseDirectoryToTemp();                                               // the temporary folder followed by '\'
// Where the temporary folder comes from: the program that runs the shell
// installs the shell's GetPathTemp; without one, $TMPDIR (or /tmp) is used.
using JovTempPathSource = char* (*)(char* buffer, size_t size);
void JovSetTempPathSource(JovTempPathSource source);
void JovSetBaseDirectoryToCwd();                                                // the current directory followed by '\'
char* JovPathToBackslashes(char* destination, size_t size, const char* source); // bounded copy, '/' -> '\'
char* JovPathFileName(char* destination, size_t size, const char* path, bool stripExtension);  // null when size is 0
void JovFileSystemInit();                                                       // nothing to do
