// Writing a surface's arrays: a block sized by the array's declared columns is refused, and the array
// left as it was, when it would be larger than a handle holds.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "HostApi.hpp"
#include "surface/SurfaceElements.hpp"

namespace {

TEST(SurfaceElements, RowsBeyondWhatAHandleHoldsAreNotWritten)
{
    // Columns as a damaged project may declare them: 5 rows of 1073807362 columns are 43 GB.
    constexpr Int32 kColumns = 1073807362;
    API_AddParType p{};
    p.typeID = APIParT_RealNum;
    p.typeMod = API_ParArray;
    p.dim1 = 1;
    p.dim2 = kColumns;
    p.value.array = BMAllocateHandle(8 * sizeof(double));
    std::memset(*p.value.array, 0, 8 * sizeof(double));
    const GSHandle before = p.value.array;
    const std::vector<double> rows(5 * 2, 1.0);
    EXPECT_FALSE(SurfaceElements::WriteRows(p, rows, 2));
    EXPECT_EQ(p.value.array, before);
    EXPECT_EQ(BMGetHandleSize(p.value.array), static_cast<GSSize>(8 * sizeof(double)));
    EXPECT_EQ(p.dim1, 1);
    EXPECT_EQ(p.dim2, kColumns);

    SurfaceElements::WriteFlat(p, std::vector<double>());  // one row's worth of zeros: as many columns
    EXPECT_EQ(p.value.array, before);
    EXPECT_EQ(p.dim1, 1);
    BMKillHandle(&p.value.array);
}

}  // namespace
