// audiowrite: writes a resident sound bank holding one tone.
//
//   audiowrite <folder> <bank stem> <sample name> <frequency Hz> <seconds> <samples per second>
//
// The bank pair <folder>/<stem>.pcd and .pcp holds one mono 16-bit PCM sine
// at half of full scale. A length of whole cycles loops without a click. Each
// file is written to a temporary name and renamed over the old one.

#include "tests/support/AudioWriter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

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
    if (argc != 7) {
        std::cerr << "usage: audiowrite <folder> <bank stem> <sample name> <frequency Hz> <seconds> <samples per second>\n";
        return 2;
    }
    const double frequency = std::atof(argv[4]);
    const double seconds = std::atof(argv[5]);
    const long rate = std::atol(argv[6]);
    if (!(frequency > 0.0) || !(seconds > 0.0) || rate <= 0 || rate > 192000 || frequency * 2 > double(rate)) {
        std::cerr << "audiowrite: the tone needs a frequency below half the rate and a length\n";
        return 2;
    }
    const std::string samples = AudioWrite::SineTone16(1, uint32_t(rate), frequency, seconds);
    const AudioWrite::BankPair pair = AudioWrite::WriteBankPair({AudioWrite::PcmSample(argv[3], 1, uint32_t(rate), 16, samples)});
    std::error_code error;
    std::filesystem::create_directories(argv[1], error);
    const std::string stem = std::string(argv[1]) + "/" + argv[2];
    if (!WriteReplacing(stem + ".pcd", pair.directory) || !WriteReplacing(stem + ".pcp", pair.payload)) {
        std::cerr << "audiowrite: cannot write " << stem << ".pcd/.pcp\n";
        return 1;
    }
    return 0;
}
