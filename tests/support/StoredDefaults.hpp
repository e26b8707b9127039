// The fields of a stored default object that are read back from a stream (kind, variation, layer,
// story, library part, placement and sizes), set to marker values and compared after a round trip.
#pragma once

#include <gtest/gtest.h>

#include "HostApi.hpp"

namespace TestSupport {

// Gives every read-back field of a default object a value no default has.
inline void MarkStoredDefault(API_Element& e, Int32 libInd)
{
    e.header.typeID = API_ObjectID;
    e.header.variationID = APIVarId_Symb;
    e.header.layer = 12;
    e.header.floorInd = -1;
    e.object.libInd = libInd;
    e.object.pos = {3.25, -4.5};
    e.object.level = 1.75;
    e.object.angle = 0.3;
    e.object.reflected = true;
    e.object.xRatio = 2.5;
    e.object.yRatio = 0.75;
}

inline void ExpectSameStoredDefault(const API_Element& got, const API_Element& want)
{
    EXPECT_EQ(got.header.typeID, want.header.typeID);
    EXPECT_EQ(got.header.variationID, want.header.variationID);
    EXPECT_EQ(got.header.layer, want.header.layer);
    EXPECT_EQ(got.header.floorInd, want.header.floorInd);
    EXPECT_EQ(got.object.libInd, want.object.libInd);
    EXPECT_EQ(got.object.pos.x, want.object.pos.x);
    EXPECT_EQ(got.object.pos.y, want.object.pos.y);
    EXPECT_EQ(got.object.level, want.object.level);
    EXPECT_EQ(got.object.angle, want.object.angle);
    EXPECT_EQ(got.object.reflected, want.object.reflected);
    EXPECT_EQ(got.object.xRatio, want.object.xRatio);
    EXPECT_EQ(got.object.yRatio, want.object.yRatio);
}

}  // namespace TestSupport
