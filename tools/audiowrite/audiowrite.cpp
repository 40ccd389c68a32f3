// audiowrite: writes a resident sound bank holding one or more tones.
//
//   audiowrite <folder> <bank stem> <sample name> <frequency Hz> <seconds> <samples per second>
//              [<sample name> <frequency Hz> <seconds>]...
//
// The bank pair <folder>/<stem>.pcd and .pcp holds each tone as a mono 16-bit
// PCM sine at half of full scale, all at the one rate. A length of whole
// cycles loops without a click. Each file is written to a temporary name and
// renamed over the old one.

#include "tests/support/AudioWriter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

bool WriteReplacing(const std::string& path, const std::string& bytes)
{
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out)
            return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    return !error;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 7 || (argc - 7) % 3 != 0) {
        std::cerr << "usage: audiowrite <folder> <bank stem> <sample name> <frequency Hz> <seconds> <samples per second>"
                     " [<sample name> <frequency Hz> <seconds>]...\n";
        return 2;
    }
    const long rate = std::atol(argv[6]);
    if (rate <= 0 || rate > 192000) {
        std::cerr << "audiowrite: the rate must lie between 1 and 192000 samples per second\n";
        return 2;
    }
    std::vector<AudioWrite::BankSample> tones;
    for (int at = 3; at < argc; at += at == 3 ? 4 : 3) {
        const char* name = argv[at];
        const double frequency = std::atof(argv[at + 1]);
        const double seconds = std::atof(argv[at + 2]);
        if (name[0] == '\0' || !(frequency > 0.0) || !(seconds > 0.0) || frequency * 2 > double(rate)) {
            std::cerr << "audiowrite: the tone \"" << name << "\" needs a name, a frequency below half the rate and a length\n";
            return 2;
        }
        const std::string samples = AudioWrite::SineTone16(1, uint32_t(rate), frequency, seconds);
        tones.push_back(AudioWrite::PcmSample(name, 1, uint32_t(rate), 16, samples));
    }
    const AudioWrite::BankPair pair = AudioWrite::WriteBankPair(tones);
    std::error_code error;
    std::filesystem::create_directories(argv[1], error);
    const std::string stem = std::string(argv[1]) + "/" + argv[2];
    if (!WriteReplacing(stem + ".pcd", pair.directory) || !WriteReplacing(stem + ".pcp", pair.payload)) {
        std::cerr << "audiowrite: cannot write " << stem << ".pcd/.pcp\n";
        return 1;
    }
    return 0;
}
