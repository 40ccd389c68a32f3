/*
 * Checks symbol tables in two stages: direct lookups between numbers and names, then a registry
 * that finds a table by name without regard to case. The lookups use constant tables whose last
 * entry has a null name. The fixture clears the registry before and after each test, because
 * registrations outlive the test body and would otherwise reach the next one.
 */
#include "JovTech/Core/LibJOV/defs/SymbolMap.h"

#include <gtest/gtest.h>

namespace {

using namespace Def;

class SymbolMaps : public ::testing::Test {
protected:
    void SetUp() override { ClearSymbolMaps(); }
    void TearDown() override { ClearSymbolMaps(); }
};

const SymbolMap kColours[] = {{1, "Red", "kRed"}, {2, "Green", "kGreen"}, {2, "Lime", "kLime"}, {7, "(unknown symbol)", "kOdd"}, {0, nullptr, nullptr}};
// The null name ends a table, not the number beside it, so looking up 5 here must fail.
const SymbolMap kEmpty[] = {{5, nullptr, nullptr}};
const SymbolMap kOther[] = {{9, "Nine", "kNine"}, {0, nullptr, nullptr}};

TEST_F(SymbolMaps, LookupsBothWays)
{
    int32_t value = -1;
    EXPECT_STREQ(SymbolMapNameOfValue(kColours, 2), "Green");  // the first of two
    EXPECT_STREQ(SymbolMapNameOfValue(kColours, 3), "(unknown symbol)");
    EXPECT_TRUE(SymbolMapValueOfName(kColours, "Lime", &value));
    EXPECT_EQ(value, 2);
    EXPECT_FALSE(SymbolMapValueOfName(kColours, "red", &value));  // names are case-sensitive
    // A failed lookup overwrites the 2 left by "Lime" with 0.
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(SymbolMapHasValue(kColours, 1));
    EXPECT_FALSE(SymbolMapHasValue(kColours, 7));  // named "(unknown symbol)"
    EXPECT_FALSE(SymbolMapHasValue(kColours, 3));
    EXPECT_STREQ(SymbolMapNameOfValue(kEmpty, 5), "(unknown symbol)");
    value = -1;
    EXPECT_FALSE(SymbolMapValueOfName(kEmpty, "x", &value));
    EXPECT_EQ(value, 0);
}

TEST_F(SymbolMaps, RegistryKeepsTheFirstNameAndAllowsReregistration)
{
    EXPECT_TRUE(RegisterSymbolMap("Colours", kColours));
    // Refused because the name differs from "Colours" only in case; the next two lookups show that
    // the first table stays.
    EXPECT_FALSE(RegisterSymbolMap("COLOURS", kOther));
    EXPECT_EQ(FindSymbolMap("colours"), kColours);
    EXPECT_EQ(FindSymbolMap("Colours"), kColours);
    EXPECT_TRUE(RegisterSymbolMap("Other", kOther));
    EXPECT_STREQ(SymbolMapRegisteredName(kOther), "Other");
    EXPECT_FALSE(UnregisterSymbolMap("Missing"));
    EXPECT_TRUE(UnregisterSymbolMap("Colours"));
    EXPECT_EQ(FindSymbolMap("Colours"), nullptr);
    EXPECT_EQ(SymbolMapRegisteredName(kColours), nullptr);
    // The freed name can be taken again, which leaves kOther registered under two names.
    EXPECT_TRUE(RegisterSymbolMap("Colours", kOther));
    EXPECT_EQ(FindSymbolMap("Colours"), kOther);
    EXPECT_TRUE(UnregisterSymbolMap("Other"));
    EXPECT_EQ(FindSymbolMap("Colours"), kOther);  // the other name of the same map stays
}

} // namespace
