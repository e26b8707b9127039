// View utilities: the polygons of an element's drawing primitives, the marker side of a cut-plane
// element and the position of a floor-plan point in a section or elevation window.
#include <cmath>

#include "HostFixture.hpp"
#include "HostWorld.hpp"
#include "foundation/RARUrud.hpp"

using namespace FoundationTest;

namespace {

template <class T>
T** Handle(const std::vector<T>& values)
{
    auto** h = reinterpret_cast<T**>(BMAllocateHandle(static_cast<GSSize>(values.size() * sizeof(T))));
    for (size_t i = 0; i < values.size(); ++i) (*h)[i] = values[i];
    return h;
}

class ViewUtilities : public HostTest {
protected:
    // A fill of one contour through the points (closed by a repeat of the first).
    API_Guid CreateFill(const std::vector<API_Coord>& pts)
    {
        API_Guid guid{};
        EXPECT_EQ(Command("Fill", [&] {
                      API_Element e;
                      e.header.typeID = API_HatchID;
                      e.header.layer = 1;
                      const Int32 n = static_cast<Int32>(pts.size()) + 1;
                      e.hatch.poly.nCoords = n;
                      e.hatch.poly.nSubPolys = 1;
                      std::vector<API_Coord> coords(1);
                      coords.insert(coords.end(), pts.begin(), pts.end());
                      coords.push_back(pts.front());
                      API_ElementMemo memo{};
                      memo.coords = Handle(coords);
                      memo.pends = Handle(std::vector<Int32>{0, n});
                      const GSErrCode err = ACAPI_Element_Create(&e, &memo);
                      ACAPI_DisposeElemMemoHdls(&memo);
                      guid = e.header.guid;
                      return err;
                  }),
                  NoError);
        return guid;
    }

    // A cut-plane element of two segments, (2, 5)-(12, 5) and (12, 5)-(12, 15), whose marker (the second
    // distance coordinate) is at `marker`.
    API_Guid CreateCutPlane(const API_Coord& marker, API_Element* element, API_ElementMemo* memo)
    {
        *memo = API_ElementMemo{};
        API_SectionSegment first{}, second{};
        first.nMainCoord = 2;
        second.nMainCoord = 2;
        memo->sectionSegments = Handle(std::vector<API_SectionSegment>{first, second});
        memo->sectionSegmentMainCoords = Handle(std::vector<API_Coord>{{2, 5}, {12, 5}, {12, 5}, {12, 15}});
        memo->sectionSegmentDistCoords = Handle(std::vector<API_Coord>{{0, 0}, marker});
        element->header.typeID = API_CutPlaneID;
        element->header.layer = 1;
        element->cutPlane.nSegments = 2;
        element->cutPlane.nMainCoords = 4;
        element->cutPlane.nDistCoords = 2;
        EXPECT_EQ(Command("Cut plane", [&] { return ACAPI_Element_Create(element, memo); }), NoError);
        return element->header.guid;
    }
};

TEST_F(ViewUtilities, PolygonsOfTheDrawingPrimitives)
{
    const API_Guid fill = CreateFill({{0, 0}, {3, 0}, {3, 2}, {0, 2}});
    const API_Guid object = CreateObject(testPart, 0, 0);

    // The control primitive empties the list first; the fill's polygon follows.
    Geometry::CustomMultiIrregularPolygon2D polygons;
    polygons.Push(Geometry::CustomIrregularPolygon2D(GS::Array<Geometry::Coord>{{0, 0}, {1, 0}, {1, 1}}));
    ASSERT_EQ(RARUrud::GetElemPolgons(fill, polygons), NoError);
    ASSERT_EQ(polygons.GetSize(), 1u);
    EXPECT_NEAR(polygons[0].CalcArea(), 6.0, 1e-12);
    EXPECT_EQ(RARUrud::actPolygons, nullptr);  // the caller's list is not reachable after the call

    // An element without polygons leaves the list empty; an unknown element is the host's error.
    ASSERT_EQ(RARUrud::GetElemPolgons(object, polygons), NoError);
    EXPECT_TRUE(polygons.IsEmpty());
    EXPECT_EQ(RARUrud::GetElemPolgons(APINULLGuid, polygons), static_cast<GSErrCode>(0x8106012E));

    // Without a list the callback does nothing.
    API_PrimElement ctrl;
    ctrl.header.typeID = API_PrimCtrlBeginID;
    EXPECT_EQ(RARUrud::GetPolygonsShapePrims(&ctrl, nullptr, nullptr, nullptr), NoError);
}

TEST_F(ViewUtilities, MarkerSideOfTheShownSegment)
{
    API_Element element;
    API_ElementMemo memo{};
    CreateCutPlane({7, 8}, &element, &memo);

    struct Row {
        API_DatabaseTypeID window;
        Int32 index;
        API_Coord marker;
        bool left;
    };
    // A section or elevation shows the first segment whatever its window's number; an interior
    // elevation the segment its window numbers (main coordinates counted over the segments before it).
    for (const Row& row : {Row{APIWind_SectionID, 1, {7, 8}, true}, Row{APIWind_SectionID, 0, {7, 2}, false},
                           Row{APIWind_ElevationID, 0, {7, 8}, true}, Row{APIWind_InteriorElevationID, 1, {7, 8}, true},
                           Row{APIWind_InteriorElevationID, 1, {14, 8}, false},
                           Row{APIWind_InteriorElevationID, 0, {14, 8}, true}}) {
        (*memo.sectionSegmentDistCoords)[1] = row.marker;
        API_WindowInfo window{};
        window.typeID = row.window;
        window.index = row.index;
        EXPECT_EQ(RARUrud::IsSectionLeftDir(&element, &memo, &window), row.left)
            << "window " << row.window << " segment " << row.index << " marker " << row.marker.x << ", " << row.marker.y;
    }
    // A memo without the segment's coordinates has no side.
    API_ElementMemo empty{};
    EXPECT_FALSE(RARUrud::IsSectionLeftDir(&element, &empty, nullptr));
    ACAPI_DisposeElemMemoHdls(&memo);
}

TEST_F(ViewUtilities, PointsProjectedIntoTheSectionWindow)
{
    API_Element element;
    API_ElementMemo memo{};
    const API_Guid left = CreateCutPlane({7, 8}, &element, &memo);
    ACAPI_DisposeElemMemoHdls(&memo);
    const API_Guid right = CreateCutPlane({7, 2}, &element, &memo);
    ACAPI_DisposeElemMemoHdls(&memo);

    double h = -99, v = -99;
    // The floor plan is no projected view: the outputs stay.
    RARUrud::TransformCoordinateToProjectedView(4, 1, 2, &h, &v);
    EXPECT_EQ(h, -99.0);
    EXPECT_EQ(v, -99.0);

    // The origin projects to (0, 5): a point projecting right of it lies at +distance with the marker on
    // the left, at -distance with the marker on the right; the height is z.
    HostWorld::SetCurrentWindow(APIWind_SectionID, left);
    RARUrud::TransformCoordinateToProjectedView(7, 1, 2.5, &h, &v);
    EXPECT_NEAR(h, 7.0, 1e-12);
    EXPECT_EQ(v, 2.5);
    EXPECT_EQ(HostWorld::CurrentDatabaseType(), APIWind_SectionID);  // switched back

    HostWorld::SetCurrentWindow(APIWind_ElevationID, right);
    RARUrud::TransformCoordinateToProjectedView(7, 1, 2.5, &h, &v);
    EXPECT_NEAR(h, -7.0, 1e-12);
    EXPECT_EQ(HostWorld::CurrentDatabaseType(), APIWind_ElevationID);

    // An interior elevation of the second segment, (12, 5)-(12, 15): the origin projects to (12, 0).
    API_WindowInfo window{};
    window.typeID = APIWind_InteriorElevationID;
    window.index = 1;
    window.databaseUnId = left;
    ASSERT_EQ(ACAPI_Automate(APIDo_ChangeWindowID, &window), NoError);
    RARUrud::TransformCoordinateToProjectedView(3, 9, 0, &h, &v);
    EXPECT_NEAR(h, 9.0, 1e-12);  // the marker (7, 8) lies left of (12, 5)-(12, 15)
    EXPECT_EQ(HostWorld::CurrentDatabaseType(), APIWind_InteriorElevationID);
}

}  // namespace
