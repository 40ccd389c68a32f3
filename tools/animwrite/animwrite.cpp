// animwrite: writes an animation clip from its text description.
//
//   animwrite <description> <out> [--outer | --packed | --padded] [--swapped]
//
// The description names the clip and gives each track's bone, format word,
// key times and keys (see tests/support/AnimWriter.h). The clip is wrapped in
// a bare block header unless a container option says otherwise; --swapped
// writes the container's header words big-endian. The file is written to a
// temporary name and renamed over the old one.

#include "tests/support/AnimWriter.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::cerr << "usage: animwrite <description> <out> [--outer | --packed | --padded] [--swapped]\n";
        return 2;
    }
    AnimWrite::Container kind = AnimWrite::Container::Bare;
    bool swapped = false;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--outer") == 0)
            kind = AnimWrite::Container::Outer;
        else if (std::strcmp(argv[i], "--packed") == 0)
            kind = AnimWrite::Container::Packed;
        else if (std::strcmp(argv[i], "--padded") == 0)
            kind = AnimWrite::Container::PackedPadded;
        else if (std::strcmp(argv[i], "--swapped") == 0)
            swapped = true;
        else {
            std::cerr << "animwrite: unknown option " << argv[i] << "\n";
            return 2;
        }
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "animwrite: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    AnimWrite::Clip clip;
    std::string error;
    if (!AnimWrite::ParseDescription(text.str(), &clip, &error)) {
        std::cerr << "animwrite: " << argv[1] << ": " << error << "\n";
        return 1;
    }
    const std::vector<uint8_t> bytes = AnimWrite::WriteContainer(AnimWrite::WriteBlock(clip), kind, swapped);
    const std::string temporary = std::string(argv[2]) + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) {
            std::cerr << "animwrite: cannot write " << temporary << "\n";
            std::remove(temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), argv[2]) != 0) {
        std::cerr << "animwrite: cannot rename " << temporary << " to " << argv[2] << "\n";
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
