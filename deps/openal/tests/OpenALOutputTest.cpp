// A machine whose sound output cannot be opened: the program hears one line
// saying sound is off, and neither OpenAL Soft's log nor ALSA's error
// messages. The output is made to fail through OpenAL Soft's own
// configuration (ALSA with a device ALSA does not know), so the test holds on
// machines with and without a sound card.
#include "deps/openal/OpenALOutput.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

// What `run` writes to standard error.
template <typename F>
std::string StandardErrorOf(const fs::path& file, F run)
{
    std::fflush(stderr);
    const int saved = dup(2);
    const int target = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(target, 2);
    close(target);
    run();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(OpenALOutput, AnOutputThatCannotOpenSaysOnceThatSoundIsOffAndNothingElse)
{
    const fs::path dir = fs::temp_directory_path() / ("qo-openal-output-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "alsoft.conf") << "[general]\ndrivers = alsa\n[alsa]\ndevice = qo_no_such_output\n";
    setenv("ALSOFT_CONF", (dir / "alsoft.conf").c_str(), 1);
    unsetenv("ALSOFT_LOGLEVEL");
    unsetenv("ALSOFT_DRIVERS");   // the suite's null output would open

    // The line is said once per process: in a process started afresh, as
    // this one may have said it already (the test run twice in one run).
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ALCdevice* first = nullptr;
            ALCdevice* second = nullptr;
            const std::string errors = StandardErrorOf(dir / "stderr.txt", [&] {
                first = OpenALOutput::OpenDefaultDevice();
                second = OpenALOutput::OpenDefaultDevice();
            });
            EXPECT_EQ(first, nullptr);
            EXPECT_EQ(second, nullptr);
            EXPECT_EQ(errors, "sound: no sound device could be opened; sound is off (ALSOFT_LOGLEVEL=2 shows why)\n");
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");

    unsetenv("ALSOFT_CONF");
    fs::remove_all(dir);
}

} // namespace
