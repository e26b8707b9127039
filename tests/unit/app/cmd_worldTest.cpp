// World commands of tervalon-host run in-process: parameter editing made to refuse from a script, and
// what the add-on's parameter helpers make of the refusals.
#include <string>

#include "HostApi.hpp"
#include "ScriptLines.hpp"
#include "foundation/RARUrud.hpp"

namespace {

class WorldCommands : public ScriptLines {
protected:
    // The spot level's "iCategory" after asking the add-on's helper to set it to 4 through parameter editing.
    bool SetCategoryThroughEditing(double* got)
    {
        Int32 part = HostWorld::FindLibPart("{BF672E24-97BF-4233-8241-9ED725B681B3}");
        double a = 0, b = 0;
        Int32 n = 0;
        API_AddParType** list = nullptr;
        EXPECT_EQ(ACAPI_LibPart_GetParams(part, &a, &b, &n, &list), NoError);
        const double four = 4;
        bool ok = RARUrud::UpdateParameters2(part, API_ObjectID, &list, "iCategory", &four, nullptr);
        *got = (*list)[RARUrud::GetParamIndex("iCategory", list)].value.real;
        ACAPI_DisposeAddParHdl(&list);
        return ok;
    }
};

TEST_F(WorldCommands, ParameterEditingRefusesAsScripted)
{
    ASSERT_EQ(Run("element create object spot-level 1 2 as=spot"), "");
    API_Guid spot = APIGuidFromString(ctx.vars["spot"].c_str());
    API_ParamOwnerType owner{};
    owner.guid = spot;

    // Opening refused twice: the element's list is read from its memo instead, and the helper says so.
    ASSERT_EQ(Run("fault goodies OPAR count=2"), "");
    EXPECT_EQ(ACAPI_Goodies(APIAny_OpenParametersID, &owner), APIERR_REFUSEDCMD);
    API_AddParType** params = nullptr;
    ASSERT_EQ(ACAPI_CallUndoableCommand("Read", [&]() -> GSErrCode {  // the fallback runs the parameter script
                  EXPECT_FALSE(RARUrud::GetParameters(spot, &params));
                  return NoError;
              }),
              NoError);
    EXPECT_GE(RARUrud::GetParamIndex("iCategory", params), 0);
    ACAPI_DisposeAddParHdl(&params);
    EXPECT_TRUE(RARUrud::GetParameters(spot, &params));
    ACAPI_DisposeAddParHdl(&params);

    // A refused change leaves the value, but the list is still read; a refused read fails the helper.
    double category = 0;
    ASSERT_EQ(Run("fault goodies CHGP 0x81060007"), "");
    EXPECT_TRUE(SetCategoryThroughEditing(&category));
    EXPECT_EQ(category, 1.0);
    ASSERT_EQ(Run("fault goodies GPAR"), "");
    EXPECT_FALSE(SetCategoryThroughEditing(&category));
    EXPECT_TRUE(SetCategoryThroughEditing(&category));
    EXPECT_EQ(category, 4.0);

    for (const char* bad : {"fault goodies OPA", "fault goodies OPAR 0", "fault goodies OPAR count=0",
                            "fault goodies OPAR 0x1FFFFFFFF", "fault goodies OPAR cuont=2"})
        EXPECT_NE(Run(bad), "") << bad;
    EXPECT_EQ(ACAPI_Goodies(APIAny_OpenParametersID, &owner), NoError);  // none of them armed a fault
    EXPECT_EQ(ACAPI_Goodies(APIAny_CloseParametersID), NoError);
}

}  // namespace
