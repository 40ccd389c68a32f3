// Files written by the test writers into a folder of the test's own, a
// kernel with an empty presentation to read them into, and a stream over
// memory (a heap block of exactly the file's length) for damaged copies.
#pragma once

#include "tests/support/BgfWriter.h"
#include "ui_runtime/framework/BGFDeserializer.h"
#include "ui_runtime/framework/Stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace KivraTest {

constexpr uint32_t Id(const char* name) { return Kivra::HashAttributeName(name); }

// Reads from a block the stream does not own; nothing is ever read past its end.
class CMemoryStream : public Kivra::COrderedStream {
public:
    CMemoryStream(const uint8_t* bytes, size_t length) : mBytes(bytes), mLength(length)
    {
        mHostBigEndian = HostIsBigEndian();
    }
    uint32_t Read(void* destination, uint32_t count) override
    {
        const size_t n = count < mLength - mPosition ? count : mLength - mPosition;
        if (n)
            std::memcpy(destination, mBytes + mPosition, n);
        mPosition += n;
        return uint32_t(n);
    }
    uint32_t Write(const void*, uint32_t) override { return 0; }
    int32_t Seek(int32_t origin, int32_t offset) override
    {
        const int64_t base = origin == kSeekStart ? 0 : origin == kSeekEnd ? int64_t(mLength) : int64_t(mPosition);
        if (base + offset < 0 || base + offset > int64_t(mLength))
            return -1;
        mPosition = size_t(base + offset);
        return 0;
    }
    int32_t Tell() override { return int32_t(mPosition); }

private:
    const uint8_t* mBytes;
    size_t mLength;
    size_t mPosition = 0;
};

class FrameworkTest : public testing::Test {
public:
    FrameworkTest()
    {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        // The process's own folder: another run of the same test (another
        // tree's, or the same program started twice) never removes it.
        folder = std::filesystem::path(testing::TempDir()) / ("kivra_framework-" + std::to_string(getpid())) /
                 (std::string(info->test_suite_name()) + "." + info->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    ~FrameworkTest() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        std::filesystem::remove(folder.parent_path(), ignored);   // once it is empty
    }

    std::string Save(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = (folder / name).string();
        EXPECT_TRUE(BgfWrite::SaveFile(path, bytes)) << path;
        return path;
    }
    Kivra::CPresentation* NewPresentation() { return kernel.CreatePresentation("test"); }
    // Imports the document, written under name, into a new presentation.
    bool Import(const BgfWrite::Document& document, Kivra::CPresentation*& presentation, const char* name = "p.bgf")
    {
        presentation = NewPresentation();
        return reader.Import(Save(name, BgfWrite::Write(document)).c_str(), presentation);
    }
    Kivra::CElement* Resolve(Kivra::ElementRef ref) const { return kernel.GetElementHub().Resolve(ref); }
    // The element of a presentation whose "name" is the text.
    Kivra::CElement* Named(Kivra::CPresentation* p, const char* name) const
    {
        for (Kivra::ElementRef ref : p->GetElements()) {
            Kivra::CElement* e = Resolve(ref);
            const Kivra::AK_STRING* text = e ? e->GetStringAttribute(Kivra::HashAttributeName("name"), nullptr, true) : nullptr;
            if (text && *text == name)
                return e;
        }
        return nullptr;
    }

    std::filesystem::path folder;
    Kivra::CKernel kernel;
    Kivra::CBGFDeserializer reader{&kernel};
};

} // namespace KivraTest
