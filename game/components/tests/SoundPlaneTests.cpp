// Sound planes over real trigger volumes, entities, attributes and the
// volumes' enter and exit messages: the mixer preset of the side an entity
// crosses to, the mate volume made beside a plane, the music of the source on
// the entity's side, and sources whose music is held back until the frame
// after a world load.

#include "engine/world/tests/WorldTestSupport.h"

#include "game/components/AudioManager.h"
#include "game/components/SoundPlaneWorld.h"
#include "game/schemas/GameSchemas.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenFind.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/base/GameMessages.h"
#include "engine/root/MorvekEngine.h"
#include "engine/world/WorldRegions.h"
#include "tests/support/WorldWriter.h"
#include "JovTech/System/MorvekRenderer/Visibility/VolumeManager.h"
#include "JovTech/System/Tonvel/CueHookManager.h"
#include "JovTech/System/Tonvel/MusicManager.h"
#include "JovTech/System/Tonvel/PlaneManager.h"
#include "JovTech/System/Tonvel/Tonvel.h"
#include "JovTech/System/Tonvel/TonvelCue.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include "tests/support/CueWriter.h"
#include "tests/support/MixerWriter.h"

#include "engine/root/AudioStartup.h"
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Morvek;
using VintraMath::Vec4;

namespace {

const uint32_t kFarTag = NameCrc("PresetToActivateOnFarSide");
const uint32_t kNearTag = NameCrc("PresetToActivateOnNearSide");

class SoundPlaneTest : public WorldTest::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        RegisterMixerPresetAttribSchema();
        MorvekResetEngineTime();
        TonvelRegisterDefinitionTypes(false);
        mixer = std::make_unique<MixerWrite::Definitions>(MixerWrite::LeastMixer(),
                                                          MixerWrite::PresetsNamed({"Default", "Before", "Cave", "Field"}));
        ASSERT_TRUE(Morvek::StartAudioLibraryWithMixer("", "en", mixer->Mixer(), mixer->Presets(), true) == 0);
        gpCueHookManager = new CueHookManager;
        gpAudioManager = new AudioManager;
        gpGameMessageMgr = &messages;
        gpPlaneManager = &planes;
        gpMusicManager = &music;
        OpenRoom(RoomFiles());
    }
    virtual std::vector<std::pair<std::string, std::string>> RoomFiles() const
    {
        return {{Path("cave_theme"), CueWrite::Text(CueWrite::Plain2D())}, {Path("field_theme"), CueWrite::Text(CueWrite::Plain2D())}};
    }
    void TearDown() override
    {
        music.Reset();
        gpMusicManager = nullptr;
        gpPlaneManager = nullptr;
        gpGameMessageMgr = nullptr;
        delete gpAudioManager;
        gpAudioManager = nullptr;
        delete gpCueHookManager;
        gpCueHookManager = nullptr;
        TonvelShutdown();
        MorvekResetEngineTime();
        WorldFixture::TearDown();
    }

    static std::string Path(const char* name) { return std::string("Sounds/") + name + ".cue.xml"; }
    static uint32_t Cue(const char* name) { return Key(Path(name)); }
    static RenID Make(const char* name, float z)
    {
        Ren* ren = RenCreate(name, 0);
        gpLocationManager->GetOrCreateLocationComp(ren->renID);
        RenRecordSetPosition(ren, Vec4(0, 0, z, 1));
        return ren->renID;
    }
    // A plane across the z axis at the origin, its positive side towards +z;
    // a null preset leaves that attribute out.
    RenID Plane(const char* name, const char* farPreset, const char* nearPreset)
    {
        const RenID id = Make(name, 0.0f);
        VolumeComp* volume = gpVolumeManager->GetOrCreateComp(id);
        volume->SetShapeType(kVolumeShapePlane);
        volume->SetExtents(Vec4(4, 3, 0, 0));
        volume->SetGroupMask(kVolumeGroupPlayer);
        gpVolumeManager->UpdateCompBroadphase(id);
        if (farPreset)
            RenAttribSetString(id, kFarTag, farPreset);
        if (nearPreset)
            RenAttribSetString(id, kNearTag, nearPreset);
        gpAudioManager->HookVolumePlane(id);
        return id;
    }
    // A source whose first hook holds the cue, played at once when asked.
    RenID Source(const char* name, float z, const char* cue, bool play = false)
    {
        const RenID id = Make(name, z);
        gpAudioManager->GetOrCreateAudioComp(id)->SetCue(Cue(cue), play);
        return id;
    }
    void Cross(RenID plane, RenID walker, float z)
    {
        RenRecordSetPosition(RenGetRecord(walker), Vec4(0, 0, z, 1));
        messages.SendMessage(MsgNotifyEnterVolume(), plane, walker);
    }

    GameMessageMgr messages;
    PlaneManager planes;
    MusicManager music;
    std::unique_ptr<MixerWrite::Definitions> mixer;
};

// Which preset a crossing turns on, by the plane's presets and the side the
// entity crossed to; the first crossing leaves the other one on the mate.
TEST_F(SoundPlaneTest, ACrossingActivatesThePresetOfTheSideAndTheMateCarriesTheOther)
{
    struct Case {
        const char* what;
        const char* farPreset;
        const char* nearPreset;
        float z;                    // where the entity ends up
        const char* activated;      // null: no preset
        const char* mateFar;        // the mate volume's far preset
    } const cases[] = {
        {"to the positive side", "Cave", "Field", 1.0f, "Cave", "Field"},
        {"to the negative side", "Cave", "Field", -1.0f, "Field", "Cave"},
        {"only a far preset, negative side", "Cave", nullptr, -1.0f, "Cave", ""},
        {"only a far preset, positive side", "Cave", nullptr, 1.0f, "Cave", ""},
        {"an empty far preset", "", "Field", 1.0f, nullptr, nullptr},
        {"no presets at all", nullptr, nullptr, 1.0f, nullptr, nullptr},
        {"a preset the mixer does not have changes nothing", "Nowhere", "Field", 1.0f, "Before", "Field"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TonvelActivateMixerPreset(NameCrc("Before"), 1.0f);
        const RenID plane = Plane("gate", c.farPreset, c.nearPreset);
        const RenID walker = Make("walker", -c.z);
        Cross(plane, walker, c.z);
        EXPECT_EQ(TonvelLastMixerPresetCrc(), NameCrc(c.activated ? c.activated : "Before"));
        const RenID mate = planes.MateOf(plane);
        if (!c.mateFar) {
            EXPECT_EQ(mate, 0u);   // without a preset or music nothing needs noticing on the way back
            continue;
        }
        ASSERT_NE(mate, 0u);
        EXPECT_EQ(planes.MateOf(mate), plane);
        EXPECT_STREQ(RenAttribGetString(mate, kFarTag), c.mateFar);
        EXPECT_STREQ(RenAttribGetString(mate, kNearTag), "");
        // Five units off the plane on the entity's side, half as large again, a plane itself.
        const VolumeComp* volume = gpVolumeManager->Find(mate);
        ASSERT_NE(volume, nullptr);
        EXPECT_EQ(volume->shapeType, kVolumeShapePlane);
        EXPECT_FLOAT_EQ(volume->extents.x, 6.0f);
        EXPECT_EQ(volume->GetGroupMask(), kVolumeGroupPlayer);
        EXPECT_FLOAT_EQ(RenGetPosition(mate)->z, c.z > 0 ? 5.0f : -5.0f);
        gpAudioManager->ResetForUnload();
        EXPECT_EQ(planes.MateOf(plane), 0u);
        RenDestroy(mate);
        RenDestroy(plane);
        RenDestroy(walker);
    }
}

TEST_F(SoundPlaneTest, EachPlaneGetsOneMateNamedInTheOrderThePlanesAreFirstCrossed)
{
    const RenID first = Plane("first", "Cave", "Field");
    const RenID second = Plane("second", "Cave", "Field");
    const RenID walker = Make("walker", -1.0f);
    Cross(second, walker, 1.0f);
    Cross(first, walker, 1.0f);
    Cross(second, walker, -1.0f);   // back again: the mate it has is kept
    EXPECT_EQ(planes.MateCount(), 2u);
    EXPECT_EQ(RenFindIdByNameAndPath(NameCrc("planeMate_0"), 0), planes.MateOf(second));
    EXPECT_EQ(RenFindIdByNameAndPath(NameCrc("planeMate_1"), 0), planes.MateOf(first));
    EXPECT_EQ(TonvelLastMixerPresetCrc(), NameCrc("Field"));

    // Entering the mate crosses it as a plane: it turns its far preset on.
    const RenID mate = planes.MateOf(first);
    TonvelActivateMixerPreset(NameCrc("Before"), 1.0f);
    messages.SendMessage(MsgNotifyEnterVolume(), mate, walker);
    EXPECT_EQ(TonvelLastMixerPresetCrc(), NameCrc("Field"));
}

// Two music sources, one each side: the crossing plays the music of the
// source on the entity's side on the third music slot and moves the other
// source to the mate volume. With music suppressed only the preset changes.
TEST_F(SoundPlaneTest, TheMusicOfTheSourceOnTheEntitysSideTakesTheThirdSlot)
{
    const RenID plane = Plane("gate", "Cave", "Field");
    const RenID cave = Source("cave_music", 3.0f, "cave_theme");
    const RenID field = Source("field_music", -3.0f, "field_theme");
    gpAudioManager->HookVolumeMixerPreset(plane, cave);
    gpAudioManager->HookVolumeMixerPreset(plane, field);
    const RenID walker = Make("walker", -1.0f);

    Cross(plane, walker, 1.0f);
    EXPECT_EQ(music.Slot(PlaneManager::kMusicSlot)->cueDef, Cue("cave_theme"));
    EXPECT_TRUE(music.Slot(PlaneManager::kMusicSlot)->IsPlaying());
    const RenID mate = planes.MateOf(plane);
    ASSERT_NE(mate, 0u);
    EXPECT_EQ(planes.SourcesOf(plane), std::vector<uint32_t>{cave});
    EXPECT_EQ(planes.SourcesOf(mate), std::vector<uint32_t>{field});

    // Back across the plane: the one source left is on the entity's side now.
    planes.musicSuppressed = true;
    Cross(plane, walker, -1.0f);
    EXPECT_EQ(TonvelLastMixerPresetCrc(), NameCrc("Field"));
    EXPECT_EQ(music.Slot(PlaneManager::kMusicSlot)->cueDef, Cue("cave_theme"));
    planes.musicSuppressed = false;
    messages.SendMessage(MsgNotifyEnterVolume(), mate, walker);   // the mate's source is on the walker's side
    EXPECT_EQ(music.Slot(PlaneManager::kMusicSlot)->cueDef, Cue("field_theme"));
}

// A source asked to play as the world loads is held back from playing where
// it stands: its cue starts on the third music slot at the first frame that
// is not part of a load.
TEST_F(SoundPlaneTest, AHookedSourceAskedToPlayStartsAsMusicOnTheFirstFrameAfterTheLoad)
{
    const RenID plane = Plane("gate", nullptr, nullptr);
    gpMorvekEngine->loading = true;
    const RenID theme = Source("theme", 2.0f, "cave_theme", true);
    gpAudioManager->HookVolumeMixerPreset(plane, theme);
    EXPECT_FALSE(gpAudioManager->FindAudioComp(theme)->GetFirstHook()->pending);
    EXPECT_EQ(planes.PendingMusic(), Cue("cave_theme"));
    gpAudioManager->ThinkAll(1.0f / 30.0f);
    EXPECT_EQ(music.Slot(PlaneManager::kMusicSlot)->cueDef, 0u);
    gpMorvekEngine->loading = false;
    gpAudioManager->ThinkAll(1.0f / 30.0f);
    EXPECT_EQ(music.Slot(PlaneManager::kMusicSlot)->cueDef, Cue("cave_theme"));
    EXPECT_EQ(planes.PendingMusic(), 0u);
    EXPECT_FALSE(gpAudioManager->FindAudioComp(theme)->GetFirstHook()->IsPlaying());   // not where it stands
}

// Through world population: a plane volume marker whose attributes name
// mixer presets is hooked as its region loads, and crossing it turns them on.
class SoundPlaneWorldTest : public SoundPlaneTest {
protected:
    std::vector<std::pair<std::string, std::string>> RoomFiles() const override
    {
        WorldWriter::Marker gate;
        gate.type = "DT_VOLUME", gate.name = "gate", gate.scale = {4, 3, 1};
        gate.fields = {{"mType", "Plane"}};
        gate.attribs = {{"ATTRIB_GROUP_MIXER_PRESETS", "PresetToActivateOnFarSide", "Cave"},
                        {"ATTRIB_GROUP_MIXER_PRESETS", "PresetToActivateOnNearSide", "Field"}};
        WorldWriter::MarkerSet set;
        set.markers = {gate};
        WorldWriter::Region region;
        region.markerSets.push_back(WorldWriter::Placement{"main", kMarkerSet, {}, {}});
        std::vector<std::pair<std::string, std::string>> files = SoundPlaneTest::RoomFiles();
        files.emplace_back(kMarkerSet, WorldWriter::MarkerSetXml(set));
        files.emplace_back(kRegion, WorldWriter::RegionXml(region));
        return files;
    }
    static constexpr const char* kMarkerSet = "Plenk/Levels/room/main.markerset.xml";
    static constexpr const char* kRegion = "Plenk/Levels/room/r.region.xml";
};

TEST_F(SoundPlaneWorldTest, APlaneMarkerNamingPresetsIsHookedAtWorldLoadAndSwitchesThemWhenCrossed)
{
    RegionSpec region{};
    region.mRegionName = const_cast<char*>("r");
    region.mkeyRegion = Key(kRegion);
    LoadRegion(region);
    const Ren* gate = Find("r/main/gate");
    ASSERT_NE(gate, nullptr);
    const RenID plane = gate->renID;
    ASSERT_NE(gpVolumeManager->Find(plane), nullptr);
    const RenID walker = Make("walker", -1.0f);
    TonvelActivateMixerPreset(NameCrc("Before"), 1.0f);
    Cross(plane, walker, 1.0f);
    EXPECT_EQ(TonvelLastMixerPresetCrc(), NameCrc("Cave"));
    const RenID mate = planes.MateOf(plane);
    ASSERT_NE(mate, 0u);
    EXPECT_STREQ(RenAttribGetString(mate, kFarTag), "Field");
    Cross(plane, walker, -1.0f);
    EXPECT_EQ(TonvelLastMixerPresetCrc(), NameCrc("Field"));
}

} // namespace
