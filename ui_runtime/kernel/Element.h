// The part common to every element: its kind, hub, presentation, tree links
// and attribute map, with reads that inherit from the parent and writes
// that report to the hub's attribute triggers. Tree links are handles, so a
// deleted element's link resolves to null, never to freed memory.
#pragma once

#include "ui_runtime/kernel/AttributeMap.h"

namespace Kivra {

class CElementHub;

class CElement {
public:
    CElement(const STypeInfo2* kind, ElementRef placeholder, int32_t presentationId, CElementHub* hub, CAttributeMap* map);
    virtual ~CElement();
    CElement(const CElement&) = delete;
    CElement& operator=(const CElement&) = delete;

    const STypeInfo2* GetKind() const { return mKind; }
    ElementRef GetElementID() const { return mOwnRef; }   // the handle's value itself
    int32_t GetPresentationId() const { return mPresentationId; }
    CElementHub* GetHub() const { return mHub; }
    CAttributeMap& GetAttributeMap() const { return *mMap; }
    bool IsA(uint64_t kindBit) const { return (mKind->isaMask & kindBit) != 0; }

    // Pointer reads: this element's value, else (unless localOnly) the nearest ancestor's, else the default.
    template <class T> const T* GetAttribute(AttributeId id, const T* defaultValue, bool localOnly) const;
    // Copy reads: supplier receives the element that held the value.
    template <class T> bool ReadAttribute(AttributeId id, T& value, bool localOnly, ElementRef* supplier = nullptr) const;
    // Array reads. Here the flag asks for the parents to be searched too.
    template <class T> const T* GetArrayAttribute(AttributeId id, const T* defaultValue, bool searchParents) const;
    template <class T>
    bool ReadArrayAttribute(AttributeId id, const T*& first, uint32_t& count, bool localOnly,
                            ElementRef* supplier = nullptr) const;
    // Writes: a name of a slot of this kind stores into the slot; the hub's
    // triggers hear the slot index (or the name id of a dynamic attribute).
    template <class T> void SetAttribute(AttributeId id, const T& value);
    void SetStringAttribute(AttributeId id, const char* text);
    template <class T> T* SetArrayAttribute(AttributeId id, const T* source, uint32_t count);

#define KIVRA_ELEMENT_ACCESSORS(Word, T)                                                               \
    const T* Get##Word##Attribute(AttributeId id, const T* defaultValue, bool localOnly = false) const \
    {                                                                                                  \
        return GetAttribute<T>(id, defaultValue, localOnly);                                           \
    }                                                                                                  \
    bool Read##Word##Attribute(AttributeId id, T& value, bool localOnly = false, ElementRef* supplier = nullptr) const \
    {                                                                                                  \
        return ReadAttribute<T>(id, value, localOnly, supplier);                                       \
    }
    KIVRA_ELEMENT_ACCESSORS(Bool, bool)
    KIVRA_ELEMENT_ACCESSORS(Int8, int8_t)
    KIVRA_ELEMENT_ACCESSORS(Int16, int16_t)
    KIVRA_ELEMENT_ACCESSORS(Int32, int32_t)
    KIVRA_ELEMENT_ACCESSORS(UInt8, uint8_t)
    KIVRA_ELEMENT_ACCESSORS(UInt16, uint16_t)
    KIVRA_ELEMENT_ACCESSORS(UInt32, uint32_t)
    KIVRA_ELEMENT_ACCESSORS(Float, float)
    KIVRA_ELEMENT_ACCESSORS(ElementRef, ElementRef)
    KIVRA_ELEMENT_ACCESSORS(Vector, SVector3Value)
    KIVRA_ELEMENT_ACCESSORS(Color, SColorValue)
    KIVRA_ELEMENT_ACCESSORS(String, AK_STRING)
#undef KIVRA_ELEMENT_ACCESSORS
    const SMatrixValue* GetMatrixAttribute(AttributeId id, const SMatrixValue* defaultValue, bool localOnly = false) const
    {
        return GetAttribute<SMatrixValue>(id, defaultValue, localOnly);
    }
#define KIVRA_ELEMENT_SETTER(Word, T) \
    void Set##Word##Attribute(AttributeId id, const T& value) { SetAttribute<T>(id, value); }
    KIVRA_ELEMENT_SETTER(Bool, bool)
    KIVRA_ELEMENT_SETTER(UInt8, uint8_t)
    KIVRA_ELEMENT_SETTER(Int32, int32_t)
    KIVRA_ELEMENT_SETTER(UInt32, uint32_t)
    KIVRA_ELEMENT_SETTER(Float, float)
    KIVRA_ELEMENT_SETTER(ElementRef, ElementRef)
    KIVRA_ELEMENT_SETTER(Vector, SVector3Value)
    KIVRA_ELEMENT_SETTER(Color, SColorValue)
    KIVRA_ELEMENT_SETTER(Matrix, SMatrixValue)
#undef KIVRA_ELEMENT_SETTER
    ElementRef* SetElementRefArrayAttribute(AttributeId id, const ElementRef* source, uint32_t count) { return SetArrayAttribute(id, source, count); }
    uint8_t* SetUInt8ArrayAttribute(AttributeId id, const uint8_t* source, uint32_t count) { return SetArrayAttribute(id, source, count); }
    float* SetFloatArrayAttribute(AttributeId id, const float* source, uint32_t count) { return SetArrayAttribute(id, source, count); }

    bool HasAttribute(AttributeId id, bool localOnly, ElementRef* supplier = nullptr) const;
    EVariant GetAttributeType(AttributeId id, bool localOnly) const;
    void RemoveAttribute(AttributeId id, int32_t scope);   // scope -1: this element only, else its subtree too
    void TouchAttribute(AttributeId id, bool localOnly);   // reports a change without one
    bool CopyAttributeFrom(AttributeId destination, const CElement& source, AttributeId sourceId);
    int32_t GetSlotIndex(AttributeId id) const { return mMap->GetSlotIndex(id); }
    AttributeId ResolveId(AttributeId id) const { return mMap->ResolveId(id); }
    CElement* ResolveElementRef(ElementRef ref) const;
    // Identity for anything but a node; cached as "globaltransform" until marked dirty.
    SMatrixValue GetGlobalTransform();

    // Tree links (handles; the element graph keeps them consistent).
    CElement* GetParent() const;
    CElement* GetFirstChild() const;
    CElement* GetNextSibling() const;
    ElementRef GetParentRef() const { return mParent; }
    ElementRef GetFirstChildRef() const { return mFirstChild; }
    ElementRef GetNextSiblingRef() const { return mNextSibling; }

    // Child-list primitives of the element graph.
    static void AppendChild(CElement& parent, CElement& child);   // the child's parent field is the caller's
    static bool InsertChildBefore(CElement& parent, CElement& child, ElementRef sibling);
    static void RemoveChild(CElement& parent, CElement& child);   // clears the child's parent and next sibling
    static void SetParentField(CElement& element, ElementRef parent) { element.mParent = parent; }

    class ChildIterator {
    public:
        explicit ChildIterator(const CElement& parent) : mCurrent(parent.GetFirstChild()) {}
        CElement* Current() const { return mCurrent; }
        void Next() { mCurrent = mCurrent ? mCurrent->GetNextSibling() : nullptr; }

    private:
        CElement* mCurrent;
    };

private:
    friend class CElementHub;
    void FireTriggers(AttributeId slot);
    static void RemoveFromChildren(CElement& element, AttributeId id, int32_t scope);

    const STypeInfo2* mKind;
    ElementRef mOwnRef;
    int32_t mPresentationId;
    CElementHub* mHub;
    CAttributeMap* mMap;
    ElementRef mParent = kNoElement;
    ElementRef mFirstChild = kNoElement;
    ElementRef mNextSibling = kNoElement;
};

// An axis-aligned box; empty while minimum x > maximum x.
struct CBBox {
    SVector3Value minimum{1, 1, 1, 0};
    SVector3Value maximum{-1, -1, -1, 0};

    void Reset();
    bool IsEmpty() const { return minimum.x > maximum.x; }
    void Extend(const SVector3Value& point);
    void Transform(const SMatrixValue& matrix);   // the eight corners, without testing for emptiness
};

// ---- inherited reads and reported writes -------------------------------------

template <class T>
const T* CElement::GetAttribute(AttributeId id, const T* defaultValue, bool localOnly) const
{
    for (const CElement* element = this; element; element = localOnly ? nullptr : element->GetParent()) {
        bool found = false;
        const T* value = element->mMap->GetPtr<T>(id, nullptr, &found);
        if (found)
            return value;
    }
    return defaultValue;
}

template <class T>
bool CElement::ReadAttribute(AttributeId id, T& value, bool localOnly, ElementRef* supplier) const
{
    for (const CElement* element = this; element; element = localOnly ? nullptr : element->GetParent()) {
        if (element->mMap->Get<T>(id, value)) {
            if (supplier)
                *supplier = element->mOwnRef;
            return true;
        }
    }
    return false;
}

template <class T>
const T* CElement::GetArrayAttribute(AttributeId id, const T* defaultValue, bool searchParents) const
{
    for (const CElement* element = this; element; element = searchParents ? element->GetParent() : nullptr) {
        bool found = false;
        const T* first = element->mMap->GetArrayPtr<T>(id, nullptr, &found);
        if (found)
            return first;
    }
    return defaultValue;
}

template <class T>
bool CElement::ReadArrayAttribute(AttributeId id, const T*& first, uint32_t& count, bool localOnly,
                                  ElementRef* supplier) const
{
    for (const CElement* element = this; element; element = localOnly ? nullptr : element->GetParent()) {
        if (element->mMap->GetArray<T>(id, first, &count)) {
            if (supplier)
                *supplier = element->mOwnRef;
            return true;
        }
    }
    return false;
}

template <class T>
void CElement::SetAttribute(AttributeId id, const T& value)
{
    const AttributeId resolved = mMap->ResolveId(id);
    mMap->Set(resolved, value, true);
    FireTriggers(resolved);
}

template <class T>
T* CElement::SetArrayAttribute(AttributeId id, const T* source, uint32_t count)
{
    const AttributeId resolved = mMap->ResolveId(id);
    T* stored = mMap->SetArray<T>(resolved, source, count, true);
    FireTriggers(resolved);
    return stored;
}

} // namespace Kivra
