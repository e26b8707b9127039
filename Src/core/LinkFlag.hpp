// The flag carried by a host element link between two add-on elements. It names the relation; flags
// are compared for equality, never as bits. The host keeps at most one link per ordered pair, so a
// writer that wants another flag on an existing pair unlinks the pair and links it again
// (LinkElements below).
#pragma once

#include "HostApi.hpp"

enum LinkFlag : Int32 {
    LinkParent = 0,              // dependent -> the element it depends on
    LinkChild = 1,               // owner or parent -> dependent
    LinkSurfaceSpotLevel = 2,    // surface -> member spot level
    LinkMemberSurface = 3,       // member spot level, ridge line or boundary fill -> its surface
    LinkSurfaceRidgeLine = 4,    // surface -> member ridge line
    LinkContourSibling = 5,      // spot level -> every other spot level of the same contour line
    LinkLineGeometry = 6,        // ridge line or ridge slope -> its 2D line; 2D line <-> spot level on a vertex
    LinkSurfaceFill = 7,         // surface -> its boundary fill
    LinkVolumeFirstBase = 8,     // volumetrics surface (and its fill) -> first base surface
    LinkVolumeSecondBase = 9,    // volumetrics surface (and its fill) -> second base surface
    LinkRidgeSlope = 10,         // ridge line -> its ridge slope; surface -> a ridge slope on it
    LinkPointSlope = 11,         // start spot level or surface -> point-slope spot level
    LinkExcludedSpotLevel = 12,  // surface -> excluded spot level
    LinkExcludedRidgeLine = 13,  // surface -> excluded ridge line
    LinkSlopeSpot = 14,          // 2D path line -> spot level placed along it
    LinkVolumetrics = 15,        // base surface -> volumetrics surface built on it
    LinkSlopeSurface = 16        // ridge slope -> the surface it lies on
};

constexpr Int32 LinkFlagFirst = LinkParent;
constexpr Int32 LinkFlagLast = LinkSlopeSurface;

// Links `from` to `to` with `flag`. A pair already linked with another flag is unlinked and linked
// again, so exactly one link with the new flag remains. The host's answer of the last call.
GSErrCode LinkElements(const API_Guid& from, const API_Guid& to, LinkFlag flag);

// The targets of `from`'s links whose flag is `flag`, in the host's link order.
GS::Array<API_Guid> GetLinkedElements(const API_Guid& from, LinkFlag flag);
