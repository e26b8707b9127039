// The recomputations behind Tervalon::UpdatePointSlope and Tervalon::UpdateRidgeSlope, which record
// their calls and come here.
#pragma once

#include "HostApi.hpp"

class Tervalon;

// Moves the point slope to the hit of its stored line from its start spot level on its surface (both its
// LinkParent targets), or deletes it when the line misses the surface. A spot level that is no point slope,
// or lacks its start or its surface, is left as it is.
void RecomputePointSlope(Tervalon& addon, const API_Guid& spot);
// Computes the ridge slope's foot line again from its ridge line (LinkParent) and its surface
// (LinkSlopeSurface) and replaces its coordinates, arrows and outline. Without either, or without two foot
// points, the slope is left as it is.
void RecomputeRidgeSlope(Tervalon& addon, const API_Guid& slope);
