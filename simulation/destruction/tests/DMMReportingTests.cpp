// The destruction reports: the bounded fracture list that keeps the entries
// of highest priority in ascending order, and the copies of this frame's and
// the previous frame's full contact report.
#include "simulation/destruction/DMMReporting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Morvek::DMMReporting::DMMFullReport;
using Morvek::DMMReporting::PriorityFilteredEntry;
using Morvek::DMMReporting::PriorityFilteredReport;
using Morvek::DMMReporting::Reports;

// The tag doubles as the x coordinate, so one number identifies an entry. The priority is written
// after construction because the constructor always starts at the default, and the array holds
// just the three floats the constructor may read.
PriorityFilteredEntry Entry(int32_t tag, int32_t priority = PriorityFilteredEntry::kDefaultPriority)
{
    const float at[3] = {float(tag), 2.0f, 3.0f};
    PriorityFilteredEntry entry(at, tag, 0.5f);
    entry.mPriority = priority;
    return entry;
}

// Walks by index until the list returns null rather than asking Count(), so it relies on null one
// past the last entry, even at index 64 of a full list.
std::vector<int32_t> Tags(const PriorityFilteredReport& list)
{
    std::vector<int32_t> tags;
    for (size_t i = 0; list[i]; ++i)
        tags.push_back(list[i]->mTag);
    return tags;
}

// Equal neighbours count as sorted. Starting at 1 keeps i - 1 from wrapping and makes an empty or
// one-entry list pass.
bool Sorted(const PriorityFilteredReport& list)
{
    for (size_t i = 1; i < list.Count(); ++i)
        if (list[i - 1]->mPriority > list[i]->mPriority)
            return false;
    return true;
}

TEST(DMMReportingTest, AnEntryCopiesThreeWordsOfItsPositionAndStartsAtTheDefaultPriority)
{
    // The fourth value is a marker: a copy of four words would bring 99 into mPosition[3], which
    // has to stay 0.
    const float at[4] = {1.0f, 2.0f, 3.0f, 99.0f};
    const PriorityFilteredEntry entry(at, 7, 0.25f);
    EXPECT_EQ(entry.mPosition[0], 1.0f);
    EXPECT_EQ(entry.mPosition[2], 3.0f);
    EXPECT_EQ(entry.mPosition[3], 0.0f);
    EXPECT_EQ(entry.mTag, 7);
    EXPECT_EQ(entry.mValue, 0.25f);
    EXPECT_EQ(entry.mPriority, 1024);
}

TEST(DMMReportingTest, AFullListRefusesAnEqualEntryAndAHigherOneReplacesALowestKeepingTheOrder)
{
    PriorityFilteredReport list;
    EXPECT_EQ(list.GetLowestPriority(), -1);
    EXPECT_EQ(list[0], nullptr);
    // Tags 0 to 63 all carry the default priority 1024, so the list is filled to its limit with
    // nothing but ties.
    for (int32_t i = 0; i < 64; ++i)
        ASSERT_TRUE(list.Add(Entry(i)));
    const std::vector<int32_t> first64 = Tags(list);
    ASSERT_EQ(first64.size(), 64u);

    // Entry 64 ties with the lowest priority and entry 65, at 1000, is below it. A full list takes
    // only an entry strictly above its lowest.
    EXPECT_FALSE(list.Add(Entry(64)));
    EXPECT_FALSE(list.Add(Entry(65, 1000)));
    EXPECT_EQ(Tags(list), first64) << "a refused entry changes nothing";
    EXPECT_EQ(list[64], nullptr);

    // 2000 beats the lowest 1024, so one of the 1024 entries makes way and the count stays 64. As
    // the only entry above 1024, the new one has to land in the last slot, 63.
    ASSERT_TRUE(list.Add(Entry(100, 2000)));
    EXPECT_EQ(list.Count(), 64u);
    EXPECT_TRUE(Sorted(list));
    EXPECT_EQ(list.GetLowestPriority(), 1024);
    EXPECT_EQ(list[63]->mTag, 100);
    // Until every entry of the lowest priority is replaced, the lowest stays.
    for (int32_t i = 1; i < 64; ++i) {
        // After pass i the list holds i + 1 entries of 2000. At i = 62 that is 63 of them and one
        // 1024 is left; i = 63 replaces it and the lowest rises to 2000.
        ASSERT_TRUE(list.Add(Entry(100 + i, 2000)));
        EXPECT_EQ(list.GetLowestPriority(), i < 63 ? 1024 : 2000) << i;
        EXPECT_TRUE(Sorted(list)) << i;
    }
    EXPECT_FALSE(list.Add(Entry(200, 2000)));
    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(list.GetLowestPriority(), -1);
}

TEST(DMMReportingTest, ALowerPriorityEntryStaysAtTheFrontOfAListThatIsNotFull)
{
    PriorityFilteredReport list;
    ASSERT_TRUE(list.Add(Entry(1, 1024)));
    // With room left there is no comparison against the lowest: priority 5 is accepted and sorted
    // in front, giving 5, 1024, 3000 and so tags 2, 1, 3.
    ASSERT_TRUE(list.Add(Entry(2, 5)));
    ASSERT_TRUE(list.Add(Entry(3, 3000)));
    EXPECT_EQ(Tags(list), (std::vector<int32_t>{2, 1, 3}));
    EXPECT_EQ(list.GetLowestPriority(), 5);
}

Pixelux::CONTACT Contact(float velocity)
{
    Pixelux::CONTACT c;
    c.normalVelocity = velocity;
    c.position = {velocity, 0.0f, 0.0f, 0.0f};
    return c;
}

class DMMFullReportTest : public ::testing::Test {
protected:
    // Reports is one instance shared by the tests, and only a full reset drops the contact copies.
    // Without it, contacts of one test would turn up as the previous frame of the next.
    void SetUp() override { Reports::Instance().Reset(true); }
    void TearDown() override { Reports::Instance().Reset(true); }
    static std::vector<float> Velocities(const DMMFullReport<Pixelux::CONTACT>& report)
    {
        std::vector<float> out;
        for (uint32_t i = 0; i < report.mCount; ++i)
            out.push_back(report.mData[i].normalVelocity);
        return out;
    }
};

TEST_F(DMMFullReportTest, EachFrameIsCopiedAndTheLastOneKeptAsThePreviousFrame)
{
    Reports& reports = Reports::Instance();
    Pixelux::CONTACT frame1[2] = {Contact(-1.0f), Contact(-2.0f)};
    reports.ReportFull_Contacts({frame1, 2});
    EXPECT_TRUE(reports.mFullContacts.mOwned);
    EXPECT_NE(reports.mFullContacts.mData, frame1);
    // Changing the source after the report shows that the values were copied, not just the
    // pointer.
    frame1[0].normalVelocity = -9.0f;   // the kit reuses its memory
    EXPECT_EQ(Velocities(reports.mFullContacts), (std::vector<float>{-1.0f, -2.0f}));
    EXPECT_EQ(reports.mPreviousFullContacts.mData, nullptr);

    Pixelux::CONTACT frame2[1] = {Contact(-3.0f)};
    // The current copy has to move to the previous frame before the new contacts are stored, or -1
    // and -2 would be lost.
    reports.ReportFull_Contacts({frame2, 1});
    EXPECT_EQ(Velocities(reports.mFullContacts), (std::vector<float>{-3.0f}));
    EXPECT_EQ(Velocities(reports.mPreviousFullContacts), (std::vector<float>{-1.0f, -2.0f}));

    // An empty kit report empties this frame's copy and keeps the last one.
    reports.ReportFull_Contacts({nullptr, 0});
    EXPECT_EQ(reports.mFullContacts.mData, nullptr);
    EXPECT_EQ(reports.mFullContacts.mCount, 0u);
    EXPECT_FALSE(reports.mFullContacts.mOwned);
    EXPECT_EQ(Velocities(reports.mPreviousFullContacts), (std::vector<float>{-3.0f}));
}

TEST_F(DMMFullReportTest, AFrameResetDropsViewsAndFractureListsButKeepsOwnCopies)
{
    Reports& reports = Reports::Instance();
    Pixelux::CONTACT frame[1] = {Contact(-4.0f)};
    Pixelux::ContactSummary summaries[3];
    // Reported twice so that both the current and the previous frame hold a copy when the reset
    // comes.
    reports.ReportFull_Contacts({frame, 1});
    reports.ReportFull_Contacts({frame, 1});
    reports.ReportContactSummaries(summaries, 3);
    ASSERT_TRUE(reports.mFractures.Add(Entry(1)));
    ASSERT_TRUE(reports.mSecondReport.Add(Entry(2)));
    // Not owned means the summaries still refer to the caller's array, so they may not outlast the
    // frame.
    EXPECT_FALSE(reports.mContactSummaries.mOwned);

    reports.Reset(false);
    EXPECT_EQ(reports.mFractures.Count(), 0u);
    EXPECT_EQ(reports.mSecondReport.Count(), 0u);
    EXPECT_EQ(reports.mContactSummaries.mData, nullptr);
    EXPECT_EQ(reports.mContactSummaries.mCount, 0u);
    EXPECT_EQ(Velocities(reports.mFullContacts), (std::vector<float>{-4.0f}));
    EXPECT_EQ(Velocities(reports.mPreviousFullContacts), (std::vector<float>{-4.0f}));

    reports.Reset(true);
    EXPECT_EQ(reports.mFullContacts.mData, nullptr);
    EXPECT_EQ(reports.mPreviousFullContacts.mData, nullptr);
}

} // namespace
