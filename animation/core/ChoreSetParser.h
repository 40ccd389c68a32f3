#pragma once
// The chore-set reader: turns one chore-set file (XML) into the definition
// of a parsed file, whose chores and connections a chore set later copies.
// Element by element, a start handler recognises the element, reads its
// attributes and pushes the pair of handlers for its children and its end;
// unknown elements are skipped with everything inside them. Element and
// attribute names compare without case; only a document the XML parser
// rejects fails, everything else that cannot be used is dropped silently.

#include "animation/core/ChoreSetBuilders.h"

#include "JovTech/Core/LibJOV/defs/DefTypes.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <expat.h>

#include <cstddef>
#include <string>
#include <vector>

struct AssetCatalogItem;

namespace Morvek::Animation {

class Block;
class BlockConnection;
class BlockGroup;
class BlockModifier;
class BlockSelecter;
class Chore;

class ChoreSetParser {
public:
    using StartHandler = void (ChoreSetParser::*)(const char* name, const char** attributes);
    using EndHandler = void (ChoreSetParser::*)(const char* name);

    virtual ~ChoreSetParser();   // destroys whatever a cut document left half built

    // The item's new data: a definition record of the parsed file, or null
    // when the item has no bytes or the document is not well formed. The
    // item's raw bytes are released either way.
    Def::Definition* ParseAssetToDef(AssetCatalogItem* item);
    // The same for bytes at hand; the file name is only recorded.
    Def::Definition* ParseBytesToDef(const void* bytes, size_t size, const char* fileName);
    // Reads the document; true when the XML parser accepted all of it.
    bool Parse(const char* buffer, size_t length);

    std::vector<Chore*> const& ParsedChores() const { return mChores; }
    std::vector<BlockConnection*> const& ParsedConnections() const { return mConnections; }

    // Attribute readers, shared with the creators that receive an element's
    // attributes (name/value pairs ending at a null name or value).
    static const char* FindAttribute(const char* const* attributes, const char* name);   // without case; null when absent
    static float ParseFloat(const char* text);   // the leading number, 0 for none
    // Up to n numbers separated by white space; stops at the first text
    // that is not a number. Returns the rest of the text.
    static const char* ParseFloats(const char* text, int n, float* out, int* read = nullptr);
    static void ParseVec3(const char* text, float* xyz);   // missing components are 0
    static std::vector<float> ParseFloatList(const char* text);   // ends at the first text that is not a number
    static std::vector<int> ParseIntList(const char* text);       // decimal, 0x hexadecimal or leading-0 octal
    static std::vector<uint32_t> ParseNameList(const char* text);  // comma-separated names, as CRCs
    static float ParseFrame(const char* text);   // frames at 30 per second, as seconds
    static uint32_t AnimationCrc(const char* name);   // the animation's asset CRC (the failure asset's for none)

protected:
    // Hooks a game's reader overrides.
    virtual Block* CreateBlock();                                   // a core block
    virtual void StartBlockElement(const char** attributes);        // the block's attributes
    virtual void StartFadeEventElement(const char** attributes);    // the event's type, then its timing
    virtual void StartEventElement(const char** attributes);        // the event's timing attributes
    virtual void EndBlockGroupElement();                            // finishes the current block

    // Handlers: start handlers of each context and end handlers of each element.
    void SkipHandler(const char* name, const char** attributes);
    void RootHandler(const char* name, const char** attributes);
    void ChoreSetContext(const char* name, const char** attributes);
    void ChoreContext(const char* name, const char** attributes);
    void ConnectionContext(const char* name, const char** attributes);
    void BlockContext(const char* name, const char** attributes);
    void GroupContext(const char* name, const char** attributes);
    void SelecterContext(const char* name, const char** attributes);
    void EventContext(const char* name, const char** attributes);
    void ConstraintContext(const char* name, const char** attributes);
    void ConstraintEventContext(const char* name, const char** attributes);

    void EndChore(const char* name);
    void EndConnection(const char* name);
    void EndBlock(const char* name);
    void EndGroup(const char* name);
    void EndAutoTransition(const char* name);
    void EndSelecter(const char* name);
    void EndBlockEvent(const char* name);
    void EndConstraint(const char* name);
    void EndConstraintEvent(const char* name);

    // Attribute readers of the elements.
    void ReadChoreAttributes(const char** attributes);
    void ReadGroupAttributes(const char** attributes);
    void ReadGroupElementAttributes(const char** attributes);
    void ReadAnimDataAttributes(const char** attributes);
    void ReadEventAnimAttributes(const char** attributes);
    void ReadConstraintAttributes(const char** attributes);
    void ReadParamMapAttributes(const char** attributes);
    void ReadParamComputerAttributes(const char** attributes);
    void ReadParamSetterAttributes(const char** attributes);
    void ReadModifierAttributes(const char** attributes);
    void ReadAutoLayerAttributes(const char** attributes);
    void ReadAutoTransitionAttributes(const char** attributes);
    void ReadConnectionAttributes(const char** attributes);
    void ReadInitializerAttributes(const char** attributes);
    void ReadSelecterAttributes(const char** attributes);
    void ReadGridDimensionAttributes(const char** attributes);
    void ReadGridCellAttributes(const char** attributes);
    void ReadRandomBlockAttributes(const char** attributes);

    void Push(StartHandler start, EndHandler end);
    void ClearBlockState();   // destroys what the block gathered and not yet handed on
    void DiscardPending();    // destroys everything half built
    int LineNumber() const;

    std::vector<StartHandler> mStartHandlers;
    std::vector<EndHandler> mEndHandlers;

    Chore* mChore = nullptr;
    Block* mBlock = nullptr;
    BlockGroup* mGroup = nullptr;

    BlockSelecterBuilder mSelecterBuilder;
    AutoTransitionBuilder mAutoTransitionBuilder;
    BlockConnectionBuilder mConnectionBuilder;
    ParamComputerBuilder mParamComputerBuilder;
    TimewarpBuilder mTimewarpBuilder;

    std::vector<DefRAnimAnimInfo> mAnimInfos;
    std::vector<BlockSelecter*> mBlockSelecters;   // of the current block
    std::vector<BlockModifier*> mModifiers;
    std::vector<EventInfo> mEventInfos;             // their events are owned here
    std::vector<ConstraintBuilder> mConstraintBuilders;
    std::vector<BlockSelecter*> mChoreSelecters;    // of the current chore

    EventInfo mEventInfo;
    ConstraintBuilder mConstraintBuilder;

    std::vector<Chore*> mChores;
    std::vector<BlockConnection*> mConnections;

    XML_Parser mParser = nullptr;
    std::string mFileName;

private:
    static void XMLCALL OnStartElement(void* user, const XML_Char* name, const XML_Char** attributes);
    static void XMLCALL OnEndElement(void* user, const XML_Char* name);
};

} // namespace Morvek::Animation
