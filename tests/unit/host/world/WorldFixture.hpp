// Shared set-up of the element-world tests: an empty project in strict mode with the built-in library,
// and small builders of elements and memos.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HostApi.hpp"
#include "HostEmu.hpp"
#include "HostWorld.hpp"
// the world's interface for the other host areas (hooks, host steps, four-character registry)
#include "../../../../host/src/world/World.hpp"

namespace WorldTest {

// Each id is two GUIDs joined by a hyphen, the main one and the revision. CreateObject takes it in
// this form and resolves it through FindLibPart.
constexpr const char* kSpotLevel = "{BF672E24-97BF-4233-8241-9ED725B681B3}-{A25D7D0A-B97E-4654-ACF0-1ED8B6595A39}";
constexpr const char* kRidgeLine = "{D646AE6E-2673-452D-96FE-E4D8379EA368}-{B0548D56-9BDC-4D14-8402-E86187F577D4}";
constexpr const char* kSurface = "{662BC977-65AF-42BD-BC35-8C06A632158B}-{F9F9CCAC-A657-441A-9620-D2EF2EA71461}";
constexpr const char* kFallLine = "{570F1E03-C4BA-4245-AF93-53264B43474A}-{8CBAFACA-FDAE-49C5-B738-621AC2DC0D0A}";

// The project is emptied before and after each test, so no element carries over. The handle count
// taken at the end of SetUp is compared in TearDown, so a test must dispose of every memo it
// fills, or it fails there even when its own checks passed.
class ElementWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        wasStrict = HostEmu::IsStrict();
        HostEmu::SetStrict(true);
        HostEmu::Seed(42);
        std::string error;
        ASSERT_TRUE(HostWorld::LoadBuiltInLibrary(&error)) << error;
        HostWorld::ResetProject();
        HostWorld::ClearInjectedFailures();
        HostWorld::ClearCategoryNames();
        // Counted last, so handles held by the loaded library and the empty project belong to the
        // baseline and are not reported as leaks.
        liveHandles = HostEmu::LiveHandleCount();
    }
    void TearDown() override
    {
        // Reset before counting, because the baseline was also taken on an empty project.
        HostWorld::ResetProject();
        EXPECT_EQ(HostEmu::LiveHandleCount(), liveHandles) << "handles leaked by the test or the host";
        HostEmu::SetStrict(wasStrict);
    }

    // Runs `body` as one undoable command and expects it to pass.
    template <class F>
    void Command(const char* name, F body)
    {
        GSErrCode err = ACAPI_CallUndoableCommand(name, [&]() -> GSErrCode { return body(); });
        // The assertion leaves only this helper. The calling test records the failure and goes on
        // with its next statement.
        ASSERT_EQ(err, NoError) << name;
    }

    // A library-part object of the given unique id at (x, y) with the part's default parameters.
    API_Guid CreateObject(const char* unid, double x, double y, API_AttributeIndex layer = 1)
    {
        API_Element elem;
        API_ElementMemo memo{};
        elem.header.typeID = API_ObjectID;
        EXPECT_EQ(ACAPI_Element_GetDefaults(&elem, &memo), NoError);
        Int32 libInd = HostWorld::FindLibPart(unid);
        EXPECT_GT(libInd, 0);
        double a = 0, b = 0;
        Int32 n = 0;
        // The handle that came with the tool defaults is released first. GetParams writes the
        // part's own parameters into the same field, and the old handle would then be lost and
        // counted in TearDown.
        if (memo.params) ACAPI_DisposeAddParHdl(&memo.params);
        EXPECT_EQ(ACAPI_LibPart_GetParams(libInd, &a, &b, &n, &memo.params), NoError);
        elem.object.libInd = libInd;
        elem.object.pos = API_Coord{x, y};
        elem.header.layer = layer;
        API_Guid guid{};
        GSErrCode err = ACAPI_Element_Create(&elem, &memo);
        EXPECT_EQ(err, NoError);
        // After a failed creation the guid stays all zero, and the failure is already recorded by
        // the expectation above.
        if (err == NoError) guid = elem.header.guid;
        ACAPI_DisposeElemMemoHdls(&memo);
        return guid;
    }

    // A polyline through the points (memo entry 0 is (-1, 0)), with optional arcs.
    static void PolylineMemo(const std::vector<API_Coord>& pts, const std::vector<API_PolyArc>& arcs, API_Element* elem,
                             API_ElementMemo* memo)
    {
        *memo = API_ElementMemo{};
        // The memo was just overwritten, so it must not hold handles on entry. The caller owns
        // those allocated here and disposes of them after use.
        elem->header.typeID = API_PolyLineID;
        elem->header.layer = 1;
        elem->polyLine.poly.nCoords = static_cast<Int32>(pts.size());
        elem->polyLine.poly.nSubPolys = 1;
        elem->polyLine.poly.nArcs = static_cast<Int32>(arcs.size());
        // One entry more than nCoords, because vertices count from 1. Three points give nCoords 3,
        // four entries and an end index of 3 in pends[1].
        memo->coords = reinterpret_cast<API_Coord**>(BMAllocateHandle(static_cast<GSSize>((pts.size() + 1) * sizeof(API_Coord))));
        (*memo->coords)[0] = API_Coord{-1, 0};
        for (size_t i = 0; i < pts.size(); ++i) (*memo->coords)[i + 1] = pts[i];
        memo->pends = reinterpret_cast<Int32**>(BMAllocateHandle(2 * sizeof(Int32)));
        (*memo->pends)[1] = static_cast<Int32>(pts.size());
        if (!arcs.empty()) {
            memo->parcs = reinterpret_cast<API_PolyArc**>(BMAllocateHandle(static_cast<GSSize>(arcs.size() * sizeof(API_PolyArc))));
            for (size_t i = 0; i < arcs.size(); ++i) (*memo->parcs)[i] = arcs[i];
        }
    }

    // A closed fill contour through the points (the first point is repeated at the end).
    static void FillMemo(const std::vector<API_Coord>& pts, API_Element* elem, API_ElementMemo* memo)
    {
        *memo = API_ElementMemo{};
        elem->header.typeID = API_HatchID;
        elem->header.layer = 1;
        // Counts the repeated first point. Three points give n = 4 and five entries, with entry 4
        // equal to entry 1. The list must not be empty, since its front is read.
        Int32 n = static_cast<Int32>(pts.size()) + 1;
        elem->hatch.poly.nCoords = n;
        elem->hatch.poly.nSubPolys = 1;
        memo->coords = reinterpret_cast<API_Coord**>(BMAllocateHandle(static_cast<GSSize>((n + 1) * sizeof(API_Coord))));
        for (size_t i = 0; i < pts.size(); ++i) (*memo->coords)[i + 1] = pts[i];
        (*memo->coords)[n] = pts.front();
        memo->pends = reinterpret_cast<Int32**>(BMAllocateHandle(2 * sizeof(Int32)));
        (*memo->pends)[1] = n;
    }

    // Runs the parameter script of a library-part object.
    static GSErrCode RunParameterScript(const API_Guid& guid)
    {
        API_Elem_Head head{};
        head.guid = guid;
        return ACAPI_Goodies(APIAny_RunGDLParScriptID, &head);
    }

    static Int32 ParamIndex(API_AddParType** params, const char* name)
    {
        if (!params) return -1;
        // The handle stores no count, so it is derived from the size in bytes.
        Int32 n = BMGetHandleSize(reinterpret_cast<GSHandle>(params)) / static_cast<Int32>(sizeof(API_AddParType));
        for (Int32 i = 0; i < n; ++i)
            if (std::string((*params)[i].name) == name) return i;
        return -1;
    }

    static std::u16string ParamText(const API_Guid& guid, const char* name)
    {
        API_ElementMemo memo{};
        if (ACAPI_Element_GetMemo(guid, &memo, APIMemoMask_AddPars) != NoError) return u"<no memo>";
        Int32 i = ParamIndex(memo.params, name);
        // A missing parameter gives a marker text, so a failed comparison shows the cause. The
        // text is copied before the memo is disposed of.
        std::u16string s = i < 0 ? u"<missing>" : std::u16string((*memo.params)[i].value.uStr);
        ACAPI_DisposeElemMemoHdls(&memo);
        return s;
    }

    static double ParamReal(const API_Guid& guid, const char* name)
    {
        API_ElementMemo memo{};
        if (ACAPI_Element_GetMemo(guid, &memo, APIMemoMask_AddPars) != NoError) return -999;
        Int32 i = ParamIndex(memo.params, name);
        // The same -999 stands for an unreadable memo and a missing parameter, so tests should not
        // use it as a real value.
        double v = i < 0 ? -999 : (*memo.params)[i].value.real;
        ACAPI_DisposeElemMemoHdls(&memo);
        return v;
    }

    static std::vector<API_Guid> Links(const API_Guid& from)
    {
        GS::Array<API_Guid> to;
        ACAPI_Element_GetLinks(from, &to);
        return to.Std();
    }

    bool wasStrict = false;
    Int32 liveHandles = 0;
};

}  // namespace WorldTest
