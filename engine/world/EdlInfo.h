#pragma once
// The records of a cinematic's edit-decision list (EDL): tracks of timed
// blocks holding clips of nine kinds, with their keys and spline segments.
// Every record binds XML attributes to its fields through a table of entries
// built on demand (bindAttributes); the same table lets scripts read any
// record by attribute name.

#include "engine/entity/Ren.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Morvek {

struct EdlVector { float v[4] = {0, 0, 0, 0}; };  // a vec3 with a fourth component bindings leave alone

class EdlAttributeList {
public:
    enum AttrKind : int32_t { kPlain = 1, kTextContent = 2, kUserData = 4, kIgnored = 8 };
    enum ValueType : int32_t { kFloat = 0, kInt = 1, kText = 2, kBool = 3, kVector = 4, kPairList = 5, kNone = 6 };

    struct Attr {
        const char* name = nullptr;
        int32_t kind = kPlain;
        int32_t type = kNone;
        void* storage = nullptr;
        uint32_t size = 0;  // bytes of the field; text capacity including the terminator

        bool Apply(const char* attrName, const char* value) const;  // false when the names differ (any case)
        void Parse(const char* value) const;                        // stores by the value type
        const float* GetFloat() const { return type == kFloat ? static_cast<const float*>(storage) : nullptr; }
        const int32_t* GetInt() const { return type == kInt ? static_cast<const int32_t*>(storage) : nullptr; }
        const bool* GetBool() const { return type == kBool ? static_cast<const bool*>(storage) : nullptr; }
        const char* GetText() const { return type == kText ? static_cast<const char*>(storage) : nullptr; }
        const EdlVector* GetVector() const { return type == kVector ? static_cast<const EdlVector*>(storage) : nullptr; }
    };
    using Attrs = std::vector<Attr>;

    virtual ~EdlAttributeList() = default;
    virtual void bindAttributes(Attrs& out);  // appends this record's entries, in binding order
    virtual void postBind() {}                // after an element's attributes were applied

    // Applies a null-terminated expat list of (name, value) pairs, then postBind.
    static void BindXmlAttributes(const char** pairs, EdlAttributeList* record);

protected:
    static void Bind(Attrs& out, const char* name, float& field, int32_t kind = kPlain);
    static void Bind(Attrs& out, const char* name, int32_t& field, int32_t kind = kPlain);
    static void Bind(Attrs& out, const char* name, bool& field, int32_t kind = kPlain);
    static void Bind(Attrs& out, const char* name, EdlVector& field, int32_t kind = kPlain);
    static void Bind(Attrs& out, const char* name, char* field, uint32_t capacity, int32_t kind = kPlain);
    template <size_t N> static void Bind(Attrs& out, const char* name, char (&field)[N], int32_t kind = kPlain)
    {
        Bind(out, name, field, uint32_t(N), kind);
    }
    static void Ignore(Attrs& out, const char* name);  // recognised and dropped
    static void IgnoreUserData(Attrs& out);            // the "user data" entry
};

// Copies text into dest[capacity] without blanks, tabs and line feeds at
// either end; returns the characters copied, 0 (dest unchanged) when blank.
size_t EdlTrimText(char* dest, size_t capacity, const char* text, size_t length);

class EdlInfo : public EdlAttributeList {
public:
    enum ClipKind : int32_t { kAnim = 0, kXform, kAudio, kCard, kSubtitle, kCamera, kEventSet, kLight, kPreset, kClipKindCount };

    struct Requires : EdlAttributeList {
        char name[128] = {};
        char asset[128] = {};
        bool enable = true;
        void bindAttributes(Attrs& out) override;
    };
    struct Sep : EdlAttributeList {
        int32_t continuity = 0, leftShape = 0, rightShape = 0, slopeType = 0;
        float t0 = 0, t1 = 0, t2 = 0, v0 = 0, v10 = 0, v11 = 0, v2 = 0;
        void bindAttributes(Attrs& out) override;
    };
    struct SepChannel : EdlAttributeList {
        int32_t value = 0;
        std::vector<Sep> seps;
        void bindAttributes(Attrs& out) override;
    };
    struct SepCurve : EdlAttributeList {
        char type[5] = {};
        std::vector<SepChannel> channels;
        void bindAttributes(Attrs& out) override;
    };
    struct KeyValue : EdlAttributeList {
        float time = 0;
        EdlVector value, tangentInDV, tangentInDT, tangentOutDV, tangentOutDT;
        char type[5] = {};
        void bindAttributes(Attrs& out) override;
    };
    struct Curve : EdlAttributeList {
        char owner[128] = {};  // track name, "|", block name
        std::vector<KeyValue> keys;
        std::vector<SepCurve> sepCurves;
        void bindAttributes(Attrs& out) override;
    };
    struct Clip : EdlAttributeList {
        int32_t kind;
        char name[32] = {};
        char parent[32] = {};
        float start = 0;
        bool enable = true;
        explicit Clip(int32_t clipKind) : kind(clipKind) {}
        void bindAttributes(Attrs& out) override;
    };
    struct Anim : Clip {
        float in = 0, out = 0;
        EdlVector position, orientation, parentPosition, parentOrientation;
        char character[128] = {}, asset[128] = {}, gameActor[128] = {};
        char animation[64] = {}, propAnimation[64] = {};
        bool isPlayer = false, restoreAfter = true;
        std::vector<KeyValue> keys;
        std::vector<SepCurve> sepCurves;
        Anim() : Clip(kAnim) {}
        void bindAttributes(Attrs& out) override;
    };
    struct Xform : Clip {
        float in = 0, out = 0;
        EdlVector position, orientation;
        std::vector<SepCurve> sepCurves;
        Xform() : Clip(kXform) {}
        void bindAttributes(Attrs& out) override;
    };
    struct Audio : Clip {
        float in = 0, out = 0;
        char audio[32] = {};
        bool enableSlip = false;
        int32_t frameSlipped = 0;
        char asset[260] = {};
        Audio() : Clip(kAudio) {}
        void bindAttributes(Attrs& out) override;
    };
    struct Card : Clip {
        float in = 0, out = 0;
        char message[64] = {}, image[64] = {}, mode[32] = {};
        float x = 0, y = 0, w = 1.0f, h = 1.0f, z = 0;
        Card() : Clip(kCard) {}
        void bindAttributes(Attrs& out) override;
    };
    struct Subtitle : Clip {
        float in = 0, out = 0;
        char subtitleId[64] = {};
        Subtitle() : Clip(kSubtitle) {}
        void bindAttributes(Attrs& out) override;
    };
    struct Camera : Clip {
        float in = 0, out = 0, duration = 0, fov = 30.0f;
        EdlVector position, orientation;
        char camera[32] = {}, animation[64] = {}, target[128] = {};
        EdlVector targetOffset;
        std::vector<KeyValue> keys;
        std::vector<SepCurve> sepCurves;
        Camera() : Clip(kCamera) {}
        void bindAttributes(Attrs& out) override;
    };
    struct Event : EdlAttributeList {
        float start = 0;
        char event[32] = {};
        bool enable = true;
        void bindAttributes(Attrs& out) override;
    };
    struct EventSet : Clip {
        std::vector<Event> events;
        EventSet() : Clip(kEventSet) {}
    };
    struct Light : Clip {
        EdlVector position, orientation, color;
        EdlVector effectColor{{-1.0f, -1.0f, -1.0f, -1.0f}};
        float in = 0, out = 0, duration = 0;
        char light[128] = {}, lifespan[32] = {};
        bool restoreAfter = true;
        float innerRadius = -1.0f, outerRadius = -1.0f, innerConeAngle = -1.0f, outerConeAngle = -1.0f;
        float angleAtten = -1.0f, intensity = -1.0f;
        char projTexture[64] = {};
        float projTextureTileX = -1.0f, projTextureTileY = -1.0f;
        char colorEffectType[32] = {};
        float effectFadeTime = -1.0f, effectOnDelay = -1.0f, effectOffDelay = -1.0f;
        float coneScale = 1.0f, shadowZFar = 70.0f, shadowAlpha = 0.6f;
        std::vector<KeyValue> keys;
        std::vector<SepCurve> sepCurves;
        Light() : Clip(kLight) {}
        void bindAttributes(Attrs& out) override;
    };
    struct Preset : Clip {
        char presetScript[64] = {};
        Preset() : Clip(kPreset) {}
        void bindAttributes(Attrs& out) override;
    };

    // A visual-script node definition captured from a "definition" element:
    // its XML, checked well-formed with a "McGuffinNodeDef" root.
    struct Definition {
        std::string xml;
    };

    struct Block : EdlAttributeList {
        char name[32] = {};
        float start = 0, in = 0, out = 0, sacredFrame = 0;
        EdlVector position, orientation;
        float version = 1.0f;
        std::vector<Anim> anims;
        std::vector<Audio> audios;
        std::vector<Card> cards;
        std::vector<Camera> cameras;
        std::vector<EventSet> eventSets;
        std::vector<Light> lights;
        std::vector<Subtitle> subtitles;
        std::vector<Xform> xforms;
        std::vector<Preset> presets;
        bool enable = true;
        int32_t curveIndex = -1;
        bool nameLocked = false;  // while a "block" element rebinds this block
        bool isVoiceOver = false;
        std::map<std::string, Definition> definitions;

        Block() = default;
        Block(const Block&) = delete;
        Block& operator=(const Block&) = delete;
        void bindAttributes(Attrs& out) override;
        bool AddDefinition(const std::string& defName, Definition definition);  // false (not stored) when the name exists
        int32_t ClipCount(int32_t clipKind) const;            // 0 for a kind out of range
        Clip* GetClip(int32_t clipKind, int32_t index);       // null when out of range
    };

    struct Track : EdlAttributeList {
        char name[32] = {};
        bool enable = true;
        std::vector<std::unique_ptr<Block>> blocks;

        Track() = default;
        Track(const Track&) = delete;
        Track& operator=(const Track&) = delete;
        void bindAttributes(Attrs& out) override;
    };

    char fileName[128] = {};
    char name[32] = {};
    float version = 0;
    int32_t cameraIn = 0, cameraOut = 0;
    float cameraTimeIn = 0, cameraTimeOut = 0;
    bool aiOn = false;
    int32_t skippableMode = 0;
    int32_t triggerMode = 0;   // 0 always, 1 once, 2 up to triggerCount
    int32_t triggerCount = 0;
    int32_t playCount = 0;     // raised by the script side when a play ends
    void* parser = nullptr;    // the parser of the load in progress
    bool isRootTransform = false;
    bool useCinematicInputMap = true;
    EdlVector rootPosition, rootOrientation;
    bool hidePlayerCharacters = false;
    std::vector<Requires> requires_;
    std::vector<std::unique_ptr<Track>> tracks;
    std::vector<Curve> curves;
    std::vector<RenID> triggerEntities;
    std::vector<std::string> triggerNames;

    EdlInfo() = default;
    EdlInfo(const EdlInfo&) = delete;
    EdlInfo& operator=(const EdlInfo&) = delete;

    void bindAttributes(Attrs& out) override;
    void postBind() override;  // the name becomes the file's base name without ".edl.xml"

    bool HasVoiceOverBlock() const;
    void LinkCurvesToBlocks();                    // each block named by a curve's owner gets that curve's index
    Block* FindBlockByOwner(const char* owner);   // "track|block" (any case); without "|" a track with an empty name
};

}  // namespace Morvek
