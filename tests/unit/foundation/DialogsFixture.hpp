// A fresh emulated host with the test resources of the dialog framework loaded.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/CDialogBase.hpp"
#include "HostEmu.hpp"
#include "HostUI.hpp"
#include "TestWindows.hpp"

// Shared base of the dialog tests. The host and the palette registry are global, so they are
// cleared both before and after each test to keep one test's windows out of the next.
class DialogsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        HostUI::Reset();
        HostUI::SetResourceFolder(TERVALON_SOURCE_DIR "/tests/unit/foundation/dialogs_resources");
        CDialogBase::UnregisterPalettes();
    }
    void TearDown() override
    {
        // The handler is static state in the host and could refer to objects of the finished test.
        HostUI::SetModalHandler(nullptr);
        CDialogBase::UnregisterPalettes();
        HostUI::Reset();
    }

    static HostUI::WindowInfo Window(short idOrResId)
    {
        // Accepts either a live id or a resource id.
        const short id = HostUI::ResolveWindow(idOrResId);
        for (const auto& w : HostUI::Windows())
            if (w.id == id) return w;
        // Records a failure without stopping the test, so the caller goes on with an empty
        // WindowInfo.
        ADD_FAILURE() << "window " << idOrResId << " is not open";
        return {};
    }

    static HostUI::ItemState Item(short dialId, short item)
    {
        HostUI::ItemState st;
        EXPECT_TRUE(HostUI::GetItemState(dialId, item, &st)) << "no item " << item << " in " << dialId;
        return st;
    }

    static std::vector<Int32> RegisteredIds()
    {
        std::vector<Int32> ids;
        for (const auto& r : HostUI::RegisteredPalettes()) ids.push_back(r.referenceId);
        return ids;
    }

    // Bytes written by a record writer (a counting pass, then memory of the counted size).
    template <class F>
    static std::vector<unsigned char> Record(F write)
    {
        CDataRecorder counter;
        counter.SetRecordType(RecCountBinary);
        counter.SetPosition(0);
        // The writer runs twice, so it must produce the same output both times and must not change
        // what it saves.
        EXPECT_TRUE(write(counter));
        std::vector<unsigned char> bytes(counter.GetSize());
        CDataRecorder rec;
        rec.SetRecordType(RecMemoryBinary);
        rec.SetDataStream(bytes.data(), static_cast<UInt32>(bytes.size()));
        EXPECT_TRUE(write(rec));
        return bytes;
    }

    // Runs a reader over the bytes.
    template <class F>
    static bool Read(std::vector<unsigned char> bytes, F read)
    {
        CDataRecorder rec;
        rec.SetRecordType(RecMemoryBinary);
        rec.SetDataStream(bytes.empty() ? nullptr : bytes.data(), static_cast<UInt32>(bytes.size()));
        return read(rec);
    }
};
