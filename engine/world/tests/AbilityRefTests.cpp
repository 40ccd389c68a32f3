// Ability references from asset keys, group entries and ability attributes,
// their debug names, and the initiate-check angle limits in radians.
#include "game/powers/AbilityRef.h"
#include "engine/world/tests/WorldTestSupport.h"

#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

const char kGroup[] = "Plenk/Abilities/blades.abilityGroup.xml";
const char kSlash[] = "Plenk/Abilities/slash.ability.xml";

std::string AbilityXml(const char* name) { return std::string("<Ability ver=\"1\"><strName>") + name + "</strName></Ability>"; }

class AbilityRefTest : public WorldTest::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        OpenRoom({{kGroup, "<?xml version=\"1.0\"?>\n<AbilityGroup><mAbilities>" + AbilityXml("Slash") + AbilityXml("Thrust") +
                               AbilityXml("Slash") + "</mAbilities></AbilityGroup>\n"},
                  {kSlash, "<?xml version=\"1.0\"?>\n" + AbilityXml("Slash") + "\n"}});
    }
};

TEST_F(AbilityRefTest, GroupEntriesMatchTheirFirstNameWhateverTheCase)
{
    struct Case {
        const char* name;
        int index;
    } const cases[] = {{"Slash", 0}, {"slash", 0}, {"THRUST", 1}, {"Parry", -1}};
    for (const Case& c : cases) {
        AbilityAssetKey ref;
        Morvek::AbilityRef::SetInGroup(ref, Key(kGroup), c.name);
        EXPECT_EQ(ref.groupIndex, c.index) << c.name;
        EXPECT_EQ(ref.assetKey, c.index < 0 ? 0u : Key(kGroup)) << c.name;
    }
    AbilityAssetKey notAGroup;
    Morvek::AbilityRef::SetInGroup(notAGroup, Key(kSlash), "Slash");
    EXPECT_EQ(notAGroup.assetKey, 0u);
}

TEST_F(AbilityRefTest, TheAssetKeyWinsOverAGroupEntry)
{
    const AbilityAssetKey ref = Morvek::AbilityRef::FromParts(Key(kSlash), Key(kGroup), "Thrust");
    EXPECT_EQ(ref.assetKey, Key(kSlash));
    EXPECT_EQ(ref.groupIndex, -1);
    const AbilityAssetKey entry = Morvek::AbilityRef::FromParts(0, Key(kGroup), "Thrust");
    EXPECT_EQ(entry.groupIndex, 1);
    AbilityAssetKey unknown;
    Morvek::AbilityRef::Set(unknown, Key("Plenk/Abilities/none.ability.xml"));
    EXPECT_EQ(unknown.assetKey, 0u);
    Morvek::AbilityRef::Set(unknown, Key(kGroup));  // a group is not an ability asset
    EXPECT_EQ(unknown.assetKey, 0u);
}

TEST_F(AbilityRefTest, DebugNamesNameTheAssetOrTheGroupAndItsEntry)
{
    const std::string groupBase = AssetCatalog::LookupAssetBaseName(Key(kGroup), int(ASSET_TYPE_ABILITY_GROUP));
    const std::string slashBase = AssetCatalog::LookupAssetBaseName(Key(kSlash), int(ASSET_TYPE_ABILITY));
    EXPECT_EQ(std::string(Morvek::AbilityRef::GetDebugName({Key(kGroup), 2})), groupBase + " [Slash]");
    EXPECT_EQ(std::string(Morvek::AbilityRef::GetDebugName({Key(kSlash), -1})), slashBase);
    EXPECT_STREQ(Morvek::AbilityRef::GetDebugName({Key("Plenk/none.ability.xml"), -1}), "(unknown.ability)");
    EXPECT_STREQ(Morvek::AbilityRef::GetDebugName({0, -1}), "No Asset Key");
}

TEST(AbilityAngles, OuterLimitsFallBackToTheInnerOnesWhenNegative)
{
    AbilityInitiateCheckDef check{};
    check.fMaxAngle = 60.0f;
    check.fMaxAngleRight = 45.0f;
    check.fMaxAngleLeft = 30.0f;
    check.fMaxAngleRightOuter = -1.0f;
    check.fMaxAngleLeftOuter = -1.0f;
    EXPECT_NEAR(Morvek::AbilityDefGetRightOuterAngleRad(check), 0.7853981f, 1e-6f);
    EXPECT_NEAR(Morvek::AbilityDefGetLeftOuterAngleRad(check), -0.5235988f, 1e-6f);
    check.fMaxAngleRightOuter = 90.0f;
    check.fMaxAngleLeftOuter = NAN;
    EXPECT_NEAR(Morvek::AbilityDefGetRightOuterAngleRad(check), 1.5707963f, 1e-6f);
    EXPECT_TRUE(std::isnan(Morvek::AbilityDefGetLeftOuterAngleRad(check)));
    EXPECT_NEAR(Morvek::AbilityDefGetMinAngleRad(check), 0.7853981f, 1e-6f);
    EXPECT_NEAR(Morvek::AbilityDefGetMaxNegAngleRad(check), -0.5235988f, 1e-6f);
}

} // namespace
