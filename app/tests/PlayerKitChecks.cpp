/*
 * Runs the program once on a scripted input, reads back the player's and the entities' traces it
 * wrote, and hands them to the row's own checks. The other functions are what such checks are
 * built from: they look up frames by state, health by frame and arm directions by frame. Trace
 * vectors are indexed by frame number, with index 0 as filler, so a search can return 0 for "not
 * found".
 */
#include "app/tests/PlayerKitChecks.h"
#include "JovTech/Core/LibJOV/NameCrc.h"

namespace DemoFrameTests {

// The ASSERTs return from here at once, so a row's checks run only on complete traces. A row
// naming its own entities must still include "target", which is looked up for it.
void PlayerKitFrame::RunKitRow(const KitRun& run, ArmDirections* arms)
{
    const fs::path snapshot = root / "kit.bmp", trace = KitTrace(), entities = root / "kit-entities.txt";
    std::vector<std::string> options = {"QO_NO_DRAW=1", "QO_PLAYER_TRACE=" + trace.string(),
                                        std::string("QO_INPUT_SCRIPT=") + run.script,
                                        std::string("QO_FRAME_SNAPSHOT_ENTITY=") +
                                            (run.entities ? run.entities : "target,raider_west,raider_east"),
                                        "QO_ENTITY_TRACE=" + entities.string()};
    if (run.demoOnly)
        options.push_back(std::string("QO_DEMO_ONLY=") + run.demoOnly);
    ASSERT_TRUE(RunUntilSnapshot(snapshot, run.last, "QO_FRAME_SNAPSHOT", options)) << "the program saved no frame";
    EXPECT_EQ(errors.find("QO_INPUT_SCRIPT"), std::string::npos) << errors;
    const std::vector<TraceLine> t = ReadTrace(trace);
    ASSERT_GT(t.size(), size_t(run.last)) << "a trace line for each frame";
    const EntityTrace reports = ReadEntityTrace(entities);
    ASSERT_TRUE(reports.count("target") && (run.entities || (reports.count("raider_west") && reports.count("raider_east"))))
        << "the red figure's and the raiders' reports";
    *arms = ReadArms(trace);
    // The arms are filled in before this, since a check may read them through the caller's
    // variable rather than a parameter.
    if (run.check)
        run.check(t, reports.at("target"));
    if (run.checkAll)
        run.checkAll(t, reports);
}

float Health(const std::map<int, std::string>& reports, int frame) { return ReportValue(reports.at(frame), "health"); }

// The search includes `from` itself, so a state already playing there returns `from`.
int FirstFrameIn(const std::vector<TraceLine>& t, int from, const char* state)
{
    const uint32_t want = NameCrc(state);
    for (size_t f = size_t(from); f < t.size(); ++f)
        if (t[f].state == want)
            return int(f);
    return 0;
}

// As the trace gives them after "arms", in the player's own frame (+x its
// left, +z ahead); an arm hanging straight down is (0, -1, 0).
ArmDirections ReadArms(const fs::path& path)
{
    // The zeroed first entry puts the first line's arms at index 1, in step with the player trace.
    ArmDirections arms(1);
    std::ifstream file(path);
    for (std::string text; std::getline(file, text);) {
        std::array<float, 6> a{};
        const size_t at = text.find(" arms ");
        // Reading ends at the first line without six numbers; the result is then shorter than the
        // trace, which the size check in ExpectArmsNeverSpreadOut reports.
        if (at == std::string::npos ||
            std::sscanf(text.c_str() + at, " arms %f %f %f %f %f %f", &a[0], &a[1], &a[2], &a[3], &a[4], &a[5]) != 6)
            break;
        arms.push_back(a);
    }
    return arms;
}

void ExpectArmsNeverSpreadOut(const std::vector<TraceLine>& t, const ArmDirections& arms, const std::vector<const char*>& states,
                              const std::vector<const char*>& raised, bool bladeFree)
{
    ASSERT_EQ(arms.size(), t.size()) << "the arms' directions at every frame";
    std::map<uint32_t, int> seen;
    for (size_t f = 1; f < t.size(); ++f) {
        for (const char* state : states) {
            if (t[f].state != NameCrc(state))
                continue;
            ++seen[t[f].state];
            // For a unit direction, 0.6 sideways is about 37 degrees from the vertical plane
            // ahead.
            EXPECT_LT(std::fabs(arms[f][0]), 0.6f) << "the left arm spread out in " << state << " at frame " << f;
            if (!bladeFree) {
                EXPECT_LT(std::fabs(arms[f][3]), 0.6f) << "the right arm spread out in " << state << " at frame " << f;
            }
        }
        for (const char* state : raised)
            if (t[f].state == NameCrc(state)) {
                // Straight down is -1; -0.94 is about 20 degrees off it.
                EXPECT_GT(arms[f][1], -0.94f) << "the left arm hangs as in the bind pose in " << state << " at frame " << f;
                EXPECT_GT(arms[f][4], -0.94f) << "the right arm hangs as in the bind pose in " << state << " at frame " << f;
            }
    }
    for (const char* state : states)
        EXPECT_GT(seen[NameCrc(state)], 0) << "the run plays " << state;
}

// For a press at 98 the state must first show at 99 or 100; already playing at 98, or never seen
// (0), fails.
void ExpectComboStarts(const std::vector<TraceLine>& t, int press, const char* state)
{
    const int at = FirstFrameIn(t, press, state);
    EXPECT_TRUE(at == press + 1 || at == press + 2) << state << " within two frames of the press at " << press << ", at " << at;
}

void ExpectStraightOn(const std::vector<TraceLine>& t, int press, const char* first, const char* second)
{
    ExpectComboStarts(t, press, first);
    const int next = FirstFrameIn(t, press, second);
    // Must stop here on 0, or the next line would index before the trace's start.
    ASSERT_GT(next, 0) << second << " follows " << first;
    EXPECT_EQ(t[size_t(next) - 1].state, NameCrc(first)) << second << " straight from " << first;
}

} // namespace DemoFrameTests
