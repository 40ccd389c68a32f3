// Each services record's table names every member of the record once, so
// the start-up check cannot miss a slot someone added to a record.
#include "game/hooks/ServiceRecords.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(GameServiceRecords, EveryTableCoversItsRecordWithUniqueNames)
{
    std::set<std::string> records;
    for (const jov::ServiceRecord& record : GameHooks::GameServiceRecords()) {
        SCOPED_TRACE(record.name);
        EXPECT_TRUE(records.insert(record.name).second);
        EXPECT_EQ(jov::UncoveredServiceBytes(record), "");
        std::set<std::string> names;
        for (const jov::ServiceSlot& slot : record.slots)
            EXPECT_TRUE(names.insert(slot.name).second) << slot.name;
    }
    EXPECT_FALSE(records.empty());
}

} // namespace
