// Ridge lines as the ridge-line command ties them, before that command exists: a ridge-line object on a
// 2D polyline or spline with the spot levels standing on the line's vertices, and readers of its vertices.
#pragma once

#include <array>
#include <cmath>
#include <vector>

#include "LevelsFixture.hpp"

namespace LevelsTest {

using Row = std::array<double, 3>;

class RidgeFixture : public LevelsFixture {
protected:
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
