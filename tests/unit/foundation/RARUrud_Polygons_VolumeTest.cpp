// Volume of an element's 3D model: polygons fanned from their first vertex, or their convex parts with
// triangles turned to the polygon's normal, summed with the single-precision sixth.
#include <cmath>

#include "HostFixture.hpp"
#include "HostWorld.hpp"
#include "foundation/RARUrud.hpp"

using namespace FoundationTest;

namespace {

constexpr double kSixth = 0.1666666716337204;

// A model built from bodies given as faces (vertex lists counter-clockwise seen from outside).
struct ModelBuilder {
    HostWorld::Model3D model;

    Int32 Vert(double x, double y, double z)
    {
        model.verts.push_back(API_3DVert{x, y, z});
        return static_cast<Int32>(model.verts.size());
    }
    Int32 Vect(double x, double y, double z)
    {
        model.vects.push_back(API_3DVect{x, y, z});
        return static_cast<Int32>(model.vects.size());
    }
    // One polygon; with `reversedEdges` its edges are stored the other way round and walked backwards.
    Int32 Face(const std::vector<Int32>& verts, Int32 ivect, bool reversedEdges = false, Int32 status = 0)
    {
        API_3DPgon pgon{};
        pgon.fpedg = static_cast<Int32>(model.pedgs.size()) + 1;
        for (size_t k = 0; k < verts.size(); ++k) {
            const Int32 a = verts[k], b = verts[(k + 1) % verts.size()];
            model.edges.push_back(reversedEdges ? API_3DEdge{b, a} : API_3DEdge{a, b});
            const Int32 e = static_cast<Int32>(model.edges.size());
            model.pedgs.push_back(API_3DPedg{reversedEdges ? -e : e});
        }
        pgon.lpedg = static_cast<Int32>(model.pedgs.size());
        pgon.ivect = ivect;
        pgon.status = status;
        model.pgons.push_back(pgon);
        return static_cast<Int32>(model.pgons.size());
    }
    // A cube of side s with its lowest corner at (x, y, z); returns its top face's polygon number.
    Int32 Cube(double x, double y, double z, double s, Int32 firstPgonOfBody)
    {
        const Int32 v1 = Vert(x, y, z), v2 = Vert(x + s, y, z), v3 = Vert(x + s, y + s, z), v4 = Vert(x, y + s, z);
        const Int32 v5 = Vert(x, y, z + s), v6 = Vert(x + s, y, z + s), v7 = Vert(x + s, y + s, z + s),
                    v8 = Vert(x, y + s, z + s);
        const Int32 nz = Vect(0, 0, 1), ny = Vect(0, 1, 0), nx = Vect(1, 0, 0);
        Face({v1, v4, v3, v2}, -nz);
        const Int32 top = Face({v5, v6, v7, v8}, nz, true);
        Face({v1, v2, v6, v5}, -ny);
        Face({v3, v4, v8, v7}, ny);
        Face({v1, v5, v8, v4}, -nx);
        Face({v2, v3, v7, v6}, nx);
        model.bodies.push_back(API_3DBody{firstPgonOfBody, static_cast<Int32>(model.pgons.size())});
        return top;
    }
};

class Volume : public HostTest {};

TEST_F(Volume, ModelsAreSummedWithTheSinglePrecisionSixth)
{
    const API_Guid obj = CreateObject(testPart, 0, 0);
    API_Elem_Head head{};
    head.guid = obj;
    EXPECT_EQ(RARUrud::Get3DVolume(head), 0.0);  // no model

    // A unit cube away from the origin: six times the sixth, not 1.
    ModelBuilder cube;
    cube.Cube(2, 3, 4, 1, 1);
    HostWorld::SetElement3DModel(obj, cube.model);
    const double unit = RARUrud::Get3DVolume(head);
    EXPECT_DOUBLE_EQ(unit, 6 * kSixth);
    EXPECT_NE(unit, 1.0);

    // Convex parts: the top split into two triangles, one of them listed against the normal; the bottom
    // as one part. An invisible polygon does not count.
    ModelBuilder parts;
    const Int32 top = parts.Cube(2, 3, 4, 1, 1);
    parts.model.convexParts[top] = {{5, 6, 7}, {5, 8, 7}};
    parts.model.convexParts[1] = {{1, 4, 3, 2}};
    parts.Face({1, 2, 7}, 1, false, 1);
    parts.model.bodies.back().lpgon = static_cast<Int32>(parts.model.pgons.size());
    HostWorld::SetElement3DModel(obj, parts.model);
    EXPECT_DOUBLE_EQ(RARUrud::Get3DVolume(head), 6 * kSixth);

    // Two bodies add up; a model taken away leaves nothing.
    ModelBuilder two;
    two.Cube(0, 0, 0, 1, 1);
    two.Cube(5, 5, 5, 2, 7);
    HostWorld::SetElement3DModel(obj, two.model);
    EXPECT_DOUBLE_EQ(RARUrud::Get3DVolume(head), 9 * 6 * kSixth);
    HostWorld::SetElement3DModel(obj, HostWorld::Model3D{});
    EXPECT_EQ(RARUrud::Get3DVolume(head), 0.0);
}

}  // namespace
