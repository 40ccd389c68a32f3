/*
 * Implements QueryInterface for the two DOM shell classes through one shared template, which hands
 * out the interface sub-object and takes a reference for the caller.
 */
#include "platform/win32/ComExtras.h"

#include <new>

const IID IID_IXMLDOMDocument2 = { 0x2933BF95, 0x7B36, 0x11D2, { 0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60 } };
const IID IID_IXMLDOMSchemaCollection = { 0x373984C8, 0xB845, 0x449B, { 0x91, 0xE7, 0x45, 0xAC, 0x83, 0x03, 0x6A, 0xDE } };

namespace {

// Answers IUnknown and the object's own interface with its published sub-object.
template <typename Interface>
HRESULT Answer(IUnknown_Mac* self, Interface* published, REFIID own, REFIID asked, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    // Each class has two IUnknown bases, so the caller passes both views of the object. Answering
    // IUnknown with the published one gives the same pointer for either id, as COM identity
    // requires.
    if (IsEqualGUID(asked, IID_IUnknown) || IsEqualGUID(asked, own)) {
        self->AddRef();
        *object = published;
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

}  // namespace

HRESULT IXMLDOMDocument2_Mac::QueryInterface(REFIID interfaceId, void** object)
{
    return Answer<IXMLDOMDocument2>(this, this, IID_IXMLDOMDocument2, interfaceId, object);
}

HRESULT IXMLDOMSchemaCollection_Mac::QueryInterface(REFIID interfaceId, void** object)
{
    return Answer<IXMLDOMSchemaCollection>(this, this, IID_IXMLDOMSchemaCollection, interfaceId, object);
}
