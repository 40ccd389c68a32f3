// The registry of behaviour assets: the asset list, each body type's
// definition and the macro-behaviour files, read with expat from the asset
// catalog. Element and attribute names and the value "true" are compared
// without case; every recognised element is handled wherever it stands.
#include "game/behaviours/BehaviorData.h"
#include "game/behaviours/BehaviorSklMgr.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/XMLParser.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Fills a process-wide list of heap-allocated assets by nested expat parses. An "Asset" element of
// the list file loads that asset's definition, and a "MacroBehaviors" element of the definition
// loads a macro file, so an inner document is read from start to end while the outer one is still
// being parsed. ReadBehaviorXml runs each of these parses and keeps the text of the latest parse
// error in one shared string. The lookups, reloads and GetAssets work on the same list until
// DestroyAssets frees it, after which pointers to its assets are dead.
static std::string& BehaviorKitLastError()
{
    static std::string error;
    return error;
}

namespace BehaviorKit {
// Reads one XML asset of the catalog with the handlers; a parse error is
// reported with expat's reason, the line and the file's name.
bool ReadBehaviorXml(const char* fileName, uint32_t type, void* user, XML_StartElementHandler start,
                     XML_EndElementHandler end, bool reload)
{
    if (fileName == nullptr)
        return false;
    // A zero CRC counts as "no such name". This return, like the one for a null name and the one
    // for a failed lock, leaves the last error text as it was, so that text may belong to an
    // earlier file.
    const uint32_t crc = AssetCatalog::AssetNameCrc(fileName, false);
    if (crc == 0)
        return false;
    // The unload has to come before the lock below, since from there until UnlockAsset the item's
    // bytes are in use by the parser.
    if (reload)
        if (AssetCatalogItem* loaded = AssetCatalog::FindItem(crc, type))
            AssetCatalog::UnloadAsset(loaded, true);
    AssetCatalogItem* item = nullptr;
    void* data = nullptr;
    uint32_t size = 0;
    if (!AssetCatalog::LockAssetData(crc, type, &item, &data, &size) || data == nullptr)
        return false;
    // The parser is a local, so a handler may call back into this function for another file
    // without disturbing the parse that called it.
    XML_Parser parser = nullptr;
    std::string error;
    // The handlers run during this call. On a parse error, everything they stored before the bad
    // spot stays stored, although the result is false.
    const bool parsed = XMLParseDocument(parser, user, start, end, static_cast<const char*>(data), size & 0xFFFFFFu, &error);
    // Expat reads straight from the locked bytes, so the unlock waits until parsing has ended; it
    // is done for a good and a failed parse alike. The error text is a separate string and
    // outlives it.
    AssetCatalog::UnlockAsset(item);
    if (!parsed) {
        BehaviorKitLastError() = error + " of " + fileName;
        std::fprintf(stderr, "%s\n", BehaviorKitLastError().c_str());
    }
    return parsed;
}

} // namespace BehaviorKit

namespace {

using Asset = BehaviorData::AssetInfo;
using Macro = BehaviorSklMgr::MacroBehavior;
using Info = BehaviorSklMgr::BehaviorInfo;
using Value = BehaviorSklMgr::BehaviorInfo::Value;

// Owns the assets through raw pointers, which DestroyAssets deletes. As a function-local static it
// is built on first use, so it does not depend on the order in which other statics are
// initialised.
std::vector<Asset*>& Registry()
{
    static std::vector<Asset*> assets;
    return assets;
}
std::string& LastError() { return BehaviorKitLastError(); }

bool Is(const char* a, const char* b) { return strcasecmp(a, b) == 0; }
bool IsTrue(const char* value) { return Is(value, "true"); }

// Copies at most size − 1 bytes and ends the copy.
void CopyBounded(char* out, size_t size, const char* text)
{
    // The size must be at least 1, because size - 1 would wrap round for 0. With a 256-byte buffer
    // a 300-byte text is cut to 255 bytes and the end mark lands at index 255.
    const size_t n = strnlen(text, size - 1);
    std::memcpy(out, text, n);
    out[n] = '\0';
}

// --- the asset list ---------------------------------------------------------------------

struct ListReader {
    // Filled by Start and used up by End, because the asset is only created when its element
    // closes.
    char definition[256] = {}, pc[256] = {}, x360[256] = {}, ps3[256] = {};

    static void XMLCALL Start(void* user, const XML_Char* element, const XML_Char** attributes)
    {
        auto& r = *static_cast<ListReader*>(user);
        if (!Is(element, "Asset"))
            return;
        // One reader serves the whole list, so the fields are emptied for each element; otherwise
        // an asset lacking an attribute would take over the previous asset's value.
        r.definition[0] = r.pc[0] = r.x360[0] = r.ps3[0] = '\0';
        // Expat passes attributes as a null-ended array that alternates names and values, hence
        // the step of two. The handlers below walk it the same way.
        for (int i = 0; attributes[i] && attributes[i + 1]; i += 2) {
            const char* name = attributes[i];
            const char* value = attributes[i + 1];
            if (Is(name, "definition"))
                CopyBounded(r.definition, sizeof r.definition, value);
            else if (Is(name, "vurizizeAssetPC"))
                CopyBounded(r.pc, sizeof r.pc, value);
            else if (Is(name, "vurizizeAssetX360"))
                CopyBounded(r.x360, sizeof r.x360, value);
            else if (Is(name, "vurizizeAssetPS3"))
                CopyBounded(r.ps3, sizeof r.ps3, value);
        }
    }
    static void XMLCALL End(void* user, const XML_Char* element)
    {
        auto& r = *static_cast<ListReader*>(user);
        if (!Is(element, "Asset"))
            return;
        auto* asset = new Asset;
        CopyBounded(asset->vurizizeAssetPC, sizeof asset->vurizizeAssetPC, r.pc);
        CopyBounded(asset->vurizizeAssetX360, sizeof asset->vurizizeAssetX360, r.x360);
        CopyBounded(asset->vurizizeAssetPS3, sizeof asset->vurizizeAssetPS3, r.ps3);
        BehaviorData::LoadAssetDefinition(*asset, r.definition);  // listed even without its definition
        // The asset joins the list only after its definition is loaded, so the Find functions
        // cannot return it while that nested parse runs.
        Registry().push_back(asset);
    }
};

// --- one asset's definition -------------------------------------------------------------

struct DefinitionReader {
    Asset* asset;
    // Number of "Volume" elements met so far, which is also the index of the next one. A volume's
    // index is thus its place in the file.
    int volume = 0;

    // Returns the first volume whose bone has this name's CRC, or the caller's own value if there
    // is none. Only volumes already read are known, so an element that names bones must come after
    // the volumes that carry them.
    static int VolumeOfBone(const Asset& asset, const char* bone, int unchanged)
    {
        const uint32_t crc = NameCrc(bone);
        for (size_t v = 0; v < asset.volumeBoneCrcs.size(); ++v)
            if (asset.volumeBoneCrcs[v] == crc)
                return int(v);
        return unchanged;
    }

    static void XMLCALL Start(void* user, const XML_Char* element, const XML_Char** attributes)
    {
        auto& r = *static_cast<DefinitionReader*>(user);
        Asset& asset = *r.asset;
        if (Is(element, "Asset")) {
            for (int i = 0; attributes[i] && attributes[i + 1]; i += 2) {
                const char* name = attributes[i];
                const char* value = attributes[i + 1];
                if (Is(name, "name")) {
                    // Names are cut to 255 bytes and the CRC is taken from the cut name, so the
                    // stored name and its CRC agree.
                    asset.name.assign(value, strnlen(value, 255));
                    asset.nameCrc = NameCrc(asset.name.c_str());
                } else if (Is(name, "numVolumes")) {
                    const long n = std::strtol(value, nullptr, 10);
                    // Bounds the allocations that follow: "-3" becomes 0 and "5000" becomes 1024.
                    // The four arrays are sized together, so one check against numVolumes covers
                    // an index into each of them.
                    asset.numVolumes = int32_t(std::clamp(n, 0L, 1024L));
                    asset.volumeNames.assign(size_t(asset.numVolumes), std::string());
                    asset.volumeBoneCrcs.assign(size_t(asset.numVolumes), 0u);
                    asset.volumeAliasCrcs.assign(size_t(asset.numVolumes), 0u);
                    asset.volumeLinks.assign(size_t(asset.numVolumes), Asset::VolumeLink());
                } else if (Is(name, "vurizizeAssetID")) {
                    asset.vurizizeAssetID = int32_t(std::strtol(value, nullptr, 10));
                }
            }
        } else if (Is(element, "Volume")) {
            // The count moves on even for a volume that is then dropped. With numVolumes 2, the
            // third element gets index 2 and is left out.
            const int v = r.volume++;
            if (v < 0 || v >= asset.numVolumes)
                return;  // beyond the declared volumes: nowhere to keep it
            for (int i = 0; attributes[i] && attributes[i + 1]; i += 2) {
                const char* name = attributes[i];
                const char* value = attributes[i + 1];
                if (Is(name, "name"))
                    asset.volumeNames[size_t(v)].assign(value, strnlen(value, 255));
                else if (Is(name, "bone"))
                    asset.volumeBoneCrcs[size_t(v)] = NameCrc(std::string(value, strnlen(value, 255)).c_str());
                else if (Is(name, "alias"))
                    asset.volumeAliasCrcs[size_t(v)] = NameCrc(std::string(value, strnlen(value, 255)).c_str());
                else if (Is(name, "hierarchyRoot") && IsTrue(value))
                    asset.volumeLinks[size_t(v)].depth = 0;
            }
        } else if (Is(element, "DeformationDistanceOverride")) {
            // Both bones start negative, so a bone that is missing or matches no volume keeps its
            // negative value and the check after the loop drops the override. A missing distance
            // does not drop it; it stays -1.
            Asset::DeformationDistanceOverride o{-1, -2, -1.0f};
            for (int i = 0; attributes[i] && attributes[i + 1]; i += 2) {
                const char* name = attributes[i];
                const char* value = attributes[i + 1];
                const std::string bounded(value, strnlen(value, 255));
                if (Is(name, "bone1"))
                    o.bone1 = VolumeOfBone(asset, bounded.c_str(), o.bone1);
                else if (Is(name, "bone2"))
                    o.bone2 = VolumeOfBone(asset, bounded.c_str(), o.bone2);
                else if (Is(name, "distance"))
                    o.distance = std::strtof(bounded.c_str(), nullptr);
            }
            if (o.bone1 >= 0 && o.bone2 >= 0)
                asset.deformationOverrides.push_back(o);
        } else if (Is(element, "MacroBehaviors")) {
            for (int i = 0; attributes[i] && attributes[i + 1]; i += 2) {
                if (!Is(attributes[i], "name"))
                    continue;
                // 251 bytes plus the four of ".xml" keep the name within 255. "Run" becomes
                // "Run.xml", while "Run.XML" stays as it is; the length test keeps the pointer to
                // the last four characters inside the string.
                std::string file(attributes[i + 1], strnlen(attributes[i + 1], 251));
                if (file.size() < 4 || strcasecmp(file.c_str() + file.size() - 4, ".xml") != 0)
                    file += ".xml";
                // The result is not looked at, so a macro file that fails does not stop the rest
                // of the definition from being read.
                BehaviorData::LoadMacroBehaviors(asset, file.c_str(), false);
            }
        }
    }
    static void XMLCALL End(void*, const XML_Char*) {}
};

// --- macro-behaviour files --------------------------------------------------------------

struct OverridePrefix {
    const char* prefix;
    int32_t kind;
};
// No prefix is the beginning of another, so the order of the entries does not affect matching:
// "DynamicInt_3" is compared from its first letter and cannot be taken for "Int_".
constexpr OverridePrefix kPrefixes[] = {
    {"Float_", 1},        {"Int_", 2},          {"Bool_", 3},          {"Char_", 4},          {"VectorX_", 5},
    {"VectorY_", 6},      {"VectorZ_", 7},      {"BodyPart_", 8},      {"PhysicsEntity_", 9}, {"DynamicBool_", 10},
    {"DynamicInt_", 11},  {"DynamicFloat_", 12}, {"DynamicVector_", 13},
};

// The kind and entry of an override; none for an unknown prefix, missing
// digits or an entry outside its bank.
void ReadOverride(Value& value, const char* text)
{
    for (const OverridePrefix& p : kPrefixes) {
        const size_t n = std::strlen(p.prefix);
        if (strncasecmp(text, p.prefix, n) != 0)
            continue;
        const char* digits = text + n;
        // strtol would also accept blanks or a sign, so the first character must be a digit:
        // "Int_-1" is refused here.
        if (*digits < '0' || *digits > '9')
            return;
        char* end = nullptr;
        const long index = std::strtol(digits, &end, 10);
        // Kind 4, the "Char_" prefix, is limited by the number of names and the others by the bank
        // size. A number too large for long comes back as LONG_MAX and fails this check too.
        const long banks = p.kind == 4 ? BehaviorData::ParameterOverrideData::kNameCount
                                       : BehaviorData::ParameterOverrideData::kBankSize;
        if (index < 0 || index >= banks)
            return;
        // Both fields are written only after all checks have passed, so a refused override leaves
        // the value untouched. "int_12" gives kind 2 and index 12, provided 12 is inside the bank.
        value.overrideKind = p.kind;
        value.overrideIndex = int32_t(index);
        return;
    }
}

// Reads "0.5 to 2" as minimum 0.5 and maximum 2. The word must be in lower case with a space on
// each side, and both numbers must parse, or the range stays as it was. The bounds are not put in
// order.
void ReadRange(Value& value, const char* text)
{
    if (std::strstr(text, " to ") == nullptr)
        return;
    float a = 0.0f, b = 0.0f;
    if (std::sscanf(text, "%f to %f", &a, &b) == 2) {
        value.rangeMin = a;
        value.rangeMax = b;
    }
}

// Holds the one open macro and the one open behaviour inside it. Both belong to the reader until
// their end tags, when the behaviour moves into the macro and the macro into the list.
struct MacroReader {
    std::vector<Macro*>* list;
    Macro* macro = nullptr;
    Info* info = nullptr;

    static void XMLCALL Start(void* user, const XML_Char* element, const XML_Char** attributes)
    {
        auto& r = *static_cast<MacroReader*>(user);
        if (Is(element, "MacroBehavior")) {
            delete r.macro;  // one left open by a damaged file
            r.macro = new Macro;
            // A provisional number, the place in the output list; LoadMacroBehaviors sets it again
            // when it installs the macro in an asset.
            r.macro->index = int32_t(r.list->size());
            for (int i = 0; attributes[i] && attributes[i + 1]; i += 2) {
                const char* name = attributes[i];
                const char* value = attributes[i + 1];
                if (Is(name, "name")) {
                    r.macro->name.assign(value, strnlen(value, 255));
                    r.macro->nameCrc = NameCrc(r.macro->name.c_str());
                } else if (Is(name, "initialBufferedVelocityMultiplier")) {
                    r.macro->initialBufferedVelocityMultiplier = std::strtof(value, nullptr);
                } else if (Is(name, "continuousBufferedData")) {
                    r.macro->continuousBufferedData = IsTrue(value);
                } else if (Is(name, "drivesPosition")) {
                    r.macro->drivesPosition = IsTrue(value);
                } else if (Is(name, "drivesRotation")) {
                    r.macro->drivesRotation = IsTrue(value);
                }
            }
        } else if (Is(element, "VurizizeBehavior")) {
            delete r.info;
            r.info = nullptr;
            if (r.macro == nullptr)
                return;  // outside a macro behaviour: ignored
            r.info = new Info;
            for (int i = 0; attributes[i] && attributes[i + 1]; i += 2) {
                if (Is(attributes[i], "Name"))
                    r.info->name.assign(attributes[i + 1], strnlen(attributes[i + 1], 255));
                else if (Is(attributes[i], "StartStop"))
                    r.info->startStop = IsTrue(attributes[i + 1]);
            }
        } else if (Is(element, "Parameter")) {
            if (r.info == nullptr)
                return;  // outside a kit behaviour: ignored
            Value value;
            for (int i = 0; attributes[i] && attributes[i + 1]; i += 2) {
                const char* name = attributes[i];
                const std::string text(attributes[i + 1], strnlen(attributes[i + 1], 1023));
                if (Is(name, "name")) {
                    value.name = text.substr(0, 255);
                } else if (Is(name, "type")) {
                    // Expat delivers attributes in the order written, so the type has to stand
                    // before the value in the file. An unknown type word leaves the default type
                    // in place.
                    if (Is(text.c_str(), "int"))
                        value.type = Value::kInt;
                    else if (Is(text.c_str(), "float"))
                        value.type = Value::kFloat;
                    else if (Is(text.c_str(), "bool"))
                        value.type = Value::kBool;
                    else if (Is(text.c_str(), "char"))
                        value.type = Value::kChar;
                } else if (Is(name, "value")) {
                    switch (value.type) {
                    case Value::kInt:
                        // strtol stops at the first character that is not part of the number, so
                        // "3 to 8" stores 3 here and ReadRange then adds the bounds 3 and 8.
                        value.intValue = int32_t(std::strtol(text.c_str(), nullptr, 10));
                        ReadRange(value, text.c_str());
                        break;
                    case Value::kFloat:
                        value.floatValue = std::strtof(text.c_str(), nullptr);
                        ReadRange(value, text.c_str());
                        break;
                    case Value::kBool:
                        // The whole text is compared, so a text holding a range is not "true" and
                        // stores false; the range 0 to 1 is set next to it whatever the two words
                        // are.
                        value.boolValue = IsTrue(text.c_str());
                        if (text.find(" to ") != std::string::npos) {
                            value.rangeMin = 0.0f;
                            value.rangeMax = 1.0f;
                        }
                        break;
                    case Value::kChar:
                        value.text = text.substr(0, 255);
                        break;
                    default:
                        break;  // a value before its type is not read
                    }
                } else if (Is(name, "override")) {
                    ReadOverride(value, text.c_str());
                }
            }
            r.info->values.push_back(std::move(value));
        }
    }
    static void XMLCALL End(void* user, const XML_Char* element)
    {
        auto& r = *static_cast<MacroReader*>(user);
        if (Is(element, "VurizizeBehavior") && r.info) {
            if (r.macro)
                r.macro->behaviors.push_back(std::move(*r.info));
            delete r.info;
            r.info = nullptr;
        } else if (Is(element, "MacroBehavior") && r.macro) {
            // From here on the list's holder owns the macro. Clearing the reader's pointer keeps
            // the clean-up after the parse from deleting it as well.
            r.list->push_back(r.macro);
            r.macro = nullptr;
        }
    }
};

} // namespace

// Appends the finished macros to out, and the caller must take ownership of them even when the
// result is false, since macros completed before a parse error are already there.
bool BehaviorSklMgr::ParseMacroBehaviorFile(const char* fileName, std::vector<MacroBehavior*>& out, bool reload)
{
    MacroReader reader;
    reader.list = &out;
    const bool parsed = BehaviorKit::ReadBehaviorXml(fileName, ASSET_TYPE_XML, &reader, &MacroReader::Start, &MacroReader::End, reload);
    // A damaged file may leave its last elements open: what was whole is kept.
    delete reader.info;
    delete reader.macro;
    return parsed;
}

// Adds to the assets already listed and does not look for duplicates. A false result does not mean
// an empty list: entries closed before a parse error remain.
bool BehaviorData::LoadAssets(const char* fileName)
{
    ListReader reader;
    return BehaviorKit::ReadBehaviorXml(fileName, ASSET_TYPE_XML, &reader, &ListReader::Start, &ListReader::End, false);
}

bool BehaviorData::LoadAssetDefinition(AssetInfo& asset, const char* fileName)
{
    // An empty name is what an asset list entry without a definition passes in; the asset then
    // keeps its default values.
    if (fileName == nullptr || fileName[0] == '\0')
        return false;
    // A fresh reader for each definition starts the volume count at 0.
    DefinitionReader reader{&asset};
    return BehaviorKit::ReadBehaviorXml(fileName, ASSET_TYPE_XML, &reader, &DefinitionReader::Start, &DefinitionReader::End, false);
}

bool BehaviorData::LoadMacroBehaviors(AssetInfo& asset, const char* fileName, bool reload)
{
    std::vector<BehaviorSklMgr::MacroBehavior*> parsed;
    const bool ok = BehaviorSklMgr::ParseMacroBehaviorFile(fileName, parsed, reload);
    // The name is remembered even if the parse failed, so a later reload tries the file again. The
    // comparison ignores case, so "Run.xml" and "run.XML" are kept once.
    if (fileName && std::none_of(asset.macroBehaviorFiles.begin(), asset.macroBehaviorFiles.end(),
                                 [&](const std::string& f) { return Is(f.c_str(), fileName); }))
        asset.macroBehaviorFiles.emplace_back(fileName);
    for (BehaviorSklMgr::MacroBehavior* macro : parsed) {
        asset.macroBehaviors.erase(macro->nameCrc);
        macro->index = int32_t(asset.macroBehaviors.size());
        for (const BehaviorSklMgr::BehaviorInfo& info : macro->behaviors) {
            // Indices go by behaviour name across the whole asset: two macros using the same
            // behaviour share one. Entries are not removed on a reload, so a name keeps the number
            // it first got.
            const uint32_t crc = NameCrc(info.name.c_str());
            if (asset.behaviorIndices.count(crc))
                continue;
            // An index shares a handle's byte with nothing above 255: later names get none.
            if (asset.behaviorIndices.size() >= 255) {
                std::fprintf(stderr, "%s: behaviour '%s' of %s gets no index: an asset holds at most 255\n",
                             asset.name.c_str(), info.name.c_str(), fileName ? fileName : "");
                continue;
            }
            // Numbering starts at 1, so no behaviour gets 0. The first name gets 1, and with 254
            // names present the next gets 255, the largest value a uint8_t holds.
            asset.behaviorIndices.emplace(crc, uint8_t(asset.behaviorIndices.size() + 1));
        }
        // The map entry takes over the raw pointer, which ends this function's duty to free it. If
        // a file holds two macros of one name, the later one stays.
        asset.macroBehaviors[macro->nameCrc].reset(macro);
    }
    return ok;
}

// A zero CRC means every asset, and the file name is then not used. With an asset and no file
// name, all its remembered files are reloaded and true means the asset was found, not that each
// file parsed. The run over every asset stops at the first file that fails.
bool BehaviorData::ReloadMacroBehaviors(uint32_t assetNameCrc, const char* fileName)
{
    if (assetNameCrc != 0) {
        AssetInfo* asset = FindAssetByNameCrc(assetNameCrc);
        if (asset == nullptr)
            return false;
        if (fileName)
            return LoadMacroBehaviors(*asset, fileName, true);
        // A copy, because LoadMacroBehaviors may append to the asset's own list, which would
        // invalidate the loop and the name passed in.
        const std::vector<std::string> files = asset->macroBehaviorFiles;
        for (const std::string& file : files)
            LoadMacroBehaviors(*asset, file.c_str(), true);
        return true;
    }
    for (AssetInfo* asset : Registry()) {
        const std::vector<std::string> files = asset->macroBehaviorFiles;
        for (const std::string& file : files)
            if (!LoadMacroBehaviors(*asset, file.c_str(), true))
                return false;
    }
    return true;
}

const std::vector<BehaviorData::AssetInfo*>& BehaviorData::GetAssets() { return Registry(); }

// Searches in list order, so the first of several assets sharing an ID is returned, and null if
// none matches.
BehaviorData::AssetInfo* BehaviorData::FindAssetByID(int32_t vurizizeAssetID)
{
    for (AssetInfo* asset : Registry())
        if (asset->vurizizeAssetID == vurizizeAssetID)
            return asset;
    return nullptr;
}

BehaviorData::AssetInfo* BehaviorData::FindAssetByNameCrc(uint32_t nameCrc)
{
    for (AssetInfo* asset : Registry())
        if (asset->nameCrc == nameCrc)
            return asset;
    return nullptr;
}

// The pointer refers to the shared string, so copy the text if it must outlast the next failed
// parse or DestroyAssets. A successful load does not clear it, so use the load's return value to
// tell whether it failed.
const char* BehaviorData::GetLastLoadError() { return LastError().c_str(); }

void BehaviorData::DestroyAssets()
{
    for (AssetInfo* asset : Registry()) {
        // The pool is torn down through the asset, so this has to come before the delete.
        asset->DestroyBodyPool();
        delete asset;
    }
    // Drops the pointers just freed, so that lookups find nothing and a later LoadAssets starts
    // from an empty list.
    Registry().clear();
    LastError().clear();
}
