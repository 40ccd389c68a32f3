#pragma once
// Reading written chore-set files in tests: two clips of one and two
// seconds, the parameter kind "SpeedAngle", the IK modifier creator and an
// event factory for "Footstep" events, all undone at the end.

#include "animation/core/BlockEvent.h"
#include "animation/core/BlockModifier.h"
#include "animation/core/ChoreSetGroupParser.h"
#include "animation/core/ChoreSetParser.h"
#include "animation/core/ParamRegistry.h"
#include "animation/core/Params.h"
#include "animation/core/tests/ChoreSetTestSupport.h"
#include "tests/support/ChoreSetWriter.h"

#include <cstring>
#include <string>

namespace ChoreSetTest {

namespace W = ChoreSetWrite;

class FootstepFactory : public BlockEventFactory {
public:
    BlockEvent* Create(const char** attributes, const char*, int) override
    {
        const char* type = ChoreSetParser::FindAttribute(attributes, "Type");
        return type && std::strcmp(type, "Footstep") == 0 ? new BlockEvent("DT_RANIM_BLOCK_EVENT") : nullptr;
    }
};

class ChoreSetReaderFixture : public ChoreSetFixture {
protected:
    void SetUp() override
    {
        ChoreSetFixture::SetUp();
        AddClip("clip_1s", 1.0, false);
        AddClip("clip_2s", 2.0, false);
        RegisterParams(GetParamRegistry(), "SpeedAngleParams", "Speed, Angle", &mPrototype);
        RegisterCreator(NameCrc("IK"), new BlockModifierCreatorIK);
        BlockEventFactoryRegistry::Instance().Register(new FootstepFactory, 0);
    }
    void TearDown() override
    {
        BlockEventFactoryRegistry::Instance().Clear();
        GetCreators().clear();
        ChoreSetFixture::TearDown();
    }

    // The parsed file, freed by the fixture unless published; null when the
    // reader refused the document.
    Def::Definition* Read(std::string const& text)
    {
        ChoreSetParser parser;
        Def::Definition* record = parser.ParseBytesToDef(text.data(), text.size(), "test.choreset.xml");
        if (record)
            mUnpublished.push_back(record);
        return record;
    }
    Def::Definition* Read(W::Element const& root) { return Read(W::Write(root)); }
    // A file of one chore "C" holding the elements.
    Def::Definition* ReadChore(std::vector<W::Element> elements) { return Read(W::ChoreSet({W::Chore("C", std::move(elements))})); }

    static DefRAnimChoreFile* File(Def::Definition* record) { return static_cast<DefRAnimChoreFile*>(record->mData); }
    static int ChoreCount(Def::Definition* record) { return int(File(record)->mChoresCount); }
    static Chore* FileChore(Def::Definition* record, const char* name)
    {
        DefRAnimChoreFile* f = File(record);
        for (uint32_t i = 0; i < f->mChoresCount; ++i) {
            auto* chore = static_cast<Chore*>(Def::DefBlockObject(f->mChores[i].mBlock));
            if (chore->GetNameCrc() == NameCrc(name))
                return chore;
        }
        return nullptr;
    }
    static Block* FileBlock(Def::Definition* record, const char* chore, const char* block)
    {
        Chore* c = FileChore(record, chore);
        return c ? c->FindBlock(NameCrc(block)) : nullptr;
    }
    static BlockConnection* FileConnection(Def::Definition* record, int index)
    {
        DefRAnimChoreFile* f = File(record);
        return index < int(f->mBlockConnectionsCount)
                   ? static_cast<BlockConnection*>(Def::DefBlockObject(f->mBlockConnections[index].mBlock))
                   : nullptr;
    }

    static inline SpeedAngleParams mPrototype;   // the process registry keeps the first one it is given
};

} // namespace ChoreSetTest
