// What the other areas call of the slopes: the slope-arrow counts of ridge-line objects.
#include "../core/EngineFixture.hpp"

using namespace CoreTest;

namespace {

class SlopeServices : public EngineFixture {};

}  // namespace

// The two counts go to 0 past the object's lock, without a script run; an object that lacks them is
// written back as it was.
TEST_F(SlopeServices, RidgeParentLinesAreCleared)
{
    const API_Guid ridge = Object(Tervalon::SubTypeRidgeLine, 0, 0);
    const API_Guid spot = Object(Tervalon::SubTypeSpotLevel, 5, 0, 2.0);
    ASSERT_EQ(ACAPI_CallUndoableCommand("Arrows", [&]() -> GSErrCode {
                  API_ElementMemo memo{};
                  ACAPI_Element_GetMemo(ridge, &memo, APIMemoMask_AddPars);
                  for (const char* name : {"nStartParent", "nEndParent"}) (*memo.params)[RARUrud::GetParamIndex(name, memo.params)].value.real = 4;
                  const GSErrCode err = ACAPI_Element_ChangeMemo(ridge, APIMemoMask_AddPars, &memo);
                  ACAPI_DisposeElemMemoHdls(&memo);
                  return err;
              }),
              NoError);
    HostWorld::UserLock({ridge, spot}, true);
    const auto calls = CallsDuring("ACAPI_", [&] {
        ACAPI_CallUndoableCommand("Clear", [&] {
            addOn->RemoveRidgeParentLines(ridge);
            addOn->RemoveRidgeParentLines(spot);
            return NoError;
        });
    });
    EXPECT_DOUBLE_EQ(Number(ridge, "nStartParent"), 0.0);
    EXPECT_DOUBLE_EQ(Number(ridge, "nEndParent"), 0.0);
    EXPECT_DOUBLE_EQ(Number(ridge, "nParent"), 0.0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "ACAPI_Goodies RPAS"), 0);
    EXPECT_GT(Element(ridge).header.lockId, 0);
    EXPECT_DOUBLE_EQ(Level(spot), 2.0);
}
