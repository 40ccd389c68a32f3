// The presentation reader: fills an empty presentation from a presentation
// file — its elements with their attributes, the logic events, the element
// hierarchy with its root — resolves the element references and loads the
// buffer elements' data from the companion buffer file. A game reader over
// another stream derives from it and calls the same section readers.
#pragma once

#include "ui_runtime/kernel/Kernel.h"

namespace Kivra {

class IStream;
class CStreamRGF;

class CImportExportBaseStream {
public:
    virtual ~CImportExportBaseStream() = default;
    virtual const char* GetErrorString() const { return mError.c_str(); }
    virtual void SetErrorString(const char* text) { mError = text ? text : ""; }

private:
    AK_STRING mError;
};

class CImportStream : public CImportExportBaseStream {
public:
    virtual bool Import(const char* path, CPresentation* presentation) = 0;
    virtual void SetImportParams(void*) {}
    virtual void ImportInitialize(const char*) {}
    virtual const char* GetImportExtensions() const = 0;
};

// One pending element reference: the holder, the attribute and the file ids
// it names (one in place for counts 0 and 1, else an array from the pools).
struct SAttributeMapId {
    uint64_t holder;
    AttributeId attribute;
    union {
        uint32_t single;
        uint32_t* array;
    } references;
    uint32_t count;   // 0: a single element reference, else the entries of a reference array
};

class CBGFDeserializer : public CImportStream {
public:
    static constexpr uint32_t kPendingReserved = 25000;
    static constexpr uint32_t kFixedTextSize = 1024;
    static constexpr const char* kVersionError =
        "Incorrect version specified on the presentation. Please export this presentation using the latest exporter.";
    static constexpr const char* kTagError = "Invalid header tag. Not a valid BFG file.";

    explicit CBGFDeserializer(CKernel* kernel);
    ~CBGFDeserializer() override;
    CBGFDeserializer(const CBGFDeserializer&) = delete;
    CBGFDeserializer& operator=(const CBGFDeserializer&) = delete;

    // False when the file does not open, its header is refused or its
    // content is damaged (the error text says which); the elements read
    // before a failure stay in the presentation, which the caller destroys.
    bool Import(const char* path, CPresentation* presentation) override;
    void ImportInitialize(const char* path) override;   // the base folder: the path up to its last separator
    const char* GetImportExtensions() const override { return "bgf"; }

    // The steps of an import, for a reader over its own stream, in this
    // order: BeginImport, ReadHeader and (when it accepts) the three
    // sections and the fix-up, then EndImport. streamLength: the bytes the
    // stream holds from its current position; counts and lengths are bounded by it.
    void BeginImport(CPresentation* presentation);   // pushes the presentation
    bool ReadHeader(IStream& stream, uint64_t streamLength);
    uint32_t ReadElements(IStream& stream);
    uint32_t ReadLogicEvents(IStream& stream);
    uint32_t ReadHierarchy(IStream& stream);
    void FixupElementRefs();
    bool EndImport();   // pops the presentation; false when anything was refused or damaged

    uint32_t GetReferenceSize() const { return mReferenceSize; }
    const AK_STRING& GetBaseFolder() const { return mBaseFolder; }
    const CStreamRGF* GetBufferFile() const { return mRGF; }

private:
    uint32_t ReadBytes(IStream& stream, void* destination, uint32_t size, bool asValue);
    bool ReadU32(IStream& stream, uint32_t& value) { value = 0; return ReadBytes(stream, &value, 4, true) == 4; }
    bool ReadReference(IStream& stream, uint64_t& id);
    bool Fits(uint64_t count, uint64_t size);   // marks the file damaged when count x size bytes are not left
    void Damaged(const char* what);
    bool ReadAttributeBlock(IStream& stream, CAttributeMap* map, uint64_t holder, bool deferred);
    bool ReadAttribute(IStream& stream, CAttributeMap* map, uint64_t holder, bool deferred);
    bool ReadElementRecord(IStream& stream);
    ElementRef Find(uint64_t id) const;
    void ConvertBufferData(CElement& element);
    bool BufferPath(const char* relative, AK_STRING& path) const;
    void ClearPending();

    CAttributeMapFactory mFactory;
    CKernel* mKernel;
    CPresentation* mPresentation = nullptr;
    CElementHub* mHub = nullptr;
    CVariantHeap* mHeap = nullptr;
    CStreamRGF* mRGF = nullptr;
    AkMap<uint64_t, ElementRef> mElementMap;
    AkVector<SAttributeMapId> mPending;
    AK_STRING mBaseFolder;
    uint32_t mReferenceSize = 4;
    uint64_t mRemaining = 0;
    bool mFailed = false;
    bool mStarted = false;
};

} // namespace Kivra
