// Terrain surfaces for tests in any folder: a fill with holes (and arcs), a surface the add-on makes of
// members on a fill as its creation command's confirmation does, and the triangles a surface stores.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "HostApi.hpp"
#include "core/Tervalon.hpp"

namespace TestSupport {

// A fill: the outer ring, then the holes (rings without a closing repeat); arcs name their vertices
// from 1, as the host's polygons do.
inline API_Guid MakeFill(const std::vector<std::vector<API_Coord>>& rings, API_AttributeIndex layer = 1,
                         const std::vector<API_PolyArc>& arcs = {})
{
    API_Guid guid{};
    EXPECT_EQ(ACAPI_CallUndoableCommand("Fill", [&]() -> GSErrCode {
                  std::size_t total = 0;
                  for (const auto& r : rings) total += r.size() + 1;
                  API_Element e;
                  e.header.typeID = API_HatchID;
                  ACAPI_Element_GetDefaults(&e, nullptr);
                  e.header.layer = layer;
                  e.hatch.poly.nCoords = static_cast<Int32>(total);
                  e.hatch.poly.nSubPolys = static_cast<Int32>(rings.size());
                  e.hatch.poly.nArcs = static_cast<Int32>(arcs.size());
                  API_ElementMemo memo{};
                  if (!arcs.empty()) {
                      memo.parcs = reinterpret_cast<API_PolyArc**>(BMAllocateHandle(static_cast<GSSize>(arcs.size() * sizeof(API_PolyArc))));
                      for (std::size_t i = 0; i < arcs.size(); ++i) (*memo.parcs)[i] = arcs[i];
                  }
                  memo.coords = reinterpret_cast<API_Coord**>(BMAllocateHandle(static_cast<GSSize>((total + 1) * sizeof(API_Coord))));
                  memo.pends = reinterpret_cast<Int32**>(BMAllocateHandle(static_cast<GSSize>((rings.size() + 1) * sizeof(Int32))));
                  (*memo.pends)[0] = 0;
                  Int32 k = 1;
                  for (std::size_t r = 0; r < rings.size(); ++r) {
                      for (const API_Coord& c : rings[r]) (*memo.coords)[k++] = c;
                      (*memo.coords)[k++] = rings[r][0];
                      (*memo.pends)[r + 1] = k - 1;
                  }
                  const GSErrCode err = ACAPI_Element_Create(&e, &memo);
                  ACAPI_DisposeElemMemoHdls(&memo);
                  guid = e.header.guid;
                  return err;
              }),
              NoError);
    return guid;
}

// The surface the add-on makes of the members on the fill, the excluded ones excluded, in one step.
inline API_Guid MakeSurface(const std::vector<API_Guid>& members, const API_Guid& fill, const std::vector<API_Guid>& excluded = {})
{
    TypVektor<API_Guid> list, out;
    for (const API_Guid& g : members) list.Append(g);
    for (const API_Guid& g : excluded) out.Append(g);
    API_Guid surface = APINULLGuid;
    EXPECT_TRUE(addOn->UpdateDefaultElem(Tervalon::SubTypeSurface));
    EXPECT_EQ(ACAPI_CallUndoableCommand("Create TervaSurface", [&]() -> GSErrCode {
                  API_ElementMemo memo{};
                  ACAPI_Element_GetMemo(fill, &memo, APIMemoMask_Polygon);
                  API_Guid f = fill;
                  addOn->CreateTervaSurface(list, &f, memo.coords, memo.parcs, memo.pends, out, &surface);
                  ACAPI_DisposeElemMemoHdls(&memo);
                  if (IsNullGuid(surface)) return APIERR_GENERAL;
                  addOn->SaveExcludedGuids(surface, out);
                  return NoError;
              }),
              NoError);
    return surface;
}

// The surface's stored triangles in absolute coordinates.
inline std::vector<Geometry::Triangle3D> SurfaceTriangles(const API_Guid& surface)
{
    API_Element e;
    e.header.guid = surface;
    EXPECT_EQ(ACAPI_Element_Get(&e), NoError);
    API_ElementMemo memo{};
    EXPECT_EQ(ACAPI_Element_GetMemo(surface, &memo, APIMemoMask_AddPars), NoError);
    TypVektor<Geometry::Triangle3D> list;
    Tervalon::GetTrianglesFromTervaSurface(&e, memo.params, list, nullptr);
    ACAPI_DisposeElemMemoHdls(&memo);
    std::vector<Geometry::Triangle3D> triangles;
    for (GS::UIndex i = 0; i < list.GetSize(); ++i) triangles.push_back(list[i]);
    return triangles;
}

}  // namespace TestSupport
