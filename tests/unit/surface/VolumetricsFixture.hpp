// Terrain surfaces whose spot levels lie on planes, and volumetrics surfaces made of them with the
// volumetrics command as a user runs it: both surfaces selected, the boundary drawn, the stamp clicked.
#pragma once

#include <string>
#include <vector>

#include "SurfaceFixture.hpp"
#include "VolumetricsChecks.hpp"
#include "surface/Volumetrics.hpp"

namespace VolumetricsTest {

using namespace SurfaceTest;
using namespace VolumetricsChecks;

constexpr short CategoryExisting = 1;  // list positions of the categories a new project has
constexpr short CategoryNew = 2;
constexpr double UpperStoryLevel = 3.0;

class VolumetricsFixture : public SurfaceFixture {
protected:
    void SetUp() override
    {
        SurfaceFixture::SetUp();
        HostWorld::SetStories(0, {{0.0, "Ground"}, {UpperStoryLevel, "First"}}, 0);
    }

    static double StoryLevel(Int16 story) { return story == 1 ? UpperStoryLevel : 0.0; }

    // A terrain surface in the category (list position) on the story, whose spot levels stand at the points
    // of a jittered grid with their absolute heights on the plane, on a fill of the ring.
    static API_Guid PlanarSurface(const PlaneZ& plane, const PlanRing& fillRing, short category, Int16 story = 0, unsigned seed = 1,
                                  double x0 = -3, double y0 = -3, int nx = 14, int ny = 10, double step = 2.0)
    {
        EXPECT_TRUE(addOn->categories.SetActIndex(category));
        HostWorld::SetActiveStory(story);
        std::vector<API_Guid> spots;
        for (const API_Coord3D& p : JitteredPoints(x0, y0, nx, ny, step, 0.35, seed, plane))
            spots.push_back(Spot(p.x, p.y, p.z - StoryLevel(story), story));
        std::vector<API_Coord> ring;
        for (const Geometry::Coord& c : fillRing) ring.push_back(c);
        const API_Guid surface = Create(spots, Fill({ring}));
        HostWorld::SetActiveStory(0);
        HostServices::DrainEventLoop();
        return surface;
    }

    // The volumetrics command with the two surfaces selected, the boundary drawn from its first point, the
    // stamp clicked; the new volumetrics surface (null when none was made).
    static API_Guid RunVolumetrics(const std::vector<API_Guid>& selected, const PlanRing& boundary, const API_Coord& stamp)
    {
        HostServices::UserSelect(selected);
        QueueBoundary(boundary);
        Click(stamp.x, stamp.y);
        const std::vector<API_Guid> before = HostWorld::Elements(API_ObjectID);
        addOn->CreateVolumetricsSurface();
        HostServices::DrainEventLoop();
        for (const API_Guid& guid : HostWorld::Elements(API_ObjectID))
            if (std::find(before.begin(), before.end(), guid) == before.end()) return guid;
        return APINULLGuid;
    }

    // The boundary's input: a click at its first point, then the rest of it, closed by the user.
    static void QueueBoundary(const PlanRing& boundary)
    {
        Click(boundary[0].x, boundary[0].y);
        HostUI::InputAction poly;
        poly.kind = HostUI::InputAction::Poly;
        for (std::size_t i = 1; i < boundary.size(); ++i) poly.points.push_back(API_Coord3D{boundary[i].x, boundary[i].y, 0.0});
        poly.closePoly = true;
        HostUI::QueueInput(poly);
    }

    // The sums the surface's table is made of.
    static CutFill Sums(const API_Guid& surface)
    {
        const API_Element element = Element(surface);
        API_ElementMemo memo{};
        EXPECT_EQ(ACAPI_Element_GetMemo(surface, &memo, APIMemoMask_AddPars), NoError);
        const CutFill sums = Volumetrics::SurfaceSums(element, memo.params);
        ACAPI_DisposeElemMemoHdls(&memo);
        return sums;
    }

    // The table's cells, row by row (label, value).
    static std::vector<std::string> Sheet(const API_Guid& surface)
    {
        API_ElementMemo memo{};
        EXPECT_EQ(ACAPI_Element_GetMemo(surface, &memo, APIMemoMask_AddPars), NoError);
        std::vector<std::string> cells;
        const Int32 i = RARUrud::GetParamIndex("tSheet", memo.params);
        if (i >= 0 && (*memo.params)[i].typeMod == API_ParArray) {
            const API_AddParType* p = &(*memo.params)[i];
            for (Int32 r = 0; r < p->dim1; ++r)
                for (Int32 c = 0; c < std::max<Int32>(p->dim2, 1); ++c) {
                    char16_t text[API_UAddParStrLen] = {};
                    RARUrud::GetDimText(*p, r, c, text);
                    cells.push_back(GS::UniString(text).ToUtf8());
                }
        }
        ACAPI_DisposeElemMemoHdls(&memo);
        return cells;
    }

    // A number parameter of the element.
    static double Number(const API_Guid& guid, const char* name)
    {
        API_ElementMemo memo{};
        EXPECT_EQ(ACAPI_Element_GetMemo(guid, &memo, APIMemoMask_AddPars), NoError);
        const double v = SurfaceElements::Number(memo.params, name, std::nan(""));
        ACAPI_DisposeElemMemoHdls(&memo);
        return v;
    }

    // The member spot level of the surface nearest the plan point.
    static API_Guid MemberNear(const API_Guid& surface, double x, double y)
    {
        API_Guid found{};
        double best = 1e300;
        for (const auto& [target, flag] : SurfaceElements::LinksOf(surface)) {
            if (flag != LinkSurfaceSpotLevel) continue;
            const API_Element e = Element(target);
            const double d = std::hypot(e.object.pos.x - x, e.object.pos.y - y);
            if (d < best) best = d, found = target;
        }
        return found;
    }

    static GSFlags FlagOf(const API_Guid& from, const API_Guid& to)
    {
        GSFlags f = -1;
        return ACAPI_Element_GetLinkFlags(from, to, &f) == NoError ? f : -1;
    }

    static bool PaletteOpen() { return HostUI::FindWindow(VolumetricsPalette::ResourceId) != 0; }
};

}  // namespace VolumetricsTest
