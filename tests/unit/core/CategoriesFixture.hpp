// Shared set-up of the category tests: an empty project in strict mode, no add-on session (the model and
// the file are exercised on their own), a scratch folder, and stream builders.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "HostApi.hpp"
#include "foundation/CDataRecorder.hpp"
#include "HostEmu.hpp"
#include "HostServices.hpp"
#include "HostUI.hpp"
#include "HostWorld.hpp"
#include "core/SpotLevelCategories.hpp"

namespace CategoriesTest {

// Little-endian bytes of the add-on's streams.
class Bytes {
public:
    // Appends the four bytes of v in the order memory holds them, which is little-endian on a
    // little-endian machine: 258 becomes 02 01 00 00. Returning the object lets calls be chained,
    // as Slots does.
    Bytes& Int(Int32 v)
    {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(&v);
        data.insert(data.end(), p, p + 4);
        return *this;
    }
    Bytes& Text(const std::u16string& s)
    {
        Int(static_cast<Int32>(s.size()));
        for (char16_t c : s) {
            data.push_back(static_cast<char>(c & 0xFF));
            data.push_back(static_cast<char>(c >> 8));
        }
        return *this;
    }
    Bytes& Slots(Int32 a, Int32 b, Int32 c, Int32 d, Int32 e, Int32 f)
    {
        return Int(a).Int(b).Int(c).Int(d).Int(e).Int(f);
    }
    std::vector<char> data;
};

// The bytes come in by value because the recorder is handed a bare pointer and a size; this copy
// lives until Load has returned.
inline bool LoadFrom(SpotLevelCategories& model, std::vector<char> bytes)
{
    CDataRecorder stream;
    stream.SetRecordType(RecMemoryBinary);
    stream.SetDataStream(bytes.data(), static_cast<UInt32>(bytes.size()));
    return model.Load(stream);
}

// Saves twice: a counting pass finds the size, then a second pass writes into a buffer of that
// size. Both passes must produce the same number of bytes, so Save may not change what it writes
// between them.
inline std::vector<char> SaveOf(SpotLevelCategories& model)
{
    CDataRecorder counter;
    counter.SetRecordType(RecCountBinary);
    EXPECT_TRUE(model.Save(counter));
    std::vector<char> bytes(counter.GetSize());
    CDataRecorder stream;
    stream.SetRecordType(RecMemoryBinary);
    stream.SetDataStream(bytes.data(), static_cast<UInt32>(bytes.size()));
    EXPECT_TRUE(model.Save(stream));
    return bytes;
}

// The observable state of a model, for "nothing changed" checks.
struct State {
    std::vector<std::u16string> names;
    std::vector<Int32> ids;
    std::vector<std::vector<Int32>> slots;
    Int32 actIndex = 0;
    bool operator==(const State& o) const
    {
        return names == o.names && ids == o.ids && slots == o.slots && actIndex == o.actIndex;
    }
};

// Names and ids are read in step by the number of names, so ids must be at least as long. Layer
// rows follow their own count, so a missing or surplus row makes two states unequal.
inline State StateOf(const SpotLevelCategories& m)
{
    State s;
    for (UInt32 i = 0; i < m.names.GetSize(); ++i) {
        s.names.push_back(m.names[i].Std());
        s.ids.push_back(m.ids[i]);
    }
    for (UInt32 i = 0; i < m.layers.GetSize(); ++i) {
        std::vector<Int32> row;
        for (Int32 k = 0; k < CategoryLayers::SlotCount; ++k) row.push_back(m.layers[i][k]);
        s.slots.push_back(row);
    }
    s.actIndex = m.actIndex;
    return s;
}

// Test failures print a State through this function. It shows the active index and the ids alone,
// such as {act 1; 0 1 2}, so two states that differ in names or slots can print alike.
inline void PrintTo(const State& s, std::ostream* os)
{
    *os << "{act " << s.actIndex << ";";
    for (std::size_t i = 0; i < s.ids.size(); ++i) *os << " " << s.ids[i];
    *os << "}";
}

class CategoryModel : public ::testing::Test {
protected:
    // The strict flag is saved before it is overwritten, and the handles are counted last, so
    // those still held after the resets belong to the baseline and do not count as leaks.
    void SetUp() override
    {
        wasStrict = HostEmu::IsStrict();
        HostEmu::SetStrict(true);
        HostServices::UnloadAddOn();
        HostEmu::ResetProject();
        HostWorld::ResetProject();
        HostUI::Reset();
        // The process id and the test name keep tests that run at the same time out of each
        // other's folders.
        scratch = std::filesystem::temp_directory_path() /
                  ("tervalon_categories_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(scratch);
        liveHandles = HostEmu::LiveHandleCount();
    }
    // Handles are compared before the project is reset, so a test must have released its own by
    // the time its body ends. Removing the folder reports through ec instead of throwing.
    void TearDown() override
    {
        EXPECT_EQ(HostUI::PendingAlertAnswers(), 0u) << "an expected alert was not shown";
        HostUI::ClearAlertAnswers();
        EXPECT_EQ(HostEmu::LiveHandleCount(), liveHandles) << "handles leaked";
        std::error_code ec;
        std::filesystem::remove_all(scratch, ec);
        HostWorld::ResetProject();
        HostEmu::SetStrict(wasStrict);
    }

    std::string Path(const std::string& name) const { return (scratch / name).string(); }

    // Runs `body` as one undoable command (layers are created inside one).
    template <class F>
    void Command(const char* name, F body)
    {
        // A failed ASSERT here leaves only Command, and the calling test goes on. The body has run
        // by the time the call returns, so it may capture locals by reference.
        ASSERT_EQ(ACAPI_CallUndoableCommand(name, [&]() -> GSErrCode {
                      body();
                      return NoError;
                  }),
                  NoError);
    }

    static API_AttributeIndex Layer(const std::string& name)
    {
        API_AttributeIndex index = HostWorld::CreateLayer(name);
        EXPECT_GT(index, 0) << name;
        return index;
    }

    std::filesystem::path scratch;
    bool wasStrict = false;
    Int32 liveHandles = 0;
};

}  // namespace CategoriesTest
