// audiowrite: writes a resident sound bank holding one or more tones.
//
//   audiowrite <folder> <bank stem> <sample name> <frequency Hz> <seconds> <samples per second>
//              [<sample name> <frequency Hz> <seconds>]...
//
// The bank pair <folder>/<stem>.pcd and .pcp holds each tone as a mono 16-bit
// PCM sine at half of full scale, all at the one rate. A length of whole
// cycles loops without a click. A length written with a trailing "d"
// ("0.25d") makes a struck tone instead: it rises over its first 4 ms and
// then dies away, 60 dB down by its end, as a blow, a step or a clang does.
// Each file is written to a temporary name and renamed over the old one.

#include "tests/support/AudioWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

// A mono 16-bit tone at half of full scale that dies away: a 4 ms rise, then
// a fall of 60 dB over the rest of its length.
std::string StruckTone16(uint32_t rate, double frequency, double seconds)
{
    const size_t frames = size_t(std::llround(seconds * rate));
    const double rise = 0.004 * rate;
    const double fall = std::log(1000.0) / std::max(1.0, double(frames) - rise);   // 60 dB
    std::string out;
    out.reserve(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        const double at = double(i);
        const double envelope = at < rise ? at / rise : std::exp(-(at - rise) * fall);
        const double v = 0.5 * envelope * std::sin(6.283185307179586 * frequency * at / rate);
        const auto s = uint16_t(int16_t(std::lround(v * 32767.0)));
        out += char(s & 0xFF);
        out += char(s >> 8);
    }
    return out;
}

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
                     " [<sample name> <frequency Hz> <seconds>]... (a length ending in \"d\": a struck tone)\n";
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
        const size_t length = std::strlen(argv[at + 2]);
        const bool struck = length > 0 && argv[at + 2][length - 1] == 'd';
        const std::string samples = struck ? StruckTone16(uint32_t(rate), frequency, seconds)
                                           : AudioWrite::SineTone16(1, uint32_t(rate), frequency, seconds);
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
