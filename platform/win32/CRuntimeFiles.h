// The layer's own C runtime file functions: they take game paths (Mac Roman,
// Windows style, see PathConversion.h), convert them and call the C
// library. They live in QEL:: so that the C library keeps its own names for
// everything else in the process; game code calls QEL::fopen and friends.
#pragma once

#include <cstdio>
#include <sys/stat.h>

namespace QEL {

// Creates the missing parent folders and tries once more when a file opened
// for writing or appending cannot be opened.
FILE* fopen(const char* path, const char* mode);
int _open(const char* path, int flags, int mode = 0666);  // a created file gets its extension's type and creator
int _stat(const char* path, struct stat* out);
int _mkdir(const char* path, int mode = 0777);
int _unlink(const char* path);
int unlink(const char* path);
int remove(const char* path);
int rename(const char* oldPath, const char* newPath);
// Reads one line; "\r", "\n" and "\r\n" all end a line and are stored as "\n".
char* fgets(char* buffer, int size, FILE* stream);

}  // namespace QEL
