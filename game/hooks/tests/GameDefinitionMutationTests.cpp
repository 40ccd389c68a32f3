// Every definition type the program registers at start-up (the engine's,
// the animation's and the game's, the last through the plug-in's own
// registration hook), read from damaged definition files and unfolded from
// damaged blobs. Each type's good file is written from its field list with
// a value in every field the reader knows, so the damage lands in every kind
// of field the game's data can hold.
#include "game/hooks/QuorvaneGame.h"

#include "engine/root/EngineStartup.h"
#include "engine/root/GameSpecificHooks.h"

#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefFold.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"
#include "JovTech/Core/LibJOV/defs/DefXMLRead.h"
#include "JovTech/Core/LibJOV/defs/SymbolMap.h"
#include "JovTech/Core/LibJOV/defs/tests/DefBlobBounds.h"
#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/NameCrc.h"

#include "tests/support/Mutator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace Def;

// A definition file of a type with every field the reader takes given: two
// items in each variable array, each block array's type and its first
// derived type, an attribute map with tags of the first group that has
// plain values. Nesting stops at a depth, so a type that holds itself ends.
class SeedWriter {
public:
    std::string File(DefTypeHandle type)
    {
        std::string out = "<?xml version=\"1.0\"?>\n";
        Block(out, type, DefGetType(type)->mDefinitionName, 0);
        return out;
    }

private:
    static constexpr int kDeepest = 2;
    bool mGroupChosen = false;
    const AttribTagGroup* mGroup = nullptr;

    static void Open(std::string& out, const char* element, DefTypeHandle type)
    {
        out += "<";
        out += element;
        const DEF_MAP* m = type > kDefLastBuiltinKind ? DefGetType(type) : nullptr;
        if (m && m->mXMLVersion > 0)
            out += " ver=\"" + std::to_string(m->mXMLVersion) + "\"";
        out += ">";
    }
    static void Close(std::string& out, const char* element) { out += std::string("</") + element + ">\n"; }

    static const char* FirstName(const SymbolMap* symbols) { return symbols && symbols[0].mName ? symbols[0].mName : nullptr; }

    static std::string Value(DefTypeHandle kind, uint32_t flags, const SymbolMap* symbols)
    {
        switch (kind) {
        case DT_INT:
            if (flags & (DEF_FIELD_ENUM | DEF_FIELD_FLAGS))
                return FirstName(symbols) ? FirstName(symbols) : "1";
            return "-70000";
        case DT_FLOAT: return "2.5";
        case DT_BOOL: return "1";
        case DT_SHORT: return "-300";
        case DT_BYTE: return "17";
        case DT_VEC3:
        case DT_POSITION:
        case DT_RGB: return "1, -2.5, 3e2";
        case DT_RGBA: return "0.25, 0.5, 0.75, 1";
        case DT_STRING: return "a text &amp; its tail";
        case DT_CRC: return "some_name";
        case DT_ASSET: return "Shared/Textures/rock.dds";
        default: return "";
        }
    }

    void Block(std::string& out, DefTypeHandle type, const char* element, int depth)
    {
        Open(out, element, type);
        out += "\n";
        for (const DEF_MAP_FIELD* f = DefGetFieldList(type); !DefFieldIterAtEnd(f); ++f)
            Field(out, f, depth);
        Close(out, element);
    }

    void Item(std::string& out, DefTypeHandle sub, uint32_t flags, const SymbolMap* symbols, int depth)
    {
        const char* name = DefXMLElementName(sub);
        if (DefIsValueKind(sub)) {
            Open(out, name, sub);
            out += Value(sub, flags, symbols);
            Close(out, name);
        } else {
            Block(out, sub, name, depth + 1);
        }
    }

    static bool Writable(const AttribTagGroup* g, const AttribTagSpec* t)
    {
        return t->mTagName && DefIsValueKind(t->mhDefinitionType) && t->mTag != g->mKeyTag;
    }

    // The group whose named tags hold the most kinds of value, found once.
    const AttribTagGroup* RichestGroup()
    {
        if (!mGroupChosen) {
            mGroupChosen = true;
            size_t most = 0;
            ForEachAttribTagGroup([&](AttribTagGroup* g) {
                std::set<DefTypeHandle> kinds;
                for (const AttribTagSpec* t = g->mTagSpecs; t && t->mTag; ++t)
                    if (Writable(g, t))
                        kinds.insert(t->mhDefinitionType);
                if (kinds.size() > most) {
                    most = kinds.size();
                    mGroup = g;
                }
            });
        }
        return mGroup;
    }

    // A tag of each kind the group holds.
    void AttribMapValues(std::string& out)
    {
        const AttribTagGroup* g = RichestGroup();
        if (!g)
            return;
        Open(out, g->mTagGroupId, 0);
        std::set<DefTypeHandle> written;
        for (const AttribTagSpec* t = g->mTagSpecs; t->mTag; ++t) {
            if (!Writable(g, t) || !written.insert(t->mhDefinitionType).second)
                continue;
            Open(out, t->mTagName, 0);
            out += Value(t->mhDefinitionType, t->mFieldFlags, t->mSymbols);
            Close(out, t->mTagName);
        }
        Close(out, g->mTagGroupId);
    }

    void Field(std::string& out, const DEF_MAP_FIELD* f, int depth)
    {
        const DefTypeHandle kind = f->mhDefinitionType;
        const auto* symbols = reinterpret_cast<const SymbolMap*>(f->mItemInfo);
        const DefTypeHandle sub = f->mhSubDefinitionType;
        const bool nests = kind == DT_VARIABLE_ARRAY || kind == DT_FIXED_ARRAY || kind == DT_BLOCK_ARRAY ||
                           kind == DT_ATTRIB_MAP || (DefIsStructure(kind) && !DefIsValueKind(kind));
        if (nests && depth >= kDeepest && kind != DT_FIXED_ARRAY)
            return;  // left at its default
        switch (kind) {
        case DT_TAG_VALUE: return;  // no game type has one
        case DT_VARIABLE_ARRAY:
        case DT_FIXED_ARRAY: {
            const size_t count = kind == DT_FIXED_ARRAY ? size_t(f->mItemInfo) : 2;
            Open(out, f->mFieldName, 0);
            out += "\n";
            for (size_t i = 0; i < count; ++i)
                Item(out, sub, f->mFieldFlags, symbols, depth);
            Close(out, f->mFieldName);
            return;
        }
        case DT_BLOCK_ARRAY: {
            Open(out, f->mFieldName, 0);
            out += "\n";
            const DEF_MAP* m = DefGetType(sub);
            if (m && m->mDefinitionName)
                Block(out, sub, m->mDefinitionName, depth + 1);
            if (m && m->mFirstDerived && m->mFirstDerived->mDefinitionName)
                Block(out, DefHandle(m->mFirstDerived), m->mFirstDerived->mDefinitionName, depth + 1);
            Close(out, f->mFieldName);
            return;
        }
        case DT_ATTRIB_MAP:
            Open(out, f->mFieldName, 0);
            AttribMapValues(out);
            Close(out, f->mFieldName);
            return;
        default: break;
        }
        if (DefIsValueKind(kind)) {
            Open(out, f->mFieldName, 0);
            out += Value(kind, f->mFieldFlags, symbols);
            Close(out, f->mFieldName);
        } else if (DefIsStructure(kind)) {
            Block(out, kind, f->mFieldName, depth + 1);
        }
    }
};

constexpr size_t kFileCopies = 12;   // per type
constexpr size_t kBlobCopies = 100;  // per asset type

// The program's own start-up registration with the game's plug-in in place.
class GameDefinitionTypes : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static GameHooks::QuorvaneGame game;
        Morvek::GameSpecificHooks* const before = Morvek::gpGameHooks;
        Morvek::gpGameHooks = &game;
        MorvekRegisterDefTypes();
        Morvek::gpGameHooks = before;
    }

    static std::vector<DEF_MAP*> Types()
    {
        std::vector<DEF_MAP*> types;
        ForEachRegisteredDefType([&](DEF_MAP* m) { types.push_back(m); });
        return types;
    }
};

// The writer's own file of every type reads without a word, so the damaged
// copies below start from a file the game would take.
TEST_F(GameDefinitionTypes, EveryTypesWrittenFileReadsWithoutAWord)
{
    const std::vector<DEF_MAP*> types = Types();
    ASSERT_NE(FindRegisteredDefType(NameCrc("DT_PLENK_PREFS")), nullptr);  // the game's own are there
    SeedWriter writer;
    for (DEF_MAP* m : types) {
        const std::string text = writer.File(DefHandle(m));
        Definition* record = nullptr;
        DefAssetNames names;
        testing::internal::CaptureStderr();
        const bool ok = DefXMLReadFile(&record, DefHandle(m), "seed.xml", &names, text.data(), text.size(), true);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(ok && record) << m->mTypeName << ": " << said;
        EXPECT_EQ(said, "") << m->mTypeName;
        if (record)
            DefinitionDelete(record);
    }
}

// Damaged files of every type, each in a block of exactly its length: read
// into a block whose texts, arrays and nested blocks copy and free (an asset
// type's also folds), or refused with a line that names the file.
TEST_F(GameDefinitionTypes, DamagedFilesOfEveryTypeAreReadWhollyOrRefusedNamingTheFile)
{
    SeedWriter writer;
    size_t read = 0, refused = 0;
    const std::vector<DEF_MAP*> types = Types();
    for (size_t t = 0; t < types.size(); ++t) {
        DEF_MAP* const m = types[t];
        const DefTypeHandle type = DefHandle(m);
        const bool folds = m->mAssetType != kDefNoAssetType && GetAssetTypeDefinitionType(m->mAssetType) == type;
        Mutate::Mutator(writer.File(type), t).ForEach(kFileCopies, [&](const Mutate::Copy& copy) {
            // A name of its own, since a line said twice in a row is said once.
            const std::string path = std::string(m->mTypeName) + "-" + std::to_string(copy.index()) + ".xml";
            Definition* record = nullptr;
            DefAssetNames names;
            testing::internal::CaptureStderr();
            const bool ok = DefXMLReadFile(&record, type, path.c_str(), &names, reinterpret_cast<const char*>(copy.data()),
                                           copy.size(), true);
            const std::string said = testing::internal::GetCapturedStderr();
            if (!said.empty()) {
                EXPECT_NE(said.find("\"" + path + "\""), std::string::npos) << path << " " << copy.what() << ": " << said;
            }
            if (!ok || !record) {
                ++refused;
                EXPECT_EQ(record, nullptr) << path << " " << copy.what();
                EXPECT_FALSE(said.empty()) << path << " " << copy.what();
                return;
            }
            ++read;
            DefinitionFreeBlock(DefinitionNewDeepCopyBlock(record->mData, type, false), type, false);
            if (folds) {
                std::vector<uint8_t> blob;
                EXPECT_TRUE(DefFoldDefinition(record, m->mAssetType, blob)) << path << " " << copy.what();
            }
            DefinitionDelete(record);
        });
    }
    EXPECT_GT(read, 0u);
    EXPECT_GT(refused, 0u);
}

// Damaged blobs of every asset type, loaded as the catalog loads a definition
// asset: unfolded in place with everything inside the blob, or refused
// untouched with a line that names the file.
TEST_F(GameDefinitionTypes, DamagedBlobsOfEveryAssetTypeUnfoldInsideThemselvesOrAreRefusedUntouched)
{
    SeedWriter writer;
    size_t unfolded = 0, refused = 0;
    const std::vector<DEF_MAP*> types = Types();
    for (size_t t = 0; t < types.size(); ++t) {
        DEF_MAP* const m = types[t];
        const DefTypeHandle type = DefHandle(m);
        if (m->mAssetType == kDefNoAssetType || GetAssetTypeDefinitionType(m->mAssetType) != type)
            continue;
        const std::string text = writer.File(type);
        Definition* source = nullptr;
        DefAssetNames names;
        ASSERT_TRUE(DefXMLReadFile(&source, type, "seed.xml", &names, text.data(), text.size(), true)) << m->mTypeName;
        std::vector<uint8_t> good;
        const bool folded = DefFoldDefinition(source, m->mAssetType, good);
        DefinitionDelete(source);
        ASSERT_TRUE(folded) << m->mTypeName;
        Mutate::Mutator(good, t).ForEach(kBlobCopies, [&](const Mutate::Copy& c) {
            Mutate::Copy copy = Mutate::Exact(std::span(c.data(), c.size()), c.what());
            const std::string path = std::string(m->mTypeName) + "-" + std::to_string(c.index()) + ".blob";
            const bool marked = copy.size() >= sizeof(Definition) && DefinitionIsFolded(reinterpret_cast<Definition*>(copy.data()));
            testing::internal::CaptureStderr();
            Definition* record = DefLoadAsset(path.c_str(), m->mAssetType, copy.data(), copy.size(), true);
            const std::string said = testing::internal::GetCapturedStderr();
            if (!record) {
                ++refused;
                EXPECT_NE(said.find("\"" + path + "\""), std::string::npos) << path << " " << c.what() << ": " << said;
                EXPECT_EQ(std::memcmp(copy.data(), c.data(), c.size()), 0) << path << " " << c.what();
                return;
            }
            if (record != reinterpret_cast<Definition*>(copy.data())) {
                EXPECT_FALSE(marked) << path << " " << c.what();  // read as a text: the blob's marker was damaged
                DefinitionDelete(record);
                return;
            }
            ++unfolded;
            const deftest::BlobBounds bounds(copy.data(), copy.size());
            EXPECT_TRUE(!record->mData || (bounds.Holds(record->mData, DefTypeSize(type)) && bounds.HoldsBlock(record->mData, type)))
                << path << " " << c.what();
            if (record->mData)
                DefinitionFreeBlock(DefinitionNewDeepCopyBlock(record->mData, type, false), type, false);
            DefReleaseBlobDefinition(record);
        });
    }
    EXPECT_GT(unfolded, 0u);
    EXPECT_GT(refused, 0u);
}

} // namespace
