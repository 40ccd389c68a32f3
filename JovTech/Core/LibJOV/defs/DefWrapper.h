#pragma once
// Typed access: a runtime class T built from a definition block of layout D
// derives from DefinitionWrapper<D, T>, which ties the object to its block.
// Word 0 of such a block points back at its object; types registered with
// parent callbacks keep the containing block in word 1. Both words are
// pointer-width: D begins with a pointer member for the object, followed by
// one for the parent in the parent-aware types. The callback
// templates below create, delete, fold and unfold the objects when the
// definition system creates, frees, moves or folds their blocks.
//
// Ownership: an object owns its block (and the block its contents) until
// the block is added to another definition's array; removing it from the
// array gives it back. Objects made by unfolding an image never own their
// blocks: the image does. A Create callback constructs T from DefAdopt, so T
// declares a constructor taking DefAdopt and passes it on.

#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefCallbacks.h"
#include "JovTech/Core/LibJOV/defs/DefFold.h"
#include "JovTech/Core/LibJOV/defs/DefHandles.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"

#include <cstring>

namespace Def {

// The block an object made by a Create callback takes over.
struct DefAdopt {
    DefTypeHandle type;
    void* block;
};

class DefinitionWrapperBase {
public:
    virtual ~DefinitionWrapperBase() = default;

    DefTypeHandle mDefType = 0;   // type of the wrapped block
    void* mDefBlock = nullptr;    // the wrapped block; word 0 points back at this object
    bool mOwnsBlock = false;      // the block is released with this object
    bool mOwnsMemory = false;     // the block's strings, arrays and nested blocks belong to it
};

inline DefinitionWrapperBase*& DefBlockObject(void* block) { return *static_cast<DefinitionWrapperBase**>(block); }
inline void*& DefBlockParent(void* block) { return static_cast<void**>(block)[1]; }

template <class D, class T>
class DefinitionWrapper : public DefinitionWrapperBase {
public:
    explicit DefinitionWrapper(const char* typeName);   // a new block with its defaults, owned
    explicit DefinitionWrapper(const DefAdopt& adopt);   // an existing block, owned (Create callbacks)
    ~DefinitionWrapper() override;
    DefinitionWrapper(const DefinitionWrapper&) = delete;
    DefinitionWrapper& operator=(const DefinitionWrapper&) = delete;

    D* Block() const { return static_cast<D*>(mDefBlock); }
    // Makes a one-element field refer to the other object's block itself:
    // a single element is removed first; the field's owner then owns it.
    template <class U>
    void SetSinglePtr(const char* fieldName, U* object);
};

template <class D, class T>
DefinitionWrapper<D, T>::DefinitionWrapper(const char* typeName)
{
    mDefType = DefTypeFromName(typeName);
    if (!mDefType)
        return;
    mDefBlock = DefinitionNewBlock(mDefType, false);
    mOwnsBlock = true;
    mOwnsMemory = true;
    DefBlockObject(mDefBlock) = this;
}

template <class D, class T>
DefinitionWrapper<D, T>::DefinitionWrapper(const DefAdopt& adopt)
{
    mDefType = adopt.type;
    mDefBlock = adopt.block;
    mOwnsBlock = true;
    mOwnsMemory = true;
    if (mDefBlock)
        DefBlockObject(mDefBlock) = this;
}

template <class D, class T>
DefinitionWrapper<D, T>::~DefinitionWrapper()
{
    if (!mDefBlock || !mDefType)
        return;
    if (!mOwnsBlock) {
        // The block lives on in its container: it must not point back here.
        if (DefBlockObject(mDefBlock) == this)
            DefBlockObject(mDefBlock) = nullptr;
        return;
    }
    DefBlockObject(mDefBlock) = nullptr;
    void* block = mDefBlock;
    if (!mOwnsMemory)
        DefSetOwnsMemory(false);
    DefinitionFreeBlock(block, mDefType, false);
    mDefBlock = nullptr;
    mDefType = 0;
    if (!mOwnsMemory) {
        DefSetOwnsMemory(true);
        DefFreeUnlessFolded(block);
    }
}

template <class D, class T>
template <class U>
void DefinitionWrapper<D, T>::SetSinglePtr(const char* fieldName, U* object)
{
    FieldHandle field = BlockHandle{mDefType, mDefBlock}.find(fieldName);
    const bool single = ((field.mKind == DT_VARIABLE_ARRAY || field.mKind == DT_BLOCK_ARRAY) && field.mCount == 1) ||
                        (field.mKind == DT_ATTRIB_MAP && field.mData && static_cast<const int32_t*>(field.mData)[0] == 1);
    if (single)
        field.remove(0, true);
    if (object)
        field.addItem(object->mDefType, object->mDefBlock);
}

// --- Per-type callbacks, one set per pair (D, T) ---

template <class D, class T>
struct DefCallbackBinding {
    static inline DefTypeHandle sType = 0;
};

template <class D, class T>
void Create(void* block)
{
    if (!block)
        return;
    T* object = new T(DefAdopt{DefCallbackBinding<D, T>::sType, block});
    DefBlockObject(block) = object;
}

template <class D, class T>
void Delete(void* block)
{
    if (!block)
        return;
    DefinitionWrapperBase* object = DefBlockObject(block);
    if (!object)
        return;
    object->mOwnsBlock = false;  // the caller is freeing the block
    DefBlockObject(block) = nullptr;
    delete object;
}

template <class D, class T>
void Fold(void* block)
{
    Delete<D, T>(block);  // runtime objects do not survive folding
}

// An unfolded block lies in its image, which owns it and everything it
// points to: its object never frees any of it.
inline void DisownUnfoldedBlock(void* block)
{
    if (DefinitionWrapperBase* object = block ? DefBlockObject(block) : nullptr) {
        object->mOwnsBlock = false;
        object->mOwnsMemory = false;
    }
}

template <class D, class T>
void Unfold(void* block)
{
    Create<D, T>(block);
    DisownUnfoldedBlock(block);
}

template <class D, class T>
void AddItem(void* block, void*, const DEF_MAP_FIELD*, int)
{
    if (block && DefBlockObject(block))
        DefBlockObject(block)->mOwnsBlock = false;
}

template <class D, class T>
void RemoveItem(void* block, void*, const DEF_MAP_FIELD*, int)
{
    if (block && DefBlockObject(block))
        DefBlockObject(block)->mOwnsBlock = true;
}

template <class D, class T>
void AddItemParent(void* block, void* container, const DEF_MAP_FIELD* field, int index)
{
    if (block)
        DefBlockParent(block) = container;
    AddItem<D, T>(block, container, field, index);
}

template <class D, class T>
void RemoveItemParent(void* block, void* container, const DEF_MAP_FIELD* field, int index)
{
    if (block)
        DefBlockParent(block) = nullptr;
    RemoveItem<D, T>(block, container, field, index);
}

template <class D, class T>
void FoldParent(void* block)
{
    if (block && !DefFoldPointer(&DefBlockParent(block), false))
        DefBlockParent(block) = nullptr;  // a parent outside the blob is not kept
    Fold<D, T>(block);
}

template <class D, class T>
void UnfoldParent(void* block)
{
    if (block)
        DefUnfoldPointer(&DefBlockParent(block));
    Create<D, T>(block);
    DisownUnfoldedBlock(block);
}

template <class D, class T>
void RegisterDefCallbacks(const char* typeName)
{
    DefTypeHandle& type = DefCallbackBinding<D, T>::sType;
    type = DefTypeFromName(typeName);
    DefSetCreateCallback(type, &Create<D, T>);
    DefSetDeleteCallback(type, &Delete<D, T>);
    DefSetAddItemCallback(type, &AddItem<D, T>);
    DefSetRemoveItemCallback(type, &RemoveItem<D, T>);
    DefSetFoldCallback(type, &Fold<D, T>);
    DefSetUnfoldCallback(type, &Unfold<D, T>);
}

template <class D, class T>
void RegisterDefParentCallbacks(const char* typeName)
{
    DefTypeHandle& type = DefCallbackBinding<D, T>::sType;
    type = DefTypeFromName(typeName);
    DefSetCreateCallback(type, &Create<D, T>);
    DefSetDeleteCallback(type, &Delete<D, T>);
    DefSetAddItemCallback(type, &AddItemParent<D, T>);
    DefSetRemoveItemCallback(type, &RemoveItemParent<D, T>);
    DefSetFoldCallback(type, &FoldParent<D, T>);
    DefSetUnfoldCallback(type, &UnfoldParent<D, T>);
}

// True while the type is registered and its blocks make objects of T, as
// RegisterDefCallbacks or RegisterDefParentCallbacks bound them; clearing the
// schemas unbinds them.
template <class D, class T>
bool DefCallbacksBound(const char* typeName)
{
    const DefTypeHandle type = DefTypeFromName(typeName);
    const DEF_MAP* m = type ? DefGetType(type) : nullptr;
    return m != nullptr && m->mCreate == &Create<D, T>;
}

} // namespace Def
