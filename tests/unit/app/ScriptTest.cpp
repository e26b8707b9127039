// Script lines of tervalon-host run in-process: commands refuse options they do not take (a misspelt
// option fails the line and changes nothing) and accept the ones they read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ScriptLines.hpp"

namespace {

class ScriptOptions : public ScriptLines {};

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

// tervalon-host --story S plan PROJECT FILE.svg draws that story of a saved project.
TEST_F(ScriptOptions, ThePlanOfAProjectFileDrawsTheStoryNamedOnTheCommandLine)
{
    std::filesystem::create_directories(ctx.workdir);
    ASSERT_EQ(Run("story set 0 0 3.0:First"), "");
    ASSERT_EQ(Run("element create wall 0 0 4 0"), "");
    ASSERT_EQ(Run("element create wall 0 0 0 4 story=1"), "");
    ASSERT_EQ(Run("project save site.tvp"), "");
    std::string project = (ctx.workdir / "site.tvp").string(), svg = (ctx.workdir / "first.svg").string();
    std::string workdir = (ctx.workdir / "plan").string();
    auto runMain = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"tervalon-host", "--quiet", "--workdir", workdir});
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        return Script::RunMain(static_cast<int>(argv.size()), argv.data());
    };
    ASSERT_EQ(runMain({"--story", "First", "plan", project, svg}), 0);
    std::ifstream in(svg);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("<title>Story 1 &quot;First&quot; at 3.0000</title>"), std::string::npos);
    EXPECT_NE(text.find("M-0.1500 0.0000 L-0.1500 4.0000"), std::string::npos) << "the first floor's wall";
    EXPECT_EQ(text.find("M0.0000 0.1500 L4.0000 0.1500"), std::string::npos) << "the ground floor's wall";
    EXPECT_EQ(runMain({"--story", "Attic", "plan", project, svg}), 1);
    EXPECT_EQ(runMain({"--story", "First", "run", "-"}), 2);  // a story is for a plan only
}

}  // namespace
