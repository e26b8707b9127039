// Script lines of tervalon-host run in-process: commands refuse options they do not take (a misspelt
// option fails the line and changes nothing) and accept the ones they read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "HostEmu.hpp"
#include "HostUI.hpp"
#include "HostWorld.hpp"
#include "Script.hpp"

namespace {

class ScriptOptions : public ::testing::Test {
protected:
    void SetUp() override
    {
        HostEmu::SetStrict(true);
        HostUI::Reset();
        std::string error;
        ASSERT_TRUE(HostWorld::LoadBuiltInLibrary(&error)) << error;
        HostWorld::ResetProject();
        ctx.file = "<test>";
        ctx.strict = true;
        ctx.quiet = true;
        ctx.workdir = std::filesystem::temp_directory_path() / ("tervalon-options-" + std::to_string(::getpid()));
        ctx.scriptDir = ctx.workdir;
    }
    void TearDown() override
    {
        HostWorld::ResetProject();
        std::error_code ec;
        std::filesystem::remove_all(ctx.workdir, ec);
    }

    // The failure message of the line, empty when it passes.
    std::string Run(const std::string& line)
    {
        try {
            Script::ExecuteLine(ctx, line);
        } catch (const std::exception& e) {
            return e.what();
        }
        return {};
    }

    Script::Context ctx;
};

TEST_F(ScriptOptions, CommandsRefuseOptionsTheyDoNotTakeAndAcceptTheirOwn)
{
    ASSERT_EQ(Run("element create hotspot 0 0 as=spot"), "");
    ASSERT_EQ(Run("probe open 32420"), "");
    ASSERT_EQ(Run("probe set 32420 2 7.5"), "");

    // In order: a refused line leaves the world as it was, so the lines after it still hold.
    struct Case {
        const char* line;
        const char* failure;  // "" when the line passes
    };
    const Case cases[] = {
        {"layer create Site hiden=on", "unknown option hiden= (expected hidden=, locked=, as=)"},
        {"layer create Site hidden=on locked=on as=site", ""},
        {"expect layer $site hiden=on", "unknown option hiden="},
        {"expect layer $site hidden=on locked=on name=Site", ""},
        {"expect world layer=2", "unknown option layer= (expected window=, database=, offset=, active-story=, layers=)"},
        {"expect world layers=2", ""},
        {"element delete $spot layr=2", "unknown option layr= (expected step=, expect=)"},
        {"user move 1 0 $spot dZ=2", "unknown option dZ= (expected dz=, expect=)"},
        {"expect element $spot exists x=0.05 tolerence=0.1", "unknown option tolerence="},
        {"expect element $spot exists x=0.05 tol=0.1", ""},
        {"user move 1 0 $spot dz=2 expect=ok", ""},
        {"user undo expct=refused", "unknown option expct= (expected expect=)"},
        {"user undo expect=ok", ""},
        {"expect element $spot exists x=0", ""},
        {"expect item 32420 2 reel=7.5", "unknown option reel="},
        {"expect item 32420 2 real=7.5 enabled=on", ""},
        {"loop drain now=1", "unknown option now= (this command takes none)"},
        {"project close now", "wrong number of arguments (1); usage: project close"},
        {"element delete $spot step=Gone expect=ok", ""},
        {"expect element $spot deleted", ""},
    };
    for (const Case& c : cases) {
        std::string got = Run(c.line);
        if (*c.failure == '\0') EXPECT_EQ(got, "") << c.line;
        else EXPECT_NE(got.find(c.failure), std::string::npos) << c.line << "\n  failed with: " << got;
    }
}

}  // namespace
