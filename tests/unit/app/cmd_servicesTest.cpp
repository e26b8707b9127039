// Commands of the host services run in-process: the selection as a script reads it.
#include <string>

#include "ScriptLines.hpp"

namespace {

class ServiceCommands : public ScriptLines {
protected:
    // What the line printed, and its failure ("" when it passed).
    std::string Printed(const std::string& line, std::string* failure)
    {
        ctx.quiet = false;
        testing::internal::CaptureStdout();
        *failure = Run(line);
        ctx.quiet = true;
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(ServiceCommands, TheSelectionIsPrintedAndAMismatchShowsTheExpectedAndTheSelectedElements)
{
    ASSERT_EQ(Run("element create hotspot 3 4 as=cross"), "");
    ASSERT_EQ(Run("element create object spot-level 1 2 as=spot"), "");
    const std::string cross = ctx.vars["cross"], spot = ctx.vars["spot"];
    std::string failure;

    EXPECT_EQ(Printed("selection print", &failure), "selection: 0\n");
    EXPECT_EQ(failure, "");
    ASSERT_EQ(Run("select $spot $cross"), "");
    const std::string printed = Printed("selection print", &failure);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(printed.rfind("selection: 2\n  " + spot + " object spot-level layer 1 story 0 at 1", 0), 0u) << printed;
    EXPECT_NE(printed.find("\n  " + cross + " hotspot layer 1 story 0 at 3"), std::string::npos) << printed;
    EXPECT_EQ(Run("selection print now"), "wrong number of arguments (1); usage: selection print");

    EXPECT_EQ(Run("expect selection $spot $cross"), "");
    failure = Run("expect selection $cross");
    EXPECT_EQ(failure.rfind("the selection differs: expected 1 element\n  " + cross + " hotspot", 0), 0u) << failure;
    EXPECT_NE(failure.find("\nselected 2 elements\n  " + spot + " object spot-level"), std::string::npos) << failure;
    ASSERT_EQ(Run("deselect all"), "");
    failure = Run("expect selection $spot");
    EXPECT_NE(failure.find("\nselected 0 elements"), std::string::npos) << failure;
}

}  // namespace

namespace {

// A menu that is not there: without an add-on the run says that no add-on was loaded, with one that the
// add-on registered no such menu.
TEST_F(ServiceCommands, AMissingMenuSaysWhetherAnAddOnWasLoaded)
{
    const std::string without = Run("menu invoke 32503 1");
    EXPECT_NE(without.find("no add-on was loaded"), std::string::npos) << without;
    EXPECT_NE(without.find("--addon"), std::string::npos) << without;
    ctx.addonPath = "Tervalon.so";
    EXPECT_EQ(Run("menu invoke 32503 1"), "the add-on registered no menu 32503");
}

}  // namespace
