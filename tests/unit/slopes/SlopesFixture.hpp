// The add-on loaded in a new project, with terrains whose triangles a test gives (so that feet and hits
// can be computed by hand), ridge lines through absolute points and readers of slopes.
#pragma once

#include <cmath>
#include <vector>

#include "../surface/SurfaceFixture.hpp"
#include "core/Tervalon.hpp"

namespace SlopesTest {

using namespace SurfaceTest;

constexpr double kTol = 1e-6;

// The planar terrain of the tests: one large triangle at height z, so that no triangle edge crosses the
// slopes near the origin.
inline std::vector<Geometry::Triangle3D> LargeTriangle(double z = 0.0)
{
    return {Geometry::Triangle3D(API_Coord3D{-400, -400, z}, API_Coord3D{400, -400, z}, API_Coord3D{0, 400, z})};
}

inline TypVektor<Geometry::Triangle3D> List(const std::vector<Geometry::Triangle3D>& triangles)
{
    TypVektor<Geometry::Triangle3D> list;
    for (const Geometry::Triangle3D& t : triangles) list.Append(t);
    return list;
}

class SlopesFixture : public SurfaceFixture {
protected:
    // Every alert answered was the one expected (its type and text).
    void TearDown() override
    {
        EXPECT_EQ(HostUI::TakeFailedAnswerChecks(), std::vector<std::string>());
        SurfaceFixture::TearDown();
    }

    // A terrain surface object at the origin whose stored triangles are the given absolute ones, on a story
    // (its level 0). Its outline is the bounding square of the triangles.
    static API_Guid Terrain(const std::vector<Geometry::Triangle3D>& triangles, Int16 story = 0, API_AttributeIndex layer = 1)
    {
        const double base = RARUrud::GetFloorHeight(story);
        std::vector<double> rows;
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        for (const Geometry::Triangle3D& t : triangles)
            for (int k = 0; k < 3; ++k) {
                rows.insert(rows.end(), {t[k].x, t[k].y, t[k].z - base});
                x0 = std::min(x0, t[k].x), y0 = std::min(y0, t[k].y), x1 = std::max(x1, t[k].x), y1 = std::max(y1, t[k].y);
            }
        API_AddParType** params = PartParams(Tervalon::SubTypeSurface);
        SetRows(params, "pArrayTriangles", rows, 9);
        const std::vector<double> square = {x0, y0, x1, y0, x1, y1, x0, y1, x0, y0};
        SetRows(params, "pArrayEdgePoints", {x0, y0, 0, x1, y0, 0, x1, y1, 0, x0, y1, 0, x0, y0, 0}, 3);
        SetRows(params, "pArrayPolyPoints", square, 2);
        SetRows(params, "pArraySectPoints", square, 2);
        return Place(Tervalon::SubTypeSurface, {0, 0}, 0.0, params, layer, story);
    }

    static API_Coord3D At(const std::vector<double>& rows, std::size_t r, const API_Element& object)
    {
        return API_Coord3D{rows[3 * r] + object.object.pos.x, rows[3 * r + 1] + object.object.pos.y,
                           rows[3 * r + 2] + object.object.level + RARUrud::GetFloorHeight(object.header.floorInd)};
    }
    // The absolute points of a line object's "pCoordinates".
    static std::vector<API_Coord3D> Points(const API_Guid& line)
    {
        const std::vector<double> rows = Values(line, "pCoordinates");
        const API_Element e = Element(line);
        std::vector<API_Coord3D> points;
        for (std::size_t r = 0; r + 2 < rows.size(); r += 3) points.push_back(At(rows, r / 3, e));
        return points;
    }
    // Replaces a ridge line's vertices (relative to its object) by a set-up change: the slopes on it are
    // not told.
    static void SetVertices(const API_Guid& ridge, const std::vector<double>& rows)
    {
        ASSERT_EQ(ACAPI_CallUndoableCommand("Vertices", [&]() -> GSErrCode {
                      API_ElementMemo memo{};
                      ACAPI_Element_GetMemo(ridge, &memo, APIMemoMask_AddPars);
                      SetRows(memo.params, "pCoordinates", rows, 3);
                      const GSErrCode err = ACAPI_Element_ChangeMemo(ridge, APIMemoMask_AddPars, &memo);
                      ACAPI_DisposeElemMemoHdls(&memo);
                      return err;
                  }),
                  NoError);
    }
};

inline void ExpectPoint(const API_Coord3D& actual, const API_Coord3D& expected, const char* what = "")
{
    EXPECT_NEAR(actual.x, expected.x, kTol) << what;
    EXPECT_NEAR(actual.y, expected.y, kTol) << what;
    EXPECT_NEAR(actual.z, expected.z, kTol) << what;
}

inline void ExpectPoints(const std::vector<API_Coord3D>& actual, const std::vector<API_Coord3D>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) ExpectPoint(actual[i], expected[i], std::to_string(i).c_str());
}

inline std::vector<API_Coord3D> Std(const GS::Array<API_Coord3D>& points)
{
    std::vector<API_Coord3D> v;
    for (const API_Coord3D& p : points) v.push_back(p);
    return v;
}

}  // namespace SlopesTest
