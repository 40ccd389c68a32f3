// The MSXML DOM objects that the COM class table can hand out. The game never
// creates them; for now they are reference-counted shells that answer
// IUnknown and their own interface. (DirectSound and the SAX reader live in
// platform/extras and install their constructors in the table.)
#pragma once

#include "platform/win32/ComBase.h"

extern const IID IID_IXMLDOMDocument2;
extern const IID IID_IXMLDOMSchemaCollection;

struct IXMLDOMDocument2 : IUnknown {};
struct IXMLDOMSchemaCollection : IUnknown {};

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
