// The platform's login notices as the profile manager answers them: player
// 0's user going to states 4 or 6 takes the game back to the front end with
// the user interface's start event; its sign-in and sign-out, and any state
// of another player's user, leave the game where it is.
#include "game/player/ProfilePersistanceMgr.h"

#include "engine/base/EngineAccess.h"
#include "input/MorvekInputBase.h"
#include "input/PlatformWrapperBase.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace Morvek;

struct FrontEndRecorder : EngineAccess {
    void ReturnToFrontEnd(bool fireStartEvent) override { returns.push_back(fireStartEvent); }
    std::vector<bool> returns;
};

TEST(ProfileLoginState, PlayerZerosUserInStateFourOrSixReturnsToTheFrontEndAndNothingElseDoes)
{
    FrontEndRecorder engine;
    InstallEngineAccess(&engine);
    auto profile = std::make_unique<ProfilePersistanceMgr>();
    gpProfilePersistanceMgr = profile.get();
    MorvekInputBase::SetPlatformUserIndex(0, 2);
    struct Row {
        int user, state;
        bool returns;
    } const rows[] = {{2, 4, true}, {2, 6, true}, {2, 0, false}, {2, 1, false}, {2, 5, false}, {1, 4, false}, {3, 6, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "user " << row.user << " state " << row.state);
        engine.returns.clear();
        ProfilePersistanceMgr::OnUserLoginState(row.user, PlatformWrapperBase::UserLoginState(row.state));
        EXPECT_EQ(engine.returns, row.returns ? std::vector<bool>{true} : std::vector<bool>{});
    }
    gpProfilePersistanceMgr = nullptr;
    engine.returns.clear();
    ProfilePersistanceMgr::OnUserLoginState(2, PlatformWrapperBase::UserLoginState(4));
    EXPECT_TRUE(engine.returns.empty()) << "without a profile manager";
    profile.reset();
    MorvekInputBase::SetPlatformUserIndex(0, 0);
    InstallEngineAccess(nullptr);
}

} // namespace
