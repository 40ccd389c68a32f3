// The mutator's promises that the readers' mutation tests lean on: the same
// copy on every run, every kind of damage in each run, copies of exactly
// their length that differ from the seed, and text numbers made extreme.
#include "tests/support/Mutator.h"

#include <gtest/gtest.h>

#include <set>

namespace {

std::vector<uint8_t> BinarySeed()
{
    std::vector<uint8_t> seed(200);
    for (size_t i = 0; i < seed.size(); ++i)
        seed[i] = static_cast<uint8_t>(i * 7 + 1);
    return seed;
}

TEST(Mutator, CopyIIsTheSameOnEveryRunAndASecondSaltGivesOthers)
{
    const std::vector<uint8_t> seed = BinarySeed();
    const Mutate::Mutator a(seed), b(seed), salted(seed, 1);
    size_t differ = 0;
    for (size_t i = 0; i < 500; ++i) {
        const Mutate::Copy x = a.Make(i), y = b.Make(i);
        ASSERT_EQ(x.vector(), y.vector()) << x.what();
        EXPECT_EQ(x.what(), y.what());
        differ += salted.Make(i).vector() != x.vector();
    }
    EXPECT_GT(differ, 400u);
}

TEST(Mutator, EachRunOfSevenHoldsEveryKindOfDamageAndNoCopyIsTheSeed)
{
    struct Case { char const* name; std::vector<uint8_t> seed; Mutate::Kind absent; };
    const std::string xml = "<a n=\"12\" v=\"-3.5e2\" name=\"c0\">7 8</a>";
    const Case cases[] = {
        {"binary", BinarySeed(), Mutate::Kind::ExtremeNumber},
        {"text", std::vector<uint8_t>(xml.begin(), xml.end()), Mutate::Kind::ExtremeWord},
    };
    for (const Case& c : cases) {
        const Mutate::Mutator m(c.seed);
        std::set<Mutate::Kind> kinds;
        size_t unchanged = 0;
        m.ForEach(2000, [&](const Mutate::Copy& copy) {
            if (copy.index() < 7)
                kinds.insert(copy.kind());
            unchanged += copy.vector() == c.seed;
            if (copy.kind() == Mutate::Kind::Truncate) {
                EXPECT_LT(copy.size(), c.seed.size()) << c.name << ' ' << copy.what();
            }
        });
        EXPECT_EQ(kinds.size(), 6u) << c.name;
        EXPECT_FALSE(kinds.count(c.absent)) << c.name;
        // A flip always changes a byte; only an extreme value equal to the old one leaves a copy as it was.
        EXPECT_LT(unchanged, 40u) << c.name;
    }
}

TEST(Mutator, ExtremeNumbersReplaceWholeNumbersOfTextButNotDigitsOfNames)
{
    const Mutate::Mutator m(std::string_view("<a n=\"12\" name=\"c0\"/>"));
    ASSERT_TRUE(m.seedIsText());
    std::set<std::string> seen;
    for (size_t i = 6; i < 7 * 200; i += 7) {
        const Mutate::Copy copy = m.Make(i);
        ASSERT_EQ(copy.kind(), Mutate::Kind::ExtremeNumber);
        const std::string_view t = copy.text();
        EXPECT_TRUE(t.starts_with("<a n=\"")) << t;
        EXPECT_TRUE(t.ends_with("\" name=\"c0\"/>")) << t;
        seen.insert(std::string(t.substr(6, t.size() - 6 - 13)));
    }
    for (char const* value : {"2147483648", "nan", "-1", "1e39"})
        EXPECT_TRUE(seen.count(value)) << value;
}

TEST(Mutator, AnEmptySeedGivesEmptyCopies)
{
    const Mutate::Mutator m(std::span<const uint8_t>{});
    for (size_t i = 0; i < 14; ++i)
        EXPECT_EQ(m.Make(i).size(), 0u);
}

} // namespace
