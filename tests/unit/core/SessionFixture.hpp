// An add-on session inside the test process: the add-on's entry points (linked into the test) run through
// the host's protocol with the add-on's file location beside the extension stand-in, then a new project.
// Builders of the add-on's elements, their links and parameters.
#pragma once
#include "CategoriesFixture.hpp"

#include <vector>

#include "foundation/CDataStorage.hpp"
#include "core/ConnectionData.hpp"
#include "LinkedAddOn.hpp"
#include "core/Tervalon.hpp"

namespace CategoriesTest {

constexpr const char* kSpotLevelPart = "{BF672E24-97BF-4233-8241-9ED725B681B3}";
constexpr const char* kFallLinePart = "{570F1E03-C4BA-4245-AF93-53264B43474A}";
constexpr const char* kSurfacePart = "{662BC977-65AF-42BD-BC35-8C06A632158B}";
constexpr const char* kRidgeLinePart = "{D646AE6E-2673-452D-96FE-E4D8379EA368}";

// Each test starts with the add-on loaded, a new project open and an empty log, because SetUp ends
// in StartSession. The helpers that change the project do so inside Command, while the readers
// Number and LayerOf call the API directly. A fatal assertion inside a Command lambda leaves just
// that lambda, so a builder that fails still returns, with APINULLGuid, and the test runs on with
// the failure recorded.
class AddOnSession : public CategoryModel {
protected:
    void SetUp() override
    {
        CategoryModel::SetUp();
        std::string error;
        ASSERT_TRUE(HostWorld::LoadBuiltInLibrary(&error)) << error;
        HostServices::SetPreferencesFile("");
        // Cleared before the add-on starts, so that preferences stored by an earlier test cannot
        // shape this session.
        HostServices::ClearStoredPreferences();
        StartSession(AddOnLocation());
    }
    void TearDown() override
    {
        // The add-on goes first, while what the base fixture set up is still there, in the reverse
        // order of SetUp.
        HostServices::UnloadAddOn();
        // SetUp does not set this flag, so a test that turns it off relies on this line to keep
        // the change from the next test.
        HostServices::SetGdxStandInPresent(true);
        CategoryModel::TearDown();
    }

    // SetUp calls this on the finished object, so a derived fixture's override decides where the
    // add-on is loaded from.
    virtual std::string AddOnLocation() const { return TERVALON_ADDON_PATH; }

    void StartSession(const std::string& location)
    {
        std::string error;
        ASSERT_TRUE(HostServices::LoadAddOnEntryPoints(TestSupport::LinkedEntryPoints(), location, &error)) << error;
        // Checked before the new project, since the tests need the add-on's global object to exist
        // once the entry points have run.
        ASSERT_NE(addOn, nullptr);
        HostServices::NewProject();
        // Events still queued from loading and from the new project run here, ahead of ClearLog,
        // so the log a test reads begins with its own actions.
        HostServices::DrainEventLoop();
        HostEmu::ClearLog();
    }

    // A library-part object of the kind's part at (x, y) on the layer, with the part's parameters.
    API_Guid CreateObject(const char* part, double x = 0.0, double y = 0.0, API_AttributeIndex layer = 1)
    {
        API_Guid guid = APINULLGuid;
        Command("Create", [&] {
            API_Element elem;
            API_ElementMemo memo{};
            elem.header.typeID = API_ObjectID;
            ASSERT_EQ(ACAPI_Element_GetDefaults(&elem, &memo), NoError);
            // The defaults may bring their own parameter handle. It is released here because
            // GetParams below stores a new one in the same field.
            if (memo.params != nullptr) ACAPI_DisposeAddParHdl(&memo.params);
            const Int32 libInd = HostWorld::FindLibPart(part);
            ASSERT_GT(libInd, 0);
            double a = 0, b = 0;
            Int32 n = 0;
            // The sizes a and b and the count n are just outputs the call asks for. The element
            // keeps the sizes from the defaults, and only the parameters are passed on.
            ASSERT_EQ(ACAPI_LibPart_GetParams(libInd, &a, &b, &n, &memo.params), NoError);
            elem.object.libInd = libInd;
            elem.object.pos = API_Coord{x, y};
            elem.header.layer = layer;
            ASSERT_EQ(ACAPI_Element_Create(&elem, &memo), NoError);
            guid = elem.header.guid;
            ACAPI_DisposeElemMemoHdls(&memo);
        });
        return guid;
    }

    // Any type other than API_PolyLineID takes the spline branch. Both shapes run from (0, 0) to
    // (10, 0).
    API_Guid CreatePolyline(API_AttributeIndex layer = 1, API_ElemTypeID type = API_PolyLineID)
    {
        API_Guid guid = APINULLGuid;
        Command("Create line", [&] {
            API_Element elem;
            API_ElementMemo memo{};
            elem.header.typeID = type;
            elem.header.layer = layer;
            if (type == API_PolyLineID) {
                // Polyline coordinates count from 1, so two vertices need three entries. Entry 0,
                // here (-1, 0), is filler, and the second value of pends is 2, the index of the
                // last vertex.
                elem.polyLine.poly.nCoords = 2;
                elem.polyLine.poly.nSubPolys = 1;
                memo.pends = reinterpret_cast<Int32**>(BMAllocateHandle(2 * sizeof(Int32)));
                (*memo.pends)[0] = 0;
                (*memo.pends)[1] = 2;
                memo.coords = reinterpret_cast<API_Coord**>(BMAllocateHandle(3 * sizeof(API_Coord)));
                (*memo.coords)[0] = API_Coord{-1, 0};
                (*memo.coords)[1] = API_Coord{0, 0};
                (*memo.coords)[2] = API_Coord{10, 0};
            } else {
                // A spline keeps its control points from entry 0, with one direction record each.
                memo.coords = reinterpret_cast<API_Coord**>(BMAllocateHandle(2 * sizeof(API_Coord)));
                (*memo.coords)[0] = API_Coord{0, 0};
                (*memo.coords)[1] = API_Coord{10, 0};
                // Both handle lengths are 1 and the angle is 0, so the tangents lie along the x
                // axis and the curve stays straight.
                memo.bezierDirs = reinterpret_cast<API_SplineDir**>(BMAllocateHandle(2 * sizeof(API_SplineDir)));
                (*memo.bezierDirs)[0] = API_SplineDir{1.0, 1.0, 0.0};
                (*memo.bezierDirs)[1] = API_SplineDir{1.0, 1.0, 0.0};
            }
            ASSERT_EQ(ACAPI_Element_Create(&elem, &memo), NoError);
            guid = elem.header.guid;
            ACAPI_DisposeElemMemoHdls(&memo);
        });
        return guid;
    }

    // The fill is a square from (-5, -5) to (20, 20), which encloses the line of CreatePolyline
    // and the default position of CreateObject.
    API_Guid CreateFill(API_AttributeIndex layer = 1)
    {
        API_Guid guid = APINULLGuid;
        Command("Create fill", [&] {
            API_Element elem;
            API_ElementMemo memo{};
            elem.header.typeID = API_HatchID;
            elem.header.layer = layer;
            // The contour repeats its first point at the end, and nCoords counts that closing
            // point: four corners give 5.
            const API_Coord pts[5] = {{-5, -5}, {20, -5}, {20, 20}, {-5, 20}, {-5, -5}};
            elem.hatch.poly.nCoords = 5;
            elem.hatch.poly.nSubPolys = 1;
            // One entry more than nCoords, because point i goes to entry i + 1. The closing point
            // lands in entry 5, the value that pends holds as the contour's end.
            memo.coords = reinterpret_cast<API_Coord**>(BMAllocateHandle(6 * sizeof(API_Coord)));
            for (int i = 0; i < 5; ++i) (*memo.coords)[i + 1] = pts[i];
            memo.pends = reinterpret_cast<Int32**>(BMAllocateHandle(2 * sizeof(Int32)));
            (*memo.pends)[0] = 0;
            (*memo.pends)[1] = 5;
            ASSERT_EQ(ACAPI_Element_Create(&elem, &memo), NoError);
            guid = elem.header.guid;
            ACAPI_DisposeElemMemoHdls(&memo);
        });
        return guid;
    }

    void Link(const API_Guid& from, const API_Guid& to, LinkFlag flag)
    {
        Command("Link", [&] { ASSERT_EQ(ACAPI_Element_Link(from, to, flag), NoError); });
    }

    // Changes one parameter of the element inside a command.
    template <class F>
    void SetParam(const API_Guid& guid, const char* name, F change)
    {
        // The whole parameter list is read, one entry is altered in place and the list is written
        // back. An unknown name stops at the index check, before anything is written.
        Command("Set parameter", [&] {
            API_ElementMemo memo{};
            ASSERT_EQ(ACAPI_Element_GetMemo(guid, &memo, APIMemoMask_AddPars), NoError);
            const Int32 i = ParamIndex(memo.params, name);
            ASSERT_GE(i, 0) << name;
            change((*memo.params)[i]);
            ASSERT_EQ(ACAPI_Element_ChangeMemo(guid, APIMemoMask_AddPars, &memo), NoError);
            ACAPI_DisposeElemMemoHdls(&memo);
        });
    }

    void SetNumber(const API_Guid& guid, const char* name, double value)
    {
        SetParam(guid, name, [&](API_AddParType& p) { p.value.real = value; });
    }

    void SetText(const API_Guid& guid, const char* name, const std::u16string& value)
    {
        SetParam(guid, name, [&](API_AddParType& p) {
            // Zeroing the buffer first removes the tail of a longer old text and supplies the
            // terminator, since only the characters of value are copied. The text must therefore
            // be shorter than uStr.
            std::memset(p.value.uStr, 0, sizeof(p.value.uStr));
            std::memcpy(p.value.uStr, value.data(), value.size() * sizeof(char16_t));
        });
    }

    // Returns -999 when the memo cannot be read or the name is not found, so an expectation on the
    // value fails visibly instead of reading a stray number.
    double Number(const API_Guid& guid, const char* name)
    {
        API_ElementMemo memo{};
        if (ACAPI_Element_GetMemo(guid, &memo, APIMemoMask_AddPars) != NoError) return -999;
        const Int32 i = ParamIndex(memo.params, name);
        const double v = i < 0 ? -999 : (*memo.params)[i].value.real;
        ACAPI_DisposeElemMemoHdls(&memo);
        return v;
    }

    static API_AttributeIndex LayerOf(const API_Guid& guid)
    {
        API_Elem_Head header{};
        header.guid = guid;
        // An element that cannot be read, such as a deleted one, gives -1, which is no valid layer
        // index.
        if (ACAPI_Element_GetHeader(&header) != NoError) return -1;
        return header.layer;
    }

public:
    static Int32 ParamIndex(API_AddParType** params, const char* name)
    {
        if (params == nullptr) return -1;
        // The handle carries no count, so it is derived from the size in bytes: a handle of three
        // records gives n = 3 and indices 0 to 2.
        const Int32 n = BMGetHandleSize(reinterpret_cast<GSHandle>(params)) / static_cast<Int32>(sizeof(API_AddParType));
        for (Int32 i = 0; i < n; ++i)
            if (std::string((*params)[i].name) == name) return i;
        return -1;
    }

protected:

    // Marks a ridge-line object as a contour line.
    void MakeContourLine(const API_Guid& guid)
    {
        // Apart from the connection type, the record keeps the values it is constructed with.
        ConnectionData record;
        record.connectionType = ConnectionData::ConnContourLine;
        Command("Contour", [&] { ASSERT_TRUE(CDataStorage::SaveToElement(guid, ConnectionData::UserDataVersion, record)); });
    }
};

}  // namespace CategoriesTest
