// A scene of fake characters, a fake camera and a recorder of the HUD's
// quads and texts, for the directly drawn HUD's tests.
#pragma once

#include "game/ui/HudScene.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace HudTest {

using Morvek::RenID;
using VintraMath::Vec4;

// One entry of the fake scene. The defaults describe a live enemy at the origin with full health;
// a test changes just the fields it is about.
struct Character {
    Vec4 position{0, 0, 0, 1};
    bool live = true, inWorld = true;
    // These flags decide which queries succeed. Clearing physics fails the box height, the
    // character size and the bounding radius together, while game gates the health.
    bool ai = true, large = false, animation = true, physics = true, player = false, game = true, character = true;
    int brain = 1;
    float health = 100.0f, maximum = 100.0f;
    float boxHeight = 2.0f, height = 1.8f, radius = 0.5f, bound = 1.0f;
    // Keyed by attribute CRC; a missing key reads as 0 here and as false below.
    std::map<uint32_t, float> floats;
    std::map<uint32_t, bool> bools;
};

// Answers the HUD's queries from public fields, which tests change between frames. An id with no
// character gets false, zero or the origin, so a stale or zero id needs no special set-up. The
// object is copyable, and assigning a fresh one restores every default.
class FakeScene : public Morvek::HudScene {
public:
    RenID player = 1;
    RenID target = 0, boss = 0;
    bool controlled = true, finishing = false, strafing = false, option = true, haveCamera = true;
    RenID gripped = 0;
    // Nothing advances the clock by dt: a test moves it by hand, so time since a hit and the
    // per-frame step can be varied separately.
    float clock = 100.0f, dt = 1.0f / 60.0f;
    // The eye is at height 2 and z 10 with the player at the origin, so an enemy at z -5 stands
    // beyond the player and one at z 5 stands between the two.
    Morvek::HudCamera camera{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 2, 10, 1}};   // looks along -z
    std::map<RenID, Character> characters;
    // Panels.
    int playerCount = 1;
    // An id of 0 in this list is a missing player, while playerCount still counts the slot.
    std::vector<RenID> players{1};
    bool multiplayer = false, hud = true, hideEncounter = false;
    float width = 1024, height = 768;
    std::vector<std::string> scores;
    std::string status;
    EncounterPanel encounter;
    AssetCatalogItem* energyBar = nullptr;

    // Entry 1 matches the default player id and must not count as an enemy, hence no AI.
    FakeScene() { characters[1] = Character(), characters[1].ai = false, characters[1].player = true; }

    // Looks up without inserting, so asking about an unknown id does not create a character.
    const Character* Find(RenID ren) const
    {
        auto it = characters.find(ren);
        return it == characters.end() ? nullptr : &it->second;
    }
    RenID FirstPlayer() const override { return player; }
    bool PlayerControlled() const override { return controlled; }
    bool FinishingMoveRunning() const override { return finishing; }
    RenID PlayerTarget() const override { return target; }
    RenID BossRen() const override { return boss; }
    bool PlayerStrafing() const override { return strafing; }
    // The test for 0 comes first because gripped is 0 when nothing is held; without it, having no
    // target would read as gripping it.
    bool PlayerGrips(RenID ren) const override { return ren && ren == gripped; }
    bool StatusBarsOption() const override { return option; }
    float GameClock() const override { return clock; }
    float TimeStep() const override { return dt; }
    // The camera is written even when the result is false.
    bool Camera(Morvek::HudCamera& out) const override
    {
        out = camera;
        return haveCamera;
    }
    bool IsLive(RenID ren) const override { return Find(ren) && Find(ren)->live; }
    bool InWorld(RenID ren) const override { return Find(ren) && Find(ren)->inWorld; }
    Vec4 Position(RenID ren) const override { return Find(ren) ? Find(ren)->position : Vec4(0, 0, 0, 1); }
    Vec4 AimPoint(RenID ren) const override
    {
        Vec4 p = Position(ren);
        p.y += 1.0f;
        return p;
    }
    float FloatAttribute(RenID ren, uint32_t crc) const override
    {
        // The count check guards at(), which throws on a missing key.
        const Character* c = Find(ren);
        return c && c->floats.count(crc) ? c->floats.at(crc) : 0.0f;
    }
    bool BoolAttribute(RenID ren, uint32_t crc) const override
    {
        const Character* c = Find(ren);
        return c && c->bools.count(crc) && c->bools.at(crc);
    }
    bool HasAI(RenID ren) const override { return Find(ren) && Find(ren)->ai; }
    bool IsLargeAI(RenID ren) const override { return Find(ren) && Find(ren)->large; }
    int BrainType(RenID ren) const override { return Find(ren) ? Find(ren)->brain : 0; }
    bool HasAnimation(RenID ren) const override { return Find(ren) && Find(ren)->animation; }
    // No character has a parts box here, leaving the physics measures below as the sizes this
    // scene can give.
    bool PartsBox(RenID, Vec4&, Vec4&) const override { return false; }
    bool PhysicsBoxHeight(RenID ren, float& h) const override
    {
        const Character* c = Find(ren);
        // The comma expression assigns the output and yields true; when an earlier operand fails,
        // the output is left untouched. The size, radius, health and texture queries use the same
        // form.
        return c && c->physics && (h = c->boxHeight, true);
    }
    bool CharacterSize(RenID ren, float& h, float& r) const override
    {
        const Character* c = Find(ren);
        return c && c->physics && (h = c->height, r = c->radius, true);
    }
    bool BoundingRadius(RenID ren, float& r) const override
    {
        const Character* c = Find(ren);
        return c && c->physics && (r = c->bound, true);
    }
    bool HasPlayerComp(RenID ren) const override { return Find(ren) && Find(ren)->player; }
    bool HasGameComp(RenID ren) const override { return Find(ren) && Find(ren)->game; }
    bool Health(RenID ren, float& value, float& maximum) const override
    {
        const Character* c = Find(ren);
        return c && c->game && (value = c->health, maximum = c->maximum, true);
    }
    bool HasCharacterComp(RenID ren) const override { return Find(ren) && Find(ren)->character; }

    int PlayerCount() const override { return playerCount; }
    RenID PlayerRen(int index) const override { return index < int(players.size()) ? players[index] : 0; }
    bool IsLocalPlayer(RenID ren) const override { return Find(ren) != nullptr; }
    bool IsPlayerCharacter(RenID ren) const override { return Find(ren) && Find(ren)->player; }
    // More than one player forces multiplayer; the flag turns it on for a single player too.
    bool Multiplayer() const override { return multiplayer || playerCount > 1; }
    bool HudEnabled() const override { return hud; }
    bool HideEncounterPanel() const override { return hideEncounter; }
    void ScreenSize(float& w, float& h) const override { w = width, h = height; }
    bool ScoreString(int index, char* out, size_t size) const override
    {
        // Failing past the last entry is what ends the score rows: three strings give three.
        if (index >= int(scores.size()))
            return false;
        std::snprintf(out, size, "%s", scores[index].c_str());
        return true;
    }
    bool StatusString(char* out, size_t size) const override
    {
        // An empty string stands for having no status at all.
        if (status.empty())
            return false;
        std::snprintf(out, size, "%s", status.c_str());
        return true;
    }
    // Ignores the index, so every player gets the same panel.
    bool Encounter(int, EncounterPanel& out) const override
    {
        out = encounter;
        return true;
    }
    AssetCatalogItem* EnergyBarTexture() const override { return energyBar; }
};

struct RecordedQuad {
    // Copied into a string, so the record does not depend on the caller's buffer.
    std::string label;
    AssetCatalogItem* texture;
    Vec4 corners[4];
    D3DXVECTOR2 uv[4];
    Vec4 colour;
    uint32_t flags, layer;
    float sortOffset;
};
struct RecordedText {
    std::string label, text;
    float x, y;
    uint32_t alignment, layer;
    Vec4 colour;
};

// Keeps quads and texts in call order, which lets tests pick them by index as well as by label.
class Recorder : public Morvek::HudDraw {
public:
    std::vector<RecordedQuad> quads;
    std::vector<RecordedText> texts;
    Vec4 colour{1, 1, 1, 1};
    float textureWidth = 128, textureHeight = 16;

    void Quad(const char* label, AssetCatalogItem* texture, const Vec4 corners[4], const D3DXVECTOR2 uv[4],
              const Vec4& c, uint32_t flags, uint32_t layer, float sortOffset) override
    {
        // The arrays start empty and are filled by the loop, since an array member cannot be
        // initialised from a pointer parameter.
        RecordedQuad q{label, texture, {}, {}, c, flags, layer, sortOffset};
        for (int k = 0; k < 4; ++k)
            q.corners[k] = corners[k], q.uv[k] = uv[k];
        quads.push_back(q);
    }
    void SetTextColour(const Vec4& c) override { colour = c; }
    void Text(const char* label, const char* text, float x, float y, uint32_t alignment, uint32_t layer) override
    {
        // Stores the colour in force at this moment, so a later SetTextColour does not alter
        // earlier records.
        texts.push_back({label, text, x, y, alignment, layer, colour});
    }
    bool TextureSize(AssetCatalogItem* texture, float& w, float& h) override
    {
        // Every non-null texture reports the same size; a null one fails and leaves the outputs
        // alone.
        return texture && (w = textureWidth, h = textureHeight, true);
    }
    int Count(const std::string& label) const
    {
        int n = 0;
        for (const RecordedQuad& q : quads)
            n += q.label == label;
        return n;
    }
    // The text colour survives a clear, as it is drawing state and not a record.
    void Clear() { quads.clear(), texts.clear(); }
};

// Stand-in catalog items: the HUD only passes them on.
inline AssetCatalogItem* FakeTexture(int n)
{
    // Each n from 0 to 7 gives a distinct address, so textures can be told apart; a larger n would
    // leave the array.
    static char storage[8];
    return reinterpret_cast<AssetCatalogItem*>(&storage[n]);
}

} // namespace HudTest
