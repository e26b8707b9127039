// The add-on loaded in a new project, with builders of what a terrain surface is made of: spot levels,
// ridge lines (a ridge-line object whose "pCoordinates" hold its vertices, on a polyline it is linked
// to), boundary fills with holes, and readers of what a surface stores.
#pragma once

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "../levels/LevelsFixture.hpp"
#include "SurfaceBuilders.hpp"
#include "TriangulationChecks.hpp"
#include "surface/SurfaceElements.hpp"

namespace SurfaceTest {

using namespace LevelsTest;
using Ring = std::vector<API_Coord>;

// The convex hull of plan points, counter-clockwise, strictly convex (exact turns), not closed.
inline std::vector<TriCheck::Pt> ConvexHull(std::vector<TriCheck::Pt> p)
{
    std::sort(p.begin(), p.end(), [](const TriCheck::Pt& a, const TriCheck::Pt& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    p.erase(std::unique(p.begin(), p.end(), [](const TriCheck::Pt& a, const TriCheck::Pt& b) { return a.x == b.x && a.y == b.y; }),
            p.end());
    if (p.size() < 3) return p;
    std::vector<TriCheck::Pt> h(2 * p.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && TriCheck::Orientation(h[k - 2], h[k - 1], p[i]) <= 0) --k;
        h[k++] = p[i];
    }
    for (std::size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && TriCheck::Orientation(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
        h[k++] = p[i - 1];
    }
    h.resize(k - 1);
    return h;
}

// A closed polygon's signed area (shoelace; the ring is not closed by a repeat).
inline double RingArea(const Ring& ring)
{
    double twice = 0.0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const API_Coord& a = ring[i];
        const API_Coord& b = ring[(i + 1) % ring.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return twice / 2.0;
}

// The part of a polygon inside a counter-clockwise triangle (Sutherland-Hodgman, the triangle convex).
inline Ring ClipToTriangle(Ring polygon, const API_Coord3D (&t)[3])
{
    for (int k = 0; k < 3 && !polygon.empty(); ++k) {
        const API_Coord a{t[k].x, t[k].y}, b{t[(k + 1) % 3].x, t[(k + 1) % 3].y};
        auto side = [&](const API_Coord& p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); };
        Ring out;
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            const API_Coord& p = polygon[i];
            const API_Coord& q = polygon[(i + 1) % polygon.size()];
            const double sp = side(p), sq = side(q);
            if (sp >= 0) out.push_back(p);
            if ((sp >= 0) != (sq >= 0)) {
                const double s = sp / (sp - sq);
                out.push_back(API_Coord{p.x + s * (q.x - p.x), p.y + s * (q.y - p.y)});
            }
        }
        polygon = out;
    }
    return polygon;
}

class SurfaceFixture : public LevelsFixture {
protected:
    // The library part's own parameter list of a kind (the caller's).
    static API_AddParType** PartParams(Tervalon::SubType kind)
    {
        double a = 0, b = 0;
        Int32 n = 0;
        API_AddParType** params = nullptr;
        EXPECT_EQ(ACAPI_LibPart_GetParams(HostWorld::FindLibPart(Tervalon::subType[kind]), &a, &b, &n, &params), NoError);
        return params;
    }

    // Replaces an array parameter by rows of `columns` values.
    static void SetRows(API_AddParType** params, const char* name, const std::vector<double>& values, Int32 columns)
    {
        API_AddParType* p = SurfaceElements::Array(params, name);
        ASSERT_NE(p, nullptr) << name;
        p->dim2 = columns;
        ASSERT_TRUE(SurfaceElements::WriteRows(*p, values, columns));
    }

    // An object of a kind at (x, y) with a story-relative level, carrying the parameter list (which it
    // takes over).
    static API_Guid Place(Tervalon::SubType kind, const API_Coord& at, double level, API_AddParType** params,
                          API_AttributeIndex layer = 1, Int16 story = 0)
    {
        API_Guid guid{};
        EXPECT_EQ(ACAPI_CallUndoableCommand("Place", [&]() -> GSErrCode {
                      API_Element e;
                      e.header.typeID = API_ObjectID;
                      ACAPI_Element_GetDefaults(&e, nullptr);
                      e.header.layer = layer;
                      e.header.floorInd = story;
                      e.object.libInd = HostWorld::FindLibPart(Tervalon::subType[kind]);
                      e.object.pos = at;
                      e.object.level = level;
                      API_ElementMemo memo{};
                      memo.params = params;
                      const GSErrCode err = ACAPI_Element_Create(&e, &memo);
                      ACAPI_DisposeElemMemoHdls(&memo);
                      guid = e.header.guid;
                      return err;
                  }),
                  NoError);
        return guid;
    }

    // A ridge line through absolute points: the object at the first point, level its height, with the
    // vertices relative to it; a polyline under it, the two linked as a ridge line and its 2D line are.
    static API_Guid Ridge(const std::vector<API_Coord3D>& points, API_AttributeIndex layer = 1, API_Guid* line = nullptr,
                          Int16 story = 0)
    {
        std::vector<double> rows;
        for (const API_Coord3D& p : points) rows.insert(rows.end(), {p.x - points[0].x, p.y - points[0].y, p.z - points[0].z});
        API_AddParType** params = PartParams(Tervalon::SubTypeRidgeLine);
        SetRows(params, "pCoordinates", rows, 3);
        const API_Guid guid = Place(Tervalon::SubTypeRidgeLine, {points[0].x, points[0].y},
                                    points[0].z - RARUrud::GetFloorHeight(story), params, layer, story);
        std::vector<API_Coord> plan;
        for (const API_Coord3D& p : points) plan.push_back({p.x, p.y});
        const API_Guid polyline = CreatePolyline(plan, layer);
        Link(guid, polyline, LinkLineGeometry);
        Link(polyline, guid, LinkChild);
        if (line != nullptr) *line = polyline;
        return guid;
    }

    static API_Guid Fill(const std::vector<Ring>& rings, API_AttributeIndex layer = 1, const std::vector<API_PolyArc>& arcs = {})
    {
        return TestSupport::MakeFill(rings, layer, arcs);
    }
    static API_Guid Create(const std::vector<API_Guid>& members, const API_Guid& fill, const std::vector<API_Guid>& excluded = {})
    {
        return TestSupport::MakeSurface(members, fill, excluded);
    }
    static std::vector<Geometry::Triangle3D> Triangles(const API_Guid& surface) { return TestSupport::SurfaceTriangles(surface); }

    // An array parameter of the element: its rows and its values.
    static std::vector<double> Values(const API_Guid& guid, const char* name, Int32* rows = nullptr, Int32* columns = nullptr)
    {
        API_ElementMemo memo{};
        EXPECT_EQ(ACAPI_Element_GetMemo(guid, &memo, APIMemoMask_AddPars), NoError);
        std::vector<double> values;
        if (const API_AddParType* p = SurfaceElements::Array(memo.params, name)) {
            const Int64 n = SurfaceElements::ValueCount(*p);
            for (Int64 i = 0; i < n; ++i) values.push_back(reinterpret_cast<const double*>(*p->value.array)[i]);
            if (rows != nullptr) *rows = p->dim1;
            if (columns != nullptr) *columns = p->dim2;
        }
        ACAPI_DisposeElemMemoHdls(&memo);
        return values;
    }

    // A number parameter of the element (not an array); -1 when it has none.
    static double Real(const API_Guid& guid, const char* name)
    {
        API_ElementMemo memo{};
        EXPECT_EQ(ACAPI_Element_GetMemo(guid, &memo, APIMemoMask_AddPars), NoError);
        const double v = SurfaceElements::Number(memo.params, name, -1.0);
        ACAPI_DisposeElemMemoHdls(&memo);
        return v;
    }

    // Changes the element's parameter list (past its locks) in one step.
    static void ChangeParams(const API_Guid& guid, const std::function<void(API_AddParType**)>& change)
    {
        API_ElementMemo memo{};
        ASSERT_EQ(ACAPI_Element_GetMemo(guid, &memo, APIMemoMask_AddPars), NoError);
        change(memo.params);
        ASSERT_EQ(ACAPI_CallUndoableCommand("Parameters", [&] {
                      return RARUrud::ForceChangeParameters(guid, &memo, APIMemoMask_AddPars, false) ? NoError : APIERR_GENERAL;
                  }),
                  NoError);
        ACAPI_DisposeElemMemoHdls(&memo);
    }

    // The user's polygon input: a click at its first point, then the polygon from it, closed.
    static void Draw(const std::vector<API_Coord>& polygon)
    {
        Click(polygon[0].x, polygon[0].y);
        HostUI::InputAction a;
        a.kind = HostUI::InputAction::Poly;
        a.closePoly = true;
        for (std::size_t i = 1; i < polygon.size(); ++i) a.points.push_back(API_Coord3D{polygon[i].x, polygon[i].y, 0});
        HostUI::QueueInput(a);
    }

    // A teamwork project in which the current member (1) holds the objects and another member (2) holds
    // the element.
    static void AnotherMemberHolds(const API_Guid& element)
    {
        HostServices::SetTeamwork(true, 1);
        HostServices::AddMember(2, "Other", "other");
        for (const API_Guid& g : HostWorld::Elements(API_ObjectID)) HostServices::SetOwner(g, 1);
        HostServices::SetOwner(element, 2);
    }

    // The triangles as the shared checks take them: points (exact repeats once) and corner numbers.
    static void AsMesh(const std::vector<Geometry::Triangle3D>& triangles, std::vector<TriCheck::Pt>& points,
                       std::vector<TriCheck::Tri>& tris, std::vector<double>* heights = nullptr)
    {
        std::map<std::pair<double, double>, int> number;
        points.clear();
        tris.clear();
        for (const Geometry::Triangle3D& t : triangles) {
            TriCheck::Tri tri{};
            for (int k = 0; k < 3; ++k) {
                const auto key = std::make_pair(t[k].x, t[k].y);
                auto found = number.find(key);
                if (found == number.end()) {
                    found = number.emplace(key, static_cast<int>(points.size())).first;
                    points.push_back({t[k].x, t[k].y});
                    if (heights != nullptr) heights->push_back(t[k].z);
                }
                tri[k] = found->second;
            }
            tris.push_back(tri);
        }
    }
};

}  // namespace SurfaceTest
