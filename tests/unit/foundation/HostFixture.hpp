// Shared set-up of the foundation tests that run on the emulated host: an empty project in strict mode
// with a small test library, builders of parameter records and lists, and element helpers.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "HostApi.hpp"
#include "HostEmu.hpp"
#include "HostWorld.hpp"

namespace FoundationTest {

// ---- parameter records ------------------------------------------------------------------------------------

inline API_AddParType Real(const char* name, double value, API_AddParID type = APIParT_RealNum, Int16 index = 0)
{
    // Zero every byte first: flags, dimensions and handle fields then start empty, and tests can
    // compare whole records with memcmp.
    API_AddParType p;
    std::memset(static_cast<void*>(&p), 0, sizeof p);
    p.typeID = type;
    p.index = index;
    // A longer name is cut at API_NameLen - 1 characters; strncpy adds no terminator then, so the
    // zero fill above has to supply it.
    std::strncpy(p.name, name, API_NameLen - 1);
    p.value.real = value;
    return p;
}

inline API_AddParType Text(const char* name, const std::u16string& value, Int16 index = 0)
{
    API_AddParType p = Real(name, 0.0, APIParT_CString, index);
    // Real has just written a double into value, so the text storage is cleared again before the
    // units go in; the zeros behind them end the text.
    std::memset(p.value.uStr, 0, sizeof p.value.uStr);
    std::copy_n(value.data(), std::min<size_t>(value.size(), API_UAddParStrLen - 1), p.value.uStr);
    return p;
}

inline API_AddParType RealArray(const char* name, Int32 rows, Int32 cols, const std::vector<double>& values)
{
    // The dimensions are stored as given and not checked against values. RealArray("flat", 3, 0,
    // {7, 8, 9}) has dim2 = 0 and a handle of 24 bytes. The caller owns that handle until Release
    // or a list takes it.
    API_AddParType p = Real(name, 0.0);
    p.typeMod = API_ParArray;
    p.dim1 = rows;
    p.dim2 = cols;
    p.value.array = BMAllocateHandle(static_cast<GSSize>(values.size() * sizeof(double)));
    if (!values.empty()) std::memcpy(*p.value.array, values.data(), values.size() * sizeof(double));
    return p;
}

inline GSHandle TextsHandle(const std::vector<std::u16string>& texts)
{
    // Packs the texts back to back, one zero unit after each: {u"a", u"bc"} becomes a 0 b c 0,
    // five units or 10 bytes. An empty text still takes one unit, which is how Texts can count it.
    std::u16string all;
    for (const auto& t : texts) {
        all += t;
        all.push_back(0);
    }
    GSHandle h = BMAllocateHandle(static_cast<GSSize>(all.size() * 2));
    if (!all.empty()) std::memcpy(*h, all.data(), all.size() * 2);
    return h;
}

inline API_AddParType TextArray(const char* name, Int32 rows, Int32 cols, const std::vector<std::u16string>& texts)
{
    API_AddParType p = Real(name, 0.0, APIParT_CString);
    p.typeMod = API_ParArray;
    p.dim1 = rows;
    p.dim2 = cols;
    p.value.array = TextsHandle(texts);
    return p;
}

// A list handle holding the records (the nested handles move into it).
inline API_AddParType** List(const std::vector<API_AddParType>& params)
{
    // No records give a null handle, which Count reads as 0.
    if (params.empty()) return nullptr;
    auto** h = reinterpret_cast<API_AddParType**>(BMAllocateHandle(static_cast<GSSize>(params.size() * sizeof(API_AddParType))));
    // A plain struct copy shares the nested handle values, so do not call Release on the source
    // records afterwards: the list's disposal frees them.
    for (size_t i = 0; i < params.size(); ++i) (*h)[i] = params[i];
    return h;
}

inline Int32 Count(API_AddParType** params)
{
    // The number of records comes from the handle's byte size, as a list carries no count of its
    // own.
    return params ? BMGetHandleSize(reinterpret_cast<GSHandle>(params)) / static_cast<GSSize>(sizeof(API_AddParType)) : 0;
}

inline void Release(API_AddParType& p)
{
    // Without the array mark the value storage holds a number or a text, and its bits must not be
    // freed as a handle.
    if (p.typeMod == API_ParArray && p.value.array) BMKillHandle(&p.value.array);
    if (p.arrayDescriptions) BMKillHandle(reinterpret_cast<GSHandle*>(&p.arrayDescriptions));
}

inline std::vector<double> Reals(const API_AddParType& p)
{
    // Meant for array records: typeMod is not looked at, so the value of a scalar record would be
    // taken for a handle.
    std::vector<double> v;
    if (!p.value.array) return v;
    v.resize(static_cast<size_t>(BMGetHandleSize(p.value.array)) / sizeof(double));
    if (!v.empty()) std::memcpy(v.data(), *p.value.array, v.size() * sizeof(double));
    return v;
}

inline std::vector<std::u16string> Texts(GSHandle h)
{
    std::vector<std::u16string> out;
    if (!h) return out;
    const char16_t* u = reinterpret_cast<const char16_t*>(*h);
    size_t n = static_cast<size_t>(BMGetHandleSize(h)) / 2;
    std::u16string cur;
    // A text is closed by its zero unit, so two zeros in a row give an empty text, and units after
    // the last zero are not returned.
    for (size_t i = 0; i < n; ++i) {
        if (u[i] == 0) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(u[i]);
        }
    }
    return out;
}

// ---- the emulated host ------------------------------------------------------------------------------------------

constexpr const char* kTestPart = "{7A1C0E10-0000-4000-8000-000000000001}";
// Both ids must equal the mainGuid values in the JSON below, because SetUp finds the parts by
// them.
constexpr const char* kScriptPart = "{7A1C0E10-0000-4000-8000-000000000002}";

class HostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Strict mode outlives a single test, so the earlier setting is kept for TearDown to put
        // back.
        wasStrict = HostEmu::IsStrict();
        HostEmu::SetStrict(true);
        HostEmu::Seed(7);
        HostWorld::ResetProject();
        HostWorld::ClearInjectedFailures();
        HostWorld::ClearCategoryNames();
        // The process id keeps test programs that run side by side out of each other's directory,
        // which TearDown deletes.
        dir = std::filesystem::temp_directory_path() / ("tervalon_foundation_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        // A library loaded by an earlier test in this process is used again. Loading writes
        // parts.json, so dir has to exist by now.
        if (HostWorld::FindLibPart(kTestPart) == 0) {
            std::string error;
            ASSERT_TRUE(HostWorld::LoadLibrary(WriteFile("parts.json", LibraryJson()), &error)) << error;
        }
        testPart = HostWorld::FindLibPart(kTestPart);
        scriptPart = HostWorld::FindLibPart(kScriptPart);
        ASSERT_GT(testPart, 0);
        ASSERT_GT(scriptPart, 0);
        HostEmu::SetCallLogging(false);
        HostEmu::ClearCallLog();
        // Taken last, so that handles the host holds for the library and the empty project are not
        // counted against the test.
        liveHandles = HostEmu::LiveHandleCount();
    }
    void TearDown() override
    {
        HostEmu::SetCallLogging(false);
        // The reset comes before the count, so that what the test left in the project is not
        // reported as a leak.
        HostWorld::ResetProject();
        EXPECT_EQ(HostEmu::LiveHandleCount(), liveHandles) << "handles leaked";
        HostEmu::SetStrict(wasStrict);
        // With an error code remove_all reports a failed deletion there instead of throwing out of
        // TearDown.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // The part of kTestPart as the library first holds it (tests that replace it put it back with this).
    static std::string TestPartJson()
    {
        return R"({"name": "Param Test", "mainGuid": "{7A1C0E10-0000-4000-8000-000000000001}",
  "revisionGuid": "{7A1C0E10-0000-4000-8000-0000000000A1}", "type": "object",
  "parameters": [
   {"name": "A", "type": "length", "value": 10.0, "description": "Width"},
   {"name": "B", "type": "length", "value": 4.0},
   {"name": "count", "type": "integer", "value": 5},
   {"name": "label", "type": "text", "value": "x"},
   {"name": "pList", "type": "real", "dims": [2, 3], "values": [1, 2, 3, 4, 5, 6]},
   {"name": "flat", "type": "real", "dims": [3, 0], "values": [7, 8, 9]},
   {"name": "tList", "type": "text", "dims": [2, 2], "values": ["a", "b", "c", "d"]}]})";
    }

    static std::string LibraryJson()
    {
        // Built from TestPartJson, so a test that restores the part gets the same definition the
        // library was loaded with.
        return R"({"parts": [
 )" + TestPartJson() + R"(,
 {"name": "Script Test", "mainGuid": "{7A1C0E10-0000-4000-8000-000000000002}",
  "revisionGuid": "{7A1C0E10-0000-4000-8000-0000000000A2}", "type": "object", "script": "category",
  "parameters": [
   {"name": "A", "type": "length", "value": 1.0},
   {"name": "B", "type": "length", "value": 1.0},
   {"name": "iCategory", "type": "integer", "value": 1},
   {"name": "categoryName", "type": "text", "value": ""},
   {"name": "prevCategoryName", "type": "text", "value": ""}]}
]})";
    }

    std::string WriteFile(const std::string& name, const std::string& text)
    {
        std::filesystem::path p = dir / name;
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }

    template <class F>
    GSErrCode Command(const char* name, F body)
    {
        return ACAPI_CallUndoableCommand(name, [&]() -> GSErrCode { return body(); });
    }

    // An object of the library part at (x, y) on the layer, with the part's parameters.
    API_Guid CreateObject(Int32 libInd, double x, double y, API_AttributeIndex layer = 1)
    {
        // Stays zero if a step before the creation fails; the failure is reported, but the test
        // runs on with that guid.
        API_Guid guid{};
        EXPECT_EQ(Command("Create", [&]() -> GSErrCode {
                      API_Element elem;
                      API_ElementMemo memo{};
                      elem.header.typeID = API_ObjectID;
                      if (GSErrCode err = ACAPI_Element_GetDefaults(&elem, &memo)) return err;
                      // The handles of the defaults must go before memo.params is filled for this
                      // part, or their pointer would be overwritten and leaked.
                      ACAPI_DisposeElemMemoHdls(&memo);
                      double a = 0, b = 0;
                      Int32 n = 0;
                      if (GSErrCode err = ACAPI_LibPart_GetParams(libInd, &a, &b, &n, &memo.params)) return err;
                      elem.object.libInd = libInd;
                      elem.object.xRatio = a;
                      elem.object.yRatio = b;
                      elem.object.pos = API_Coord{x, y};
                      elem.header.layer = layer;
                      GSErrCode err = ACAPI_Element_Create(&elem, &memo);
                      // Runs before err is returned, so the parameters are freed after a failed
                      // creation too.
                      ACAPI_DisposeElemMemoHdls(&memo);
                      guid = elem.header.guid;
                      return err;
                  }),
                  NoError);
        return guid;
    }

    static API_Element Get(const API_Guid& guid)
    {
        API_Element e;
        e.header.guid = guid;
        EXPECT_EQ(ACAPI_Element_Get(&e), NoError);
        return e;
    }

    static void StartCallLog()
    {
        // Cleared before logging starts, so Calls sees what follows this point.
        HostEmu::ClearCallLog();
        HostEmu::SetCallLogging(true);
    }
    // The call log without the reads that do not matter to a sequence.
    static std::vector<std::string> Calls()
    {
        std::vector<std::string> out;
        // The prefix test keeps calls that change something, in their logged order; a logged
        // ACAPI_Element_Get, for instance, is left out.
        for (const std::string& c : HostEmu::CallLog())
            if (c.rfind("ACAPI_Element_Change", 0) == 0 || c.rfind("ACAPI_Element_ChangeMemo", 0) == 0 ||
                c.rfind("ACAPI_Element_Create", 0) == 0 || c.rfind("ACAPI_Element_Delete", 0) == 0 ||
                c.rfind("ACAPI_Element_Tool", 0) == 0 || c.rfind("ACAPI_Attribute_Modify", 0) == 0 ||
                c.rfind("ACAPI_Goodies RPAS", 0) == 0 || c.rfind("ACAPI_Element_Edit", 0) == 0)
                out.push_back(c);
        return out;
    }

    bool wasStrict = false;
    // The handle count at the end of SetUp, which TearDown must find again.
    Int32 liveHandles = 0;
    Int32 testPart = 0;
    Int32 scriptPart = 0;
    std::filesystem::path dir;
};

}  // namespace FoundationTest
