// The program itself on demo/, without a display: a fast move never carries
// the player through the floor. The charged jump attack's dive takes a
// quarter of a second for its 20 units, about 2.7 a frame, more than the
// capsule is high; the player lands on the floor, alive, where it took off.
#include "app/tests/PlayerKitChecks.h"

namespace {

using namespace DemoFrameTests;

class DemoFrameTunnel : public PlayerKitFrame {};

TEST_F(DemoFrameTunnel, AQuarterSecondChargedDiveLandsOnTheFloorAlive)
{
    ArmDirections arms;
    RunKitRow({"quarter-dive",
               QO_TO_THE_RED_FIGURE "80 key control down; 90 key space down; 92 key space up; 96 key r down; "
               "100 key shift down; 102 key shift up; 115 key r up; 140 key control up",
               160,
               [](const std::vector<TraceLine>& t, const std::map<int, std::string>&) {
                   ExpectComboStarts(t, 100, "AirChargeDown");
                   const int dive = FirstFrameIn(t, 100, "AirChargeDown");
                   ASSERT_GT(dive, 0);
                   const TraceLine& top = t[size_t(dive)];
                   EXPECT_GT(top.y, 1.0f) << "high in the air";
                   float lowest = top.y;
                   for (int f = dive; f < int(t.size()); ++f)
                       lowest = std::min(lowest, t[size_t(f)].y);
                   EXPECT_GT(lowest, -0.05f) << "never through the floor";
                   const TraceLine& after = t[160];
                   EXPECT_LT(after.y, 0.1f) << "down on the floor";
                   EXPECT_LT(std::hypot(after.x - top.x, after.z - top.z), 0.5f) << "where it dived";
                   EXPECT_GT(after.health, 0.0f) << "alive";
                   EXPECT_NEAR(after.health, t[size_t(dive) - 1].health, 0.01f) << "unhurt by its own dive";
               }},
              &arms);
}

} // namespace
