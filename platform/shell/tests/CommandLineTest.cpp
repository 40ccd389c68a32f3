#include "platform/shell/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr const char* kSuffix = " -noRebuild -uselevelpack";

} // namespace

TEST(CommandLine, ArgumentPartDropsTheSystemsArgumentAndEndsWithTheSuffix)
{
    struct Case {
        std::vector<const char*> argv;
        const char* arguments;
    } cases[] = {
        {{"game"}, "  -noRebuild -uselevelpack"},
        {{"game", "-psn_0_1", "-foo"}, " -foo  -noRebuild -uselevelpack"},
        {{"game", "-psn", "-psn_12345"}, " -psn  -noRebuild -uselevelpack"},
        {{"game", "b", "a", "-x=1"}, " b a -x=1  -noRebuild -uselevelpack"},
    };
    for (const Case& c : cases) {
        std::string line;
        size_t offset = 0;
        ASSERT_TRUE(QEL::ComposeCommandLine("/Games/Q.app", static_cast<int>(c.argv.size()), c.argv.data(), kSuffix, &line, &offset));
        EXPECT_EQ(line.substr(0, offset), "\"/Games/Q.app\" ");
        EXPECT_EQ(line.substr(offset), c.arguments);
    }
}

TEST(CommandLine, LineLongerThanTheBufferIsRefusedNotCut)
{
    const std::string bundle = "/b.app";
    // Quote, path, quote, space, then " x" and the suffix: pick x so the
    // line is exactly 1023 characters, then one more.
    const size_t fixed = 2 + bundle.size() + 1 + 1 + std::string(kSuffix).size() + 1;
    std::string argument(QEL::kCommandLineSize - 1 - fixed, 'x');
    const char* argv[] = {"game", argument.c_str()};
    std::string line = "unchanged";
    size_t offset = 0;
    ASSERT_TRUE(QEL::ComposeCommandLine(bundle.c_str(), 2, argv, kSuffix, &line, &offset));
    EXPECT_EQ(line.size(), QEL::kCommandLineSize - 1);

    argument += 'x';
    argv[1] = argument.c_str();
    line = "unchanged";
    EXPECT_FALSE(QEL::ComposeCommandLine(bundle.c_str(), 2, argv, kSuffix, &line, &offset));
    EXPECT_EQ(line, "unchanged");
}
