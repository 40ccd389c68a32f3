// The DirectSound and MSXML objects that the COM class table can hand out.
// The game never creates them; for now they are reference-counted shells
// that answer IUnknown and their own interface.
#pragma once

#include "platform/win32/ComBase.h"

extern const IID IID_IDirectSound;
extern const IID IID_ISAXXMLReader;
extern const IID IID_IXMLDOMDocument2;
extern const IID IID_IXMLDOMSchemaCollection;

struct IDirectSound : IUnknown {};
struct ISAXXMLReader : IUnknown {};
struct IXMLDOMDocument2 : IUnknown {};
struct IXMLDOMSchemaCollection : IUnknown {};

class IDirectSound_Mac : public IDirectSound, public IUnknown_Mac {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID interfaceId, void** object) override;
    QEL_IUNKNOWN_MAC_FORWARD
};

class ISAXXMLReader_Mac : public IUnknown_Mac, public ISAXXMLReader {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID interfaceId, void** object) override;
    QEL_IUNKNOWN_MAC_FORWARD
};

class IXMLDOMDocument2_Mac : public IUnknown_Mac, public IXMLDOMDocument2 {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID interfaceId, void** object) override;
    QEL_IUNKNOWN_MAC_FORWARD
};

class IXMLDOMSchemaCollection_Mac : public IUnknown_Mac, public IXMLDOMSchemaCollection {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID interfaceId, void** object) override;
    QEL_IUNKNOWN_MAC_FORWARD
};

// Always makes a new object with one reference (the device id is ignored).
HRESULT DirectSoundCreate(const GUID* device, IDirectSound** object, LPUNKNOWN outer);
