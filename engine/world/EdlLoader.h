#pragma once
// Reads cinematic EDLs (".edl.xml") and the cinematic blocks they include
// (".block.xml") from the asset catalog into EdlInfo records. One parse runs
// at a time; a block include is read while its including block is open.
// Diagnostics go to the script host's trace output with file and line.

#include "engine/world/EdlInfo.h"

#include <cstddef>
#include <cstdint>

struct McGuffinBlockDef;

namespace Morvek {

class EdlLoader {
public:
    static EdlLoader& Instance();

    int32_t LoadCinematic(const char* assetName);  // registry index of the new EDL, or −1
    // With a null record: a new EDL, added to the registry (even when the parse
    // stopped at an error), its index. With a record: the asset read into it
    // (a block include), 0 or −1.
    int32_t LoadAsset(const char* assetName, EdlInfo* record, uint32_t assetType);
    // The same over bytes in memory; the name is the file name for messages.
    int32_t LoadText(const char* assetName, const char* bytes, size_t size, EdlInfo* record);

    static void OnStartElement(void* user, const char* name, const char** attrs);
    static void OnEndElement(void* user, const char* name);
    static void OnCharacterData(void* user, const char* text, int length);

    // Stores a captured "definition" in the last block when it is well-formed
    // XML with a "McGuffinNodeDef" root; false when nothing was stored.
    static bool CompileDefinition(EdlInfo* edl, const char* name, const char* text);
    // A node that triggers an effect ("VfxTrigger", "VfxTriggerAt") has the
    // effect its first parameter names ("<name>.vfx") preloaded.
    static void PreloadTriggeredEffect(const char* functionName, const McGuffinBlockDef* block);
    // Runs the visual-script block the block's definition of that exact
    // event name holds, once, through the visual-script system; false when
    // there is no such definition, it is no block node, or the system is not
    // running.
    static bool TriggerEvent(const EdlInfo::Block& block, const char* event);

    static constexpr int kMaxIncludeDepth = 4;     // nested block includes
    static constexpr size_t kCaptureSize = 3072;   // a definition keeps at most 3,071 characters

private:
    EdlLoader() = default;
};

}  // namespace Morvek
