// Ridge lines: a ridge-line object on a 2D polyline or spline with the spot levels standing on the line's
// vertices, tied as the ridge-line command ties them; readers of its vertices; and the user's side of the
// ridge-line commands (selection, typed heights, the palette's checkmark, a category with layers of its own).
#pragma once

#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "LevelsFixture.hpp"

namespace LevelsTest {

using Row = std::array<double, 3>;

class RidgeFixture : public LevelsFixture {
protected:
    // Every queued answer was used as expected.
    void TearDown() override
    {
        EXPECT_EQ(HostUI::TakeFailedAnswerChecks(), std::vector<std::string>());
        EXPECT_EQ(HostUI::UnusedAnswers(), std::vector<std::string>());
        LevelsFixture::TearDown();
    }

    // A spline through the control points, each with its direction (radians) and handle lengths.
    static API_Guid Spline(const std::vector<API_Coord>& points, const std::vector<API_SplineDir>& dirs)
    {
        API_Guid guid{};
        EXPECT_EQ(ACAPI_CallUndoableCommand("Spline", [&]() -> GSErrCode {
                      API_Element e;
                      e.header.typeID = API_SplineID;
                      ACAPI_Element_GetDefaults(&e, nullptr);
                      e.header.layer = 1;
                      API_ElementMemo memo;
                      std::memset(static_cast<void*>(&memo), 0, sizeof memo);
                      memo.coords = reinterpret_cast<API_Coord**>(BMAllocateHandle(static_cast<GSSize>(points.size() * sizeof(API_Coord))));
                      memo.bezierDirs = reinterpret_cast<API_SplineDir**>(BMAllocateHandle(static_cast<GSSize>(dirs.size() * sizeof(API_SplineDir))));
                      for (std::size_t i = 0; i < points.size(); ++i) (*memo.coords)[i] = points[i];
                      for (std::size_t i = 0; i < dirs.size(); ++i) (*memo.bezierDirs)[i] = dirs[i];
                      const GSErrCode err = ACAPI_Element_Create(&e, &memo);
                      ACAPI_DisposeElemMemoHdls(&memo);
                      guid = e.header.guid;
                      return err;
                  }),
                  NoError);
        return guid;
    }

    // A polyline with arcs (begin vertex, end vertex, signed angle; 1-based vertices).
    static API_Guid ArcPolyline(const std::vector<API_Coord>& points, const std::vector<API_PolyArc>& arcs)
    {
        return CreatePolyline(points, 1, arcs);
    }

    // The vertices the update computes for the ridge object (its memo is not written back).
    static std::vector<Row> Computed(const API_Guid& ridge, const API_Guid& line, bool levelSplines = false)
    {
        API_Element element = Element(ridge);
        API_ElementMemo memo{};
        EXPECT_EQ(ACAPI_Element_GetMemo(ridge, &memo, APIMemoMask_AddPars), NoError);
        EXPECT_EQ(ACAPI_CallUndoableCommand("Compute", [&]() -> GSErrCode {
                      addOn->UpdateRidgeLineCoordinates(element, memo, line, levelSplines);
                      return NoError;
                  }),
                  NoError);
        const std::vector<Row> rows = RowsOf(memo, "pCoordinates");
        ACAPI_DisposeElemMemoHdls(&memo);
        return rows;
    }

    static std::vector<Row> RowsOf(const API_ElementMemo& memo, const char* name)
    {
        std::vector<Row> rows;
        const Int32 i = RARUrud::GetParamIndex(name, memo.params);
        if (i < 0) return rows;
        const API_AddParType& p = (*memo.params)[i];
        for (Int32 r = 0; r < p.dim1; ++r)
            rows.push_back(Row{RARUrud::GetDimReal(p, r, 0), RARUrud::GetDimReal(p, r, 1), RARUrud::GetDimReal(p, r, 2)});
        return rows;
    }
    static std::vector<Row> Stored(const API_Guid& ridge)
    {
        API_ElementMemo memo{};
        EXPECT_EQ(ACAPI_Element_GetMemo(ridge, &memo, APIMemoMask_AddPars), NoError);
        const std::vector<Row> rows = RowsOf(memo, "pCoordinates");
        ACAPI_DisposeElemMemoHdls(&memo);
        return rows;
    }
    // Replaces a ridge object's vertices (relative rows), as a set-up.
    static void SetRows(const API_Guid& ridge, const std::vector<Row>& rows)
    {
        ASSERT_EQ(ACAPI_CallUndoableCommand("Rows", [&]() -> GSErrCode {
                      API_ElementMemo memo{};
                      ACAPI_Element_GetMemo(ridge, &memo, APIMemoMask_AddPars);
                      GS::PagedArray<double, 8u> values;
                      for (const Row& r : rows)
                          for (double v : r) values.Push(v);
                      RARUrud::SetParamArray((*memo.params)[RARUrud::GetParamIndex("pCoordinates", memo.params)], values, 3, 0);
                      const GSErrCode err = ACAPI_Element_ChangeMemo(ridge, APIMemoMask_AddPars, &memo);
                      ACAPI_DisposeElemMemoHdls(&memo);
                      return err;
                  }),
                  NoError);
    }
    // Two plan points within the test tolerance.
    static void ExpectAt(const API_Coord& actual, double x, double y, double tol = 1e-9)
    {
        EXPECT_NEAR(actual.x, x, tol);
        EXPECT_NEAR(actual.y, y, tol);
    }

    // An element of the type from the tool's defaults on layer 1, its fields set by `set`.
    static API_Guid Build(API_ElemTypeID type, const std::function<void(API_Element&)>& set)
    {
        API_Guid guid{};
        EXPECT_EQ(ACAPI_CallUndoableCommand("Build", [&]() -> GSErrCode {
                      API_Element e;
                      e.header.typeID = type;
                      ACAPI_Element_GetDefaults(&e, nullptr);
                      e.header.layer = 1;
                      set(e);
                      const GSErrCode err = ACAPI_Element_Create(&e, nullptr);
                      guid = e.header.guid;
                      return err;
                  }),
                  NoError);
        return guid;
    }
    static API_Guid Line(double x1, double y1, double x2, double y2)
    {
        return Build(API_LineID, [&](API_Element& e) {
            e.line.begC = {x1, y1};
            e.line.endC = {x2, y2};
        });
    }
    // An arc element: centre, radius, angles (radians), clockwise when reflected.
    static API_Guid ArcElement(double cx, double cy, double r, double begAng, double endAng, bool reflected = false)
    {
        return Build(API_ArcID, [&](API_Element& e) {
            e.arc.origC = {cx, cy};
            e.arc.r = r;
            e.arc.begAng = begAng;
            e.arc.endAng = endAng;
            e.arc.reflected = reflected;
        });
    }
    // Changes fields of an element (those under `mask`) as a set-up.
    static void Change(const API_Guid& guid, const std::function<void(API_Element&, API_Element&)>& set)
    {
        ASSERT_EQ(ACAPI_CallUndoableCommand("Change", [&]() -> GSErrCode {
                      API_Element e = Element(guid);
                      API_Element mask;
                      ACAPI_ELEMENT_MASK_CLEAR(mask);
                      set(e, mask);
                      return ACAPI_Element_Change(&e, &mask, nullptr, 0, true);
                  }),
                  NoError);
    }
    static void CloseSpline(const API_Guid& spline)
    {
        Change(spline, [](API_Element& e, API_Element& mask) {
            e.spline.closed = true;
            ACAPI_ELEMENT_MASK_SET(mask, API_SplineType, closed);
        });
    }
    // A spline with directions from the neighbouring points, as a user draws it.
    static API_Guid SmoothSpline(const std::vector<API_Coord>& points, bool closed = false)
    {
        std::vector<API_SplineDir> dirs;
        const std::size_t n = points.size();
        for (std::size_t i = 0; i < n; ++i) {
            const API_Coord a = points[i == 0 ? (closed ? n - 1 : 0) : i - 1];
            const API_Coord b = points[i + 1 == n ? (closed ? 0 : n - 1) : i + 1];
            const double len = std::hypot(b.x - a.x, b.y - a.y) / 6.0;
            dirs.push_back(API_SplineDir{len, len, std::atan2(b.y - a.y, b.x - a.x)});
        }
        const API_Guid guid = Spline(points, dirs);
        if (closed) CloseSpline(guid);
        return guid;
    }

    static void Select(const std::vector<API_Guid>& guids)
    {
        HostServices::UserDeselectAll();
        if (!guids.empty()) {
            ASSERT_EQ(HostServices::UserSelect(guids), NoError);
        }
        HostServices::DrainEventLoop();
    }

    // The user's side of the ridge-line height palette while an input waits.
    static void TypeRidgeHeight(const std::string& text)
    {
        During([text] { HostUI::TypeText(HostUI::FindWindow(ContourPalette::ResourceId), ContourPalette::HeightItem, text); });
    }
    static void Checkmark()
    {
        During([] { HostUI::Click(HostUI::FindWindow(ContourPalette::ResourceId), ContourPalette::CheckmarkItem); });
    }
    // The whole polyline input after its start point (open, as drawn); arcs[i] bends the edge to points[i].
    static void DrawPolyline(const std::vector<API_Coord>& points, const std::vector<double>& arcs = {})
    {
        HostUI::InputAction a;
        a.kind = HostUI::InputAction::Poly;
        for (const API_Coord& p : points) a.points.push_back(API_Coord3D{p.x, p.y, 0.0});
        a.arcs = arcs;
        a.closePoly = false;
        HostUI::QueueInput(a);
    }

    // The layers of the active category: a category of its own whose slots are new layers.
    struct SiteLayers {
        API_AttributeIndex spot, fall, ridge, contour, surface, main;
    };
    static SiteLayers SiteCategory()
    {
        SiteLayers l{HostWorld::CreateLayer("Spots"),   HostWorld::CreateLayer("Falls"),    HostWorld::CreateLayer("Ridges"),
                     HostWorld::CreateLayer("Contours"), HostWorld::CreateLayer("Surfaces"), HostWorld::CreateLayer("Site")};
        EXPECT_TRUE(addOn->categories.AddCategory("Site", l.spot, l.fall, l.ridge, l.contour, l.surface, l.main));
        EXPECT_TRUE(addOn->categories.SetActIndex(static_cast<Int32>(addOn->categories.names.GetSize())));
        return l;
    }

    // The ridge object standing on the 2D line (null when none).
    static API_Guid RidgeOn(const API_Guid& line) { return addOn->GetRidge3DGuidForRidge2D(line); }
    // Elements of a type made after `before` (a count of that type's elements), in creation order.
    static std::vector<API_Guid> MadeAfter(API_ElemTypeID type, std::size_t before)
    {
        std::vector<API_Guid> all = HostWorld::Elements(type);
        return std::vector<API_Guid>(all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())), all.end());
    }

    // The line's vertices (polylines from entry 1, splines from entry 0).
    static std::vector<API_Coord> Vertices(const API_Guid& line)
    {
        API_Element e = Element(line);
        API_ElementMemo memo{};
        EXPECT_EQ(ACAPI_Element_GetMemo(line, &memo, APIMemoMask_Polygon), NoError);
        std::vector<API_Coord> out;
        const Int32 n = static_cast<Int32>(BMGetHandleSize(reinterpret_cast<GSHandle>(memo.coords)) / sizeof(API_Coord));
        for (Int32 k = e.header.typeID == API_PolyLineID ? 1 : 0; k < n; ++k) out.push_back((*memo.coords)[k]);
        ACAPI_DisposeElemMemoHdls(&memo);
        return out;
    }
};

}  // namespace LevelsTest
