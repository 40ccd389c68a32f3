// hkxwrite: writes a physics packfile from a short text description of its
// bodies and joints (see tests/support/HkxWriter.h for the description).
//
//   hkxwrite <description> <output> [--big-endian]
//
// An output name containing ".hk.xml" is written as XML, any other as a
// binary packfile (little-endian unless --big-endian). The file is written
// whole or not at all, through a temporary name beside it.

#include "tests/support/HkxWriter.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv)
{
    const bool bigEndian = argc == 4 && std::string(argv[3]) == "--big-endian";
    if (argc != 3 && !bigEndian) {
        std::fputs("usage: hkxwrite <description> <output> [--big-endian]\n", stderr);
        return 2;
    }
    std::ifstream file(argv[1]);
    if (!file) {
        std::fprintf(stderr, "hkxwrite: %s: cannot be read\n", argv[1]);
        return 1;
    }
    std::ostringstream text;
    text << file.rdbuf();

    HkxWriter::Scene scene;
    std::string error;
    if (!HkxWriter::Describe(text.str(), scene, error)) {
        std::fprintf(stderr, "hkxwrite: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    HkxWriter::Format format = HkxWriter::FormatForName(argv[2]);
    if (bigEndian && format == HkxWriter::Format::kBinary)
        format = HkxWriter::Format::kBinaryBigEndian;
    if (!HkxWriter::Write(scene.root, argv[2], format, error)) {
        std::fprintf(stderr, "hkxwrite: %s: %s\n", argv[2], error.c_str());
        return 1;
    }
    return 0;
}
