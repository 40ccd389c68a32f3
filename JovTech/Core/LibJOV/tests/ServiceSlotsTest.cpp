/*
 * Checks two readers of a slot table that describes the members of a struct: one names the
 * pointers that are still null, the other finds bytes that no entry covers. Hooks has a pointer
 * array and a plain int among its pointers, so both must deal with array elements, values and
 * padding.
 */
#include "JovTech/Core/LibJOV/ServiceSlots.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Hooks {
    void (*first)() = nullptr;
    const float* clock = nullptr;
    int count = 0;
    bool (*table[3])(int) = {};
    void (*last)() = nullptr;

    static std::span<const jov::ServiceSlot> Slots();
};

const jov::ServiceSlot kFull[] = {
    JOV_SERVICE_SLOT(Hooks, first), JOV_SERVICE_SLOT(Hooks, clock), JOV_SERVICE_VALUE(Hooks, count),
    JOV_SERVICE_SLOT(Hooks, table), JOV_SERVICE_SLOT(Hooks, last),
};
std::span<const jov::ServiceSlot> Hooks::Slots() { return kFull; }

void Nothing() {}
bool Yes(int) { return true; }

TEST(ServiceSlots, EmptySlotsAreNamedElementByElementAndValuesAreNotSlots)
{
    Hooks hooks;
    hooks.first = Nothing;
    hooks.table[1] = Yes;
    const std::vector<std::string> expected = {"Hooks.clock", "Hooks.table[0]", "Hooks.table[2]", "Hooks.last"};
    EXPECT_EQ(jov::EmptyServiceSlots(jov::MakeServiceRecord("Hooks", hooks)), expected);
}

// A table that leaves out a member, or names one twice, is caught; the
// padding after the value is not a member.
TEST(ServiceSlots, ATableMissingAMemberIsReportedWhereTheGapIs)
{
    struct Case {
        std::vector<jov::ServiceSlot> slots;
        std::string uncovered;
    };
    // The expected strings read offset+size. With 8-byte pointers clock lies at 8 and last at 48,
    // so leaving them out gives 8+8 and 48+8. A member named twice shows as a gap of size 0 where
    // coverage had already ended: clock ends at 16, hence 16+0.
    const Case cases[] = {
        {{kFull[0], kFull[1], kFull[2], kFull[3], kFull[4]}, ""},
        {{kFull[4], kFull[2], kFull[0], kFull[3], kFull[1]}, ""},   // any order
        {{kFull[0], kFull[2], kFull[3], kFull[4]}, "8+8"},           // clock left out
        {{kFull[0], kFull[1], kFull[2], kFull[3]}, "48+8"},          // the last member
        {{kFull[0], kFull[1], kFull[1], kFull[2], kFull[3], kFull[4]}, "16+0"},   // clock twice
    };
    for (const Case& c : cases) {
        const jov::ServiceRecord record{"Hooks", nullptr, sizeof(Hooks), c.slots};
        EXPECT_EQ(jov::UncoveredServiceBytes(record), c.uncovered);
    }
}

} // namespace
