// Triangulating a surface's members: which elements become points and break lines, how coincident points
// merge, what too few points give, and the two filters of the candidate list.
#include "SurfaceFixture.hpp"

using namespace SurfaceTest;

namespace {

struct Result {
    TypVektor<Geometry::Triangle3D> triangles;
    TypVektor<API_Coord3D> hull, breakLines;
    TypVektor<API_Guid> ridgeLines;
};

Result Triangulate(const std::vector<API_Guid>& candidates, const std::vector<API_Guid>& excluded = {})
{
    TypVektor<API_Guid> in, out;
    for (const API_Guid& g : candidates) in.Append(g);
    for (const API_Guid& g : excluded) out.Append(g);
    Result r;
    addOn->GetTrianglesFromElems(in, r.triangles, &r.hull, &r.breakLines, r.ridgeLines, out);
    return r;
}

// The distinct vertices of the triangles with their heights.
std::map<std::pair<double, double>, double> Vertices(const Result& r)
{
    std::map<std::pair<double, double>, double> v;
    for (GS::UIndex i = 0; i < r.triangles.GetSize(); ++i)
        for (int k = 0; k < 3; ++k) v[{r.triangles[i][k].x, r.triangles[i][k].y}] = r.triangles[i][k].z;
    return v;
}

class SurfaceTriangulation : public SurfaceFixture {};

}  // namespace

TEST_F(SurfaceTriangulation, CoincidentSpotLevelsLeaveTheLowerOne)
{
    const API_Guid high = Spot(0.00005, 0, 12), low = Spot(0, 0, 10);
    const Result r = Triangulate({high, low, Spot(5, 0, 0), Spot(5, 5, 0)});
    const auto v = Vertices(r);
    ASSERT_EQ(r.triangles.GetSize(), 1u);
    EXPECT_EQ(v.count({0.00005, 0}), 0u);
    EXPECT_EQ(v.at({0, 0}), 10.0);
}

TEST_F(SurfaceTriangulation, TooFewOrCollinearPointsGiveNoTriangle)
{
    Result r = Triangulate({Spot(0, 0, 1), Spot(1, 0, 1)});
    EXPECT_TRUE(r.triangles.IsEmpty());
    EXPECT_TRUE(r.hull.IsEmpty());
    // Three on a line: the hull goes out and back, the host finds no triangle.
    r = Triangulate({Spot(0, 0, 1), Spot(2, 0, 1), Spot(1, 0, 1)});
    EXPECT_TRUE(r.triangles.IsEmpty());
    ASSERT_EQ(r.hull.GetSize(), 5u);
    EXPECT_EQ(r.hull[2].x, 2.0);
    EXPECT_EQ(r.hull[4].x, 0.0);
}

// Rows of a ridge line that are not a number, or lie beyond 7e25, are neither points nor break-line
// vertices; the other vertices are both, and a spot level lying on a ridge segment splits its break line.
TEST_F(SurfaceTriangulation, RidgeLinesGivePointsAndBreakLines)
{
    const API_Guid ridge = Ridge({{0, 0, 1}, {10, 0, 2}, {10, 10, 3}});
    API_ElementMemo memo{};
    ASSERT_EQ(ACAPI_Element_GetMemo(ridge, &memo, APIMemoMask_AddPars), NoError);
    SetRows(memo.params, "pCoordinates", {0, 0, 0, 10, 0, 1, 8e25, 3, 0, std::nan(""), 5, 0, 10, 10, 2}, 3);
    ASSERT_EQ(ACAPI_CallUndoableCommand("Rows", [&] { return RARUrud::ForceChangeParameters(ridge, &memo, APIMemoMask_AddPars, false) ? NoError : APIERR_GENERAL; }), NoError);
    ACAPI_DisposeElemMemoHdls(&memo);
    const Result r = Triangulate({ridge, Spot(5, 0, 7), Spot(0, 10, 1)});
    const auto v = Vertices(r);
    EXPECT_EQ(v.size(), 5u);
    EXPECT_EQ(v.at({10, 0}), 2.0);
    EXPECT_EQ(v.at({5, 0}), 7.0);
    ASSERT_EQ(r.ridgeLines.GetSize(), 1u);
    // (0,0)-(10,0) split at the spot level at (5, 0), then (10,0)-(10,10).
    ASSERT_EQ(r.breakLines.GetSize(), 6u);
    EXPECT_EQ(r.breakLines[1].x, 5.0);
    EXPECT_EQ(r.breakLines[2].x, 5.0);
    EXPECT_EQ(r.breakLines[5].y, 10.0);
}

// Dependants of the candidates are triangulated unless excluded or on a hidden layer; a candidate listed
// twice counts once.
TEST_F(SurfaceTriangulation, DependantsJoinUnlessExcludedOrHidden)
{
    const API_Guid a = Spot(0, 0, 1), child = Spot(4, 0, 2), grandchild = Spot(0, 4, 3), excludedChild = Spot(4, 4, 4);
    const API_AttributeIndex hidden = HostWorld::CreateLayer("hidden");
    const API_Guid hiddenChild = Spot(2, 6, 5, 0, hidden);
    HostWorld::SetLayerFlags(hidden, APILay_Hidden);
    Link(a, child, LinkChild);
    Link(child, grandchild, LinkChild);
    Link(a, excludedChild, LinkContourSibling);
    Link(a, hiddenChild, LinkChild);
    const Result r = Triangulate({a, a, Spot(-4, 0, 0)}, {excludedChild});
    const auto v = Vertices(r);
    EXPECT_EQ(v.size(), 4u);
    EXPECT_EQ(v.count({4, 0}), 1u);
    EXPECT_EQ(v.count({0, 4}), 1u);
    EXPECT_EQ(v.count({4, 4}), 0u);
    EXPECT_EQ(v.count({2, 6}), 0u);
}

TEST_F(SurfaceTriangulation, FiltersKeepTheUsedAndTheirCategory)
{
    const API_Guid ridge = Ridge({{0, 0, 1}, {4, 0, 1}});
    const API_Guid used = Spot(0, 4, 1), unused = Spot(9, 9, 1);
    TypVektor<Geometry::Triangle3D> triangles;
    triangles.Append(Geometry::Triangle3D({0, 0, 1}, {4, 0, 1}, {0, 4, 1}));
    TypVektor<API_Guid> list;
    for (const API_Guid& g : {ridge, unused, used, used}) list.Append(g);
    addOn->FilterUnusedSpotLevelsAndRidgeLinesAccordingToTriangulation(triangles, list, nullptr);
    ASSERT_EQ(list.GetSize(), 2u);
    EXPECT_EQ(list[0], used);  // spot levels before ridge lines
    EXPECT_EQ(list[1], ridge);

    API_ElementMemo memo{};
    ASSERT_EQ(ACAPI_Element_GetMemo(used, &memo, APIMemoMask_AddPars), NoError);
    SurfaceElements::SetNumber(memo.params, "iCategory", 2);
    ASSERT_EQ(ACAPI_CallUndoableCommand("Category", [&] { return RARUrud::ForceChangeParameters(used, &memo, APIMemoMask_AddPars, false) ? NoError : APIERR_GENERAL; }), NoError);
    ACAPI_DisposeElemMemoHdls(&memo);
    addOn->FilterElemListAccordingToCategory(list, 1);
    ASSERT_EQ(list.GetSize(), 1u);
    EXPECT_EQ(list[0], ridge);
}
