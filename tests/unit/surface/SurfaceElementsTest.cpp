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

namespace {

// A list of a number, an array of rows of 3 and a flat array, as a surface's list holds them.
API_AddParType** BackupList()
{
    auto** list = reinterpret_cast<API_AddParType**>(BMAllocateHandle(3 * sizeof(API_AddParType)));
    std::memset(*list, 0, 3 * sizeof(API_AddParType));
    auto array = [](API_AddParType& p, const char* name, Int32 dim1, Int32 dim2, const std::vector<double>& values) {
        std::strcpy(p.name, name);
        p.typeID = APIParT_RealNum;
        p.typeMod = API_ParArray;
        p.dim1 = dim1;
        p.dim2 = dim2;
        p.value.array = BMAllocateHandle(static_cast<GSSize>(values.size() * sizeof(double)));
        std::memcpy(*p.value.array, values.data(), values.size() * sizeof(double));
    };
    std::strcpy((*list)[0].name, "n");
    (*list)[0].typeID = APIParT_RealNum;
    (*list)[0].value.real = 4.5;
    array((*list)[1], "rows", 2, 3, {1, 2, 3, 4, 5, 6});
    array((*list)[2], "flat", 3, 1, {7, 8, 9});
    return list;
}

std::vector<double> ValuesOf(const API_AddParType& p)
{
    const double* v = reinterpret_cast<const double*>(*p.value.array);
    return std::vector<double>(v, v + BMGetHandleSize(p.value.array) / static_cast<GSSize>(sizeof(double)));
}

}  // namespace

// A backup gives the list back every value it held, whether an array was written in a block of its own
// size (twice), of another size or not at all; without Restore the list keeps what was written.
TEST(SurfaceElements, ABackupGivesEveryValueBackOrKeepsTheWrites)
{
    for (const bool restore : {true, false}) {
        API_AddParType** list = BackupList();
        {
            SurfaceElements::ParamsBackup backup(list);
            ASSERT_TRUE(SurfaceElements::WriteRows((*list)[1], {10, 20, 30, 40, 50, 60}, 3));  // the same size
            ASSERT_TRUE(SurfaceElements::WriteRowsBy((*list)[1], 2, 3, [](std::size_t r, double* row) {
                for (int k = 0; k < 3; ++k) row[k] = 100.0 * static_cast<double>(r + 1) + k;
            }));
            SurfaceElements::WriteFlat((*list)[2], {70, 80, 90, 100});  // another size
            SurfaceElements::SetNumber(list, "n", 9.0);
            if (restore) backup.Restore();
        }
        if (restore) {
            EXPECT_EQ((*list)[0].value.real, 4.5);
            EXPECT_EQ(ValuesOf((*list)[1]), (std::vector<double>{1, 2, 3, 4, 5, 6}));
            EXPECT_EQ((*list)[1].dim1, 2);
            EXPECT_EQ(ValuesOf((*list)[2]), (std::vector<double>{7, 8, 9}));
            EXPECT_EQ((*list)[2].dim1, 3);
        } else {
            EXPECT_EQ((*list)[0].value.real, 9.0);
            EXPECT_EQ(ValuesOf((*list)[1]), (std::vector<double>{100, 101, 102, 200, 201, 202}));
            EXPECT_EQ(ValuesOf((*list)[2]), (std::vector<double>{70, 80, 90, 100}));
            EXPECT_EQ((*list)[2].dim1, 4);
        }
        ACAPI_DisposeAddParHdl(&list);
    }
}
