/*
 * Reruns a test of the current executable in a child process with OpenAL Soft writing to a WAV
 * file, and measures such files. RunWithWaveOutput waits for the child to end, ReadCapture loads
 * up to two channels as floats, and the measuring functions work on a time window of those
 * samples. They share CaptureWindow, which turns seconds into sample indices, and they return 0
 * when the window is empty.
 */
#include "tests/support/AudioCapture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace AudioCapture {

namespace {

// The caller must make sure that `at + bytes` lies inside `b`. The cast to uint8_t keeps bytes
// from 0x80 up from sign-extending over the others.
uint32_t CaptureLittle(const std::string& b, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= uint32_t(uint8_t(b[at + size_t(i)])) << (8 * i);
    return v;
}

// The window's first and last sample, within the capture.
bool CaptureWindow(const Capture& c, double from, double seconds, size_t* begin, size_t* end)
{
    // `end` is exclusive. At 48000 Hz, 1 second from 0.5 gives 24000 to 72000, cut to the length
    // of the first channel. A negative start moves to 0 without shortening the window.
    const double first = std::max(0.0, from) * c.rate;
    *begin = size_t(first);
    *end = std::min(c.first.size(), size_t(first + seconds * c.rate));
    return *begin < *end;
}

} // namespace

bool ReadCapture(const std::string& path, Capture* out)
{
    std::ifstream in(path, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0)
        return false;
    uint16_t tag = 0, bits = 0;
    *out = Capture();
    // Walks the chunks behind the 12-byte header: an id, a size, then a body. The format chunk has
    // to come before the data, otherwise `channels` is still 0 and the file is refused.
    for (size_t at = 12; at + 8 <= b.size();) {
        const std::string id = b.substr(at, 4);
        const uint64_t size = CaptureLittle(b, at + 4, 4);
        const size_t body = at + 8;
        if (id == "fmt " && size >= 16 && body + 16 <= b.size()) {
            tag = uint16_t(CaptureLittle(b, body, 2));
            out->channels = uint16_t(CaptureLittle(b, body + 2, 2));
            out->rate = CaptureLittle(b, body + 4, 4);
            bits = uint16_t(CaptureLittle(b, body + 14, 2));
            if (tag == 0xFFFE && size >= 40 && body + 26 <= b.size())
                tag = uint16_t(CaptureLittle(b, body + 24, 2));   // the sub-format's first word
        } else if (id == "data") {
            // The loop below decodes 16-bit integers (tag 1) and 32-bit floats (tag 3) only.
            if (out->channels == 0 || (tag == 1 && bits != 16) || (tag == 3 && bits != 32) || (tag != 1 && tag != 3))
                return false;
            const size_t frame = size_t(out->channels) * bits / 8;
            // To the end of the file, whatever size it gives: the writer may
            // still run, and a second device of the program writes on past
            // the size the first one left when it closed.
            const size_t available = b.size() - body;
            // A frame cut off at the end is ignored. Channels past the second are stepped over,
            // since `frame` spans them all; in 16-bit stereo it is 4 and the second sample sits 2
            // bytes in.
            for (size_t f = 0; (f + 1) * frame <= available; ++f) {
                const size_t p = body + f * frame;
                for (size_t channel = 0; channel < std::min<size_t>(out->channels, 2); ++channel) {
                    const size_t at = p + channel * bits / 8;
                    float v = 0.0f;
                    if (tag == 1) {
                        v = float(int16_t(uint16_t(CaptureLittle(b, at, 2)))) / 32768.0f;
                    } else {
                        const uint32_t bitsValue = CaptureLittle(b, at, 4);
                        std::memcpy(&v, &bitsValue, sizeof v);
                    }
                    (channel == 0 ? out->first : out->second).push_back(v);
                }
            }
            return true;
        }
        // RIFF pads a chunk body to an even length and leaves that byte out of the size.
        at = body + size + (size & 1);
    }
    return false;
}

float Rms(const Capture& capture, double fromSeconds, double seconds, bool second)
{
    size_t begin = 0, end = 0;
    const std::vector<float>& samples = second ? capture.second : capture.first;
    // A mono capture leaves `second` empty, so asking for it gives 0.
    if (!CaptureWindow(capture, fromSeconds, seconds, &begin, &end) || samples.size() < end)
        return 0.0f;
    double sum = 0.0;
    for (size_t i = begin; i < end; ++i)
        sum += double(samples[i]) * samples[i];
    return float(std::sqrt(sum / double(end - begin)));
}

// A Goertzel filter measures one frequency of the first channel in a single pass. The result is an
// RMS value, comparable with that of Rms: a sine of amplitude 1 at `hz` gives about 0.707.
float ToneLevel(const Capture& capture, double fromSeconds, double seconds, double hz)
{
    size_t begin = 0, end = 0;
    if (!CaptureWindow(capture, fromSeconds, seconds, &begin, &end) || capture.first.size() < end || !(hz > 0.0))
        return 0.0f;
    const double w = 2.0 * M_PI * hz / capture.rate, coefficient = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = begin; i < end; ++i) {
        const double s0 = capture.first[i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    // |X(hz)| of a sine of amplitude A over n samples is A n / 2.
    const double n = double(end - begin);
    // Rounding can leave the power slightly below zero, where sqrt would return NaN.
    return float(std::sqrt(std::max(power, 0.0)) * 2.0 / n / std::sqrt(2.0));
}

double Frequency(const Capture& capture, double fromSeconds, double seconds)
{
    size_t begin = 0, end = 0;
    if (!CaptureWindow(capture, fromSeconds, seconds, &begin, &end))
        return 0.0;
    // From the first rising crossing to the last, with the crossings placed
    // between samples, so the window's edges do not count.
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = begin + 1; i < end; ++i) {
        const float a = capture.first[i - 1], b = capture.first[i];
        // The comparison is strict on one side only, so a sample of exactly 0 is counted once and
        // b - a is above zero.
        if (a < 0.0f && b >= 0.0f) {
            const double at = double(i - 1) + double(-a) / double(b - a);
            if (first < 0.0)
                first = at;
            last = at;
            ++crossings;
        }
    }
    // N crossings enclose N - 1 periods: crossings at 10.5, 58.5 and 106.5 at 48000 Hz give 2 *
    // 48000 / 96 = 1000.
    return crossings < 2 ? 0.0 : double(crossings - 1) * capture.rate / (last - first);
}

// Takes the median period, so a few gaps or stray crossings do not shift the result. Periods of
// 48, 48 and 200 samples at 48000 Hz give 1000 here, while Frequency would average them to about
// 486.
double ToneFrequency(const Capture& capture, double fromSeconds, double seconds)
{
    size_t begin = 0, end = 0;
    if (!CaptureWindow(capture, fromSeconds, seconds, &begin, &end))
        return 0.0;
    std::vector<double> periods;
    double last = -1.0;
    for (size_t i = begin + 1; i < end; ++i) {
        const float a = capture.first[i - 1], b = capture.first[i];
        if (a < 0.0f && b >= 0.0f) {
            const double at = double(i - 1) + double(-a) / double(b - a);
            if (last >= 0.0)
                periods.push_back(at - last);
            last = at;
        }
    }
    if (periods.empty())
        return 0.0;
    std::nth_element(periods.begin(), periods.begin() + periods.size() / 2, periods.end());
    return capture.rate / periods[periods.size() / 2];
}

int RunWithWaveOutput(const std::string& test, const std::string& capture, const std::vector<std::string>& settings)
{
    const std::string conf = capture + ".conf";
    // The temporary stream closes at the end of this statement, so the file is written out before
    // the child starts.
    std::ofstream(conf) << "[wave]\nfile = " << capture << "\n";
    std::vector<std::string> env = {"ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + conf};
    env.insert(env.end(), settings.begin(), settings.end());
    // Tells whether `env` already sets the variable of an inherited entry, which is then dropped.
    // The '=' takes part in the comparison, so a longer name does not match; each setting must
    // therefore contain one.
    const auto replaced = [&](const std::string& entry) {
        for (const std::string& e : env)
            if (entry.compare(0, e.find('=') + 1, e, 0, e.find('=') + 1) == 0)
                return true;
        return false;
    };
    for (char** e = environ; *e; ++e)
        if (!replaced(*e))
            env.push_back(*e);
    // Pointers are taken only once `env` is complete, because growing the vector could move its
    // strings.
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=" + test;
    std::string disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal gives -1, the same as one that could not be started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace AudioCapture
