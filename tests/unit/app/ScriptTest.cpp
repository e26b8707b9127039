// Script lines of tervalon-host run in-process: commands refuse options they do not take (a misspelt
// option fails the line and changes nothing) and accept the ones they read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "ScriptLines.hpp"

namespace {

// These tests feed script lines to the interpreter in this process and compare the failure text
// with the wanted one, an empty text meaning that the line passed. The fixture adds nothing to the
// shared set-up but a test name of its own. Variables such as $spot live in the fixture's context,
// so they last for one test. The tests of parsing and message text need no project and use plain
// TEST, while ScriptRuns goes through the command line and checks exit codes and both output
// streams.
class ScriptOptions : public ScriptLines {};

// Most refused lines are followed by one that would notice a side effect. After the refused move
// with dZ=, the spot must still be found at x=0.05 with tol=0.1: its x is 0, so the check holds,
// but at x=1 it would fail.
TEST_F(ScriptOptions, CommandsRefuseOptionsTheyDoNotTakeAndAcceptTheirOwn)
{
    // The name given by as= is what the table below uses as $spot. The set-up lines are asserted
    // because the table means nothing without them.
    ASSERT_EQ(Run("element create hotspot 0 0 as=spot"), "");
    ASSERT_EQ(Run("probe open 32420"), "");
    // Gives item 2 a known value for the real=7.5 line of the table to read back.
    ASSERT_EQ(Run("probe set 32420 2 7.5"), "");

    // In order: a refused line leaves the world as it was, so the lines after it still hold.
    ExpectLines({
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
    });
}

// Refused lines are again followed by proof that nothing changed. "story set -1 -3 0 3:Roof"
// numbers its stories from -1, so the levels -3, 0 and 3 belong to stories -1, 0 and 1, and story
// 1 must still be Roof after the refused story commands. The locked spot shows both sides of
// expect=: the same refused deletion passes when its code is expected and fails the line when it
// is not.
TEST_F(ScriptOptions, ValuesAreCheckedWhereTheScriptGivesThem)
{
    ASSERT_EQ(Run("element create hotspot 0 0 as=spot"), "");
    // A start other than zero makes the overflow case real: 5 plus the largest 64-bit signed
    // number no longer fits. The later "expect clock 5" shows that neither refused advance moved
    // the clock.
    ASSERT_EQ(Run("clock advance 5"), "");
    // Set directly in the context, so the bad byte reaches the story and layer commands through a
    // variable. Another line of the table holds the same byte in its own text, so both ways in are
    // covered.
    ctx.vars["badname"] = "Site\xC3";  // a lead byte without its continuation
    ExpectLines({
        // Coordinates, heights and angles are finite numbers.
        {"element create hotspot inf 0", "expected x (a finite number), got \"inf\""},
        {"element create hotspot 0 0 nan", "(a finite number), got \"nan\""},
        {"element create line 0 0 -inf 1", "(a finite number)"},
        {"user move 1e999 0 $spot", "(a finite number)"},
        {"user rotate 0 0 nan $spot", "(a finite number)"},
        {"element create arc 0 0 -1 0 1", "an arc's radius cannot be negative, got -1"},
        {"element create arc 0 0 1 0 1", ""},
        // Stories lie bottom up, whichever command makes them; names are UTF-8.
        {"story set 0 0 3 2.5", "story 2 must lie above 3, got 2.5"},
        {"story set -1 -3 0 3:Roof", ""},
        {"story add 3", "a new top story must lie above 3"},
        {"story add 6 name=$badname", "a story name is not valid UTF-8: \"Site\\xc3\""},
        {"story set 0 0 3:Site\xC3", "a story name is not valid UTF-8"},
        {"layer create $badname", "a layer name is not valid UTF-8: \"Site\\xc3\""},
        {"expect story 1 name=Roof", ""},
        // A section shows a cut plane of the project, never any element or none.
        {"world window section cut=$spot", "cut= names no cut plane of the project"},
        {"world database elevation cut={11111111-2222-3333-4444-555555555555}", "cut= names no cut plane of the project"},
        // The clock runs forward, within its range.
        {"clock advance -1", "milliseconds cannot be negative, got -1"},
        {"clock advance 9223372036854775807", "the clock cannot advance by 9223372036854775807 ms from 5 ms: it would overflow"},
        {"expect clock 5", ""},
        // Counts are never negative; expect= values and hex bytes are read strictly.
        {"expect log anything count=-1", "a count cannot be negative, got -1"},
        {"expect count all -1", "a count cannot be negative"},
        {"user move 1 0 $spot expect=refusd", "expect= takes ok, refused or an error code such as 0x810600CF, got \"refusd\""},
        {"user move 1 0 $spot expect=0x8106012Fx", "expect= takes ok, refused or an error code"},
        {"user move 1 0 $spot expect=ok", ""},
        {"element lock $spot", ""},
        {"element delete $spot expect=0x8106012F", ""},
        {"element delete $spot", "the deletion failed with 0x8106012F (locked element)"},
        {"element userdata $spot 1 -1", "expected hex bytes (pairs of hex digits), got \"-1\""},
        {"merge call 11 \"\" datahex=-1", "expected datahex= (pairs of hex digits), got \"-1\""},
        {"element userdata $spot 1 0g", "(pairs of hex digits)"},
        {"project open nowhere.tvp expect=refusd", "expect= takes ok, refused or an error code"},
        {"project open nowhere.tvp expect=0x1", "expect= takes ok or refused here, got 0x1"},
        {"project open nowhere.tvp expect=refused", ""},
        // A project saved into a folder that does not exist yet makes it, as the plan does.
        {"project save out/new/site.tvp", ""},
        {"expect file out/new/site.tvp exists", ""},
    });
}

TEST_F(ScriptOptions, AMisspeltExpectationFailsItsLineBeforeTheLineActs)
{
    // The coordinates are valid, so the misspelt expect= is the one thing that can fail this line.
    EXPECT_NE(Run("element create line 0 0 1 1 expect=refusd").find("expect= takes ok, refused or an error code"), std::string::npos);
    GS::Array<API_Guid> lines;
    // Asks the host itself instead of another script line. The project was emptied in SetUp, so
    // any line element found here must come from the refused command.
    ASSERT_EQ(ACAPI_Element_GetElemList(API_LineID, &lines), NoError);
    EXPECT_EQ(lines.GetSize(), 0u) << "the line was created before its expectation was read";
}

TEST(ScriptValues, MismatchesShowInvisibleCharactersAndCodesTheirMeaning)
{
    const std::pair<const char*, const char*> shown[] = {
        {"plain é", "\"plain é\""},
        {"\xEF\xBB\xBFid", "\"\\ufeffid\""},           // byte-order mark
        {"a\xC2\xA0" "b", "\"a\\u00a0b\""},             // no-break space
        {"zero\xE2\x80\x8Bwidth", "\"zero\\u200bwidth\""},
        {"tab\tquote\"back\\", "\"tab\\tquote\\\"back\\\\\""},
        {"cr\r\x01\x7F", "\"cr\\r\\x01\\x7f\""},
        {"bad\xFF\xC3", "\"bad\\xff\\xc3\""},
    };
    for (const auto& [text, want] : shown) EXPECT_EQ(Script::Shown(text), want) << want;

    // The literal is too large for a signed 32-bit integer, so it is cast to the negative number
    // with the same bits. The text must still show those bits as eight hex digits, without a sign.
    EXPECT_EQ(Script::ErrText(static_cast<std::int32_t>(0x810600CF)), "0x810600CF (locked or hidden layer)");
    EXPECT_EQ(Script::ErrText(static_cast<std::int32_t>(0x8106012E)), "0x8106012E (unknown or deleted element)");
    EXPECT_EQ(Script::ErrText(static_cast<std::int32_t>(0x80000004)), "0x80000004 (input/output error)");
    // A code without a known meaning gives the number alone, padded with zeros to eight digits.
    EXPECT_EQ(Script::ErrText(0x12345), "0x00012345");
    // ErrCode leaves out the meaning that ErrText adds for this same code.
    EXPECT_EQ(Script::ErrCode(static_cast<std::int32_t>(0x80000004)), "0x80000004");

    Script::Context ctx;
    ctx.vars["id"] = "\xEF\xBB\xBFS1";
    // Caught by hand, not with EXPECT_THROW, because the wording matters: unescaped, the two
    // values would look the same in the message.
    try {
        Script::ExecuteLine(ctx, "expect var id S1");
        // Without this the test would pass when the line throws nothing.
        ADD_FAILURE() << "a text with a byte-order mark passed for one without";
    } catch (const Script::Error& e) {
        EXPECT_EQ(std::string(e.what()), "expected id = \"S1\", got \"\\ufeffS1\"");
    }
}

TEST(ScriptValues, HexBytesAndCountsHaveOneReading)
{
    EXPECT_EQ(Script::ParseHexBytes("00ff1A", "hex"), (std::vector<char>{'\x00', '\xff', '\x1a'}));
    // No digits at all is a valid value of zero bytes, not an error.
    EXPECT_TRUE(Script::ParseHexBytes("", "hex").empty());
    // Signs, blanks and an 0x prefix are refused although the usual C conversions accept them in
    // base 16. "0" is half a pair, and "ff-1" goes wrong only after a good pair.
    for (const char* bad : {"-1", "0", "+1", " 1", "0x", "1g", "ff-1"}) EXPECT_THROW(Script::ParseHexBytes(bad, "hex"), Script::Error) << bad;
    EXPECT_EQ(Script::ParseCount("0", "n"), 0);
    EXPECT_THROW(Script::ParseCount("-0x1", "n"), Script::Error);
    // strtod reads the words as infinity or not-a-number, and 1e999 is beyond the range of a
    // double, so a successful conversion alone would not prove a usable number.
    for (const char* bad : {"inf", "-inf", "nan", "1e999", "infinity"}) EXPECT_THROW(Script::ParseReal(bad, "x"), Script::Error) << bad;
}

TEST_F(ScriptOptions, ALoneCarriageReturnEndsALine)
{
    std::ostringstream err;
    // The text mixes all line ends. "\r\n" counts once, but "\n\r" counts as two ends with an
    // empty line between them: the three set lines are 1 to 3, the empty line is 4 and the two
    // checks are 5 and 6.
    EXPECT_EQ(Script::RunText(ctx, "set a 1\rset b 2\r\nset c 3\n\rexpect var b 2\rexpect var c 3", err), 0) << err.str();
    EXPECT_EQ(ctx.line, 6);
    EXPECT_EQ(Script::RunText(ctx, "set a 1\r\rexpect var a 2\r", err), 1);
    EXPECT_NE(err.str().find("<test>:3: expected a = \"2\", got \"1\""), std::string::npos) << err.str();
}

TEST_F(ScriptOptions, TheLogIndexCountsLinesAsAScanWould)
{
    // The counts below are exact, so lines logged earlier, by the set-up for instance, must be
    // gone.
    ASSERT_EQ(Run("log clear"), "");
    // Multiples of 3 from 0 to 39 carry " fizz", which makes 14 lines. So "step 12 fizz" exists
    // and "step 13 fizz" does not, and "p 3 f" matches step 3 alone, because in "step 30 fizz" a 0
    // follows the 3.
    for (int i = 0; i < 40; ++i) HostEmu::Log("step " + std::to_string(i) + (i % 3 == 0 ? " fizz" : ""));
    ExpectLines({
        {"expect log fizz count=14", ""},
        {"expect log \"step 3\" count=11", ""},  // 3, 30..39
        {"expect log \"p 1\" count=11", ""},     // short texts too
        {"expect log s count=40", ""},
        {"expect log \"step 40\"", "expected host log lines containing \"step 40\", found none"},
        {"expect no-log \"step 39\"", "expected no host log line containing \"step 39\", found 1"},
        {"expect log \"39 fizz\" count=1", ""},
        {"expect log \"step 12 fizz\" count=1", ""},  // found through its whole word "12"
        {"expect log \"p 3 f\" count=1", ""},
        {"expect log \"step 13 fizz\" count=0", ""},
        {"expect log \" 41 \" count=0", ""},
    });
    // Lines logged later are found; a cleared log forgets the lines indexed before.
    HostEmu::Log("step 40");
    // The table has already searched for this same text and found nothing, so an answer remembered
    // from then would fail here.
    EXPECT_EQ(Run("expect log \"step 40\" count=1"), "");
    ASSERT_EQ(Run("log clear"), "");
    HostEmu::Log("fresh start");
    // The same word had 14 matches before the clearing.
    EXPECT_EQ(Run("expect log fizz count=0"), "");
    EXPECT_EQ(Run("expect log fresh count=1"), "");
}

TEST_F(ScriptOptions, DialogItemsListsEveryItemOfAWindow)
{
    ASSERT_EQ(Run("probe open 32420"), "");
    ASSERT_EQ(Run("probe set 32420 2 7.5"), "");
    // The fixture makes the context quiet, which keeps information off standard output, where this
    // test reads the listing.
    ctx.quiet = false;
    testing::internal::CaptureStdout();
    // The result is kept and checked only after the capture has ended, since a failure reported
    // during it would go into the captured text.
    std::string failure = Run("dialog items 32420");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(failure, "");
    EXPECT_EQ(out,
              "item 1 static \"Height:\" value 0 visible on enabled on\n"
              "item 2 real \"7.5\" value 7.5 visible on enabled on\n"
              "item 3 check \"From spot level or surface\" value 0 visible on enabled on\n"
              "item 4 check \"Keep focus\" value 1 visible on enabled on\n");
}

// Whole runs of tervalon-host, in this process: what a run leaves unused and what the user is warned of.
class ScriptRuns : public ::testing::Test {
protected:
    // Unlike ScriptLines, this prepares no project or context: each run starts from its command
    // line. The process id keeps test processes running side by side out of each other's folder.
    void SetUp() override
    {
        HostUI::Reset();
        dir = std::filesystem::temp_directory_path() / ("tervalon-runs-" + std::to_string(::getpid()));
        // Main writes its script here, so the folder must exist before the first run.
        std::filesystem::create_directories(dir);
    }
    void TearDown() override
    {
        // The runs choose strictness by option, so strict mode is put back for whatever test
        // follows in this process.
        HostEmu::SetStrict(true);
        HostUI::Reset();
        // With an error code the removal does not throw, so a folder that cannot be deleted does
        // not fail the test.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Runs tervalon-host with `options` on a script holding `text`; the exit code, with what it wrote.
    int Main(std::vector<std::string> options, const std::string& text)
    {
        const std::filesystem::path script = dir / "run.tvs";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before RunMain opens it. Binary mode keeps the line ends as given.
        std::ofstream(script, std::ios::binary) << text;
        std::vector<std::string> words = {"tervalon-host", "--workdir", (dir / "work").string()};
        words.insert(words.end(), options.begin(), options.end());
        words.push_back(script.string());
        std::vector<char*> argv;
        // These pointers lead into the strings of `words`, which must therefore not grow or change
        // from here on.
        for (std::string& w : words) argv.push_back(w.data());
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        int rc = Script::RunMain(static_cast<int>(argv.size()), argv.data());
        out = testing::internal::GetCapturedStdout();
        err = testing::internal::GetCapturedStderr();
        return rc;
    }
    std::filesystem::path dir;
    // What the latest run wrote; every call of Main replaces both.
    std::string out, err;
};

TEST_F(ScriptRuns, UnusedAnswersAreWarnedOfByNameAndFailATestRun)
{
    // Each line queues an answer that nothing in the script asks for, one of every kind tested
    // here.
    const std::string script = "alert answer 2 text=Reserve\n"
                               "input click 1 2\n"
                               "file cancel\n"
                               "modal 32522 \"dialog click $modal 1\"\n";
    const std::string where = (dir / "run.tvs").string();
    EXPECT_EQ(Main({"--quiet"}, script), 0) << err;
    EXPECT_EQ(out, "") << "quiet: no information";
    EXPECT_EQ(err, where + ": warning: queued but never used: alert answer 2 text=Reserve (" + where + ":1)\n" +
                       where + ": warning: queued but never used: input click 1 2 (" + where + ":2)\n" +
                       where + ": warning: queued but never used: file cancel (" + where + ":3)\n" +
                       where + ": warning: queued but never used: modal 32522 (" + where + ":4)\n");
    // Empties the queues between the runs, so that the second can only report answers it queued
    // itself.
    HostUI::Reset();
    // In a strict run the same leftovers are an error: exit code 1 and a single message that joins
    // them with semicolons, instead of four warnings.
    EXPECT_EQ(Main({"--strict", "--quiet"}, script), 1);
    EXPECT_EQ(err, where + ": at the end of the script: queued but never used: alert answer 2 text=Reserve (" + where +
                       ":1); input click 1 2 (" + where + ":2); file cancel (" + where + ":3); modal 32522 (" + where +
                       ":4)\n");
}

TEST_F(ScriptRuns, QuietSilencesInformationNeverWarnings)
{
    // The alert finds no queued answer, which causes the warnings, while the echo is plain
    // information. One script thus shows both kinds of output going their separate ways.
    const std::string script = "probe alert -1 Title Text\necho information\n";
    EXPECT_EQ(Main({"--quiet"}, script), 0) << err;
    EXPECT_EQ(out, "");
    EXPECT_NE(err.find("warning: unexpected alert -1 \"Title\": \"Text\" []: no alert answer queued"), std::string::npos) << err;
    EXPECT_NE(err.find("warning: no alert answer queued; button 1 pressed"), std::string::npos) << err;
    EXPECT_EQ(Main({}, script), 0) << err;
    EXPECT_NE(out.find("information\n"), std::string::npos) << out;
    EXPECT_NE(err.find("warning: no alert answer queued; button 1 pressed"), std::string::npos) << err;
    EXPECT_EQ(out.find("no alert answer queued"), std::string::npos) << "warnings go to standard error only";
}

TEST_F(ScriptRuns, AFolderIsNoScript)
{
    // Built by hand because Main would add a script file of its own after the folder.
    std::vector<std::string> words = {"tervalon-host", "--quiet", dir.string()};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    testing::internal::CaptureStderr();
    // Exit code 2 tells a wrong call from a script that ran and failed, which gives 1.
    EXPECT_EQ(Script::RunMain(static_cast<int>(argv.size()), argv.data()), 2);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("is a folder, not a script"), std::string::npos);
}

// help and --help print the usage with every option explained; neither is taken for a script.
TEST_F(ScriptRuns, HelpExplainsEveryOption)
{
    for (std::string word : {"help", "--help"}) {
        std::vector<std::string> words = {"tervalon-host", word};
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(Script::RunMain(static_cast<int>(argv.size()), argv.data()), 0) << word;
        out = testing::internal::GetCapturedStdout();
        err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, "") << word;
        // A backward search starting at position 0 can match only there, so this tests how the
        // text begins.
        EXPECT_EQ(out.rfind("usage: tervalon-host", 0), 0u) << word;
        for (const char* explained : {"  --strict       a test run", "  --quiet        no information on standard output",
                                      "  --addon FILE   the add-on's shared library", "  --workdir DIR  the run's scratch folder",
                                      "  --story N|NAME with plan", "build/app/tervalon-host --addon build/addon/Tervalon.so"})
            EXPECT_NE(out.find(explained), std::string::npos) << word << ": " << explained;
    }
}

// plan PROJECT FILE.svg writes beside the caller, not in the work folder, and names the file it wrote.
TEST_F(ScriptRuns, ThePlanFromTheCommandLineNamesTheFileItWrote)
{
    const std::filesystem::path before = std::filesystem::current_path();
    // The plan's file name is relative, so the current folder decides where it lands. Making that
    // `dir`, with the work folder below it, lets the two possible places be told apart.
    std::filesystem::current_path(dir);
    std::vector<std::string> words = {"tervalon-host", "--workdir", (dir / "work").string(), "plan", "site.svg"};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    testing::internal::CaptureStdout();
    const int rc = Script::RunMain(static_cast<int>(argv.size()), argv.data());
    out = testing::internal::GetCapturedStdout();
    // Put back before any check, and before TearDown deletes the folder that would otherwise still
    // be the current one.
    std::filesystem::current_path(before);
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "site.svg"));
    EXPECT_FALSE(std::filesystem::exists(dir / "work" / "site.svg"));
    EXPECT_NE(out.find("plan written to " + (dir / "site.svg").string() + "\n"), std::string::npos) << out;
}

// tervalon-host --story S plan PROJECT FILE.svg draws that story of a saved project.
TEST_F(ScriptOptions, ThePlanOfAProjectFileDrawsTheStoryNamedOnTheCommandLine)
{
    // The fixture only names its work folder and does not create it.
    std::filesystem::create_directories(ctx.workdir);
    ASSERT_EQ(Run("story set 0 0 3.0:First"), "");
    // One wall on each story, in different directions, so that their outlines in the drawing
    // cannot be confused.
    ASSERT_EQ(Run("element create wall 0 0 4 0"), "");
    ASSERT_EQ(Run("element create wall 0 0 0 4 story=1"), "");
    ASSERT_EQ(Run("project save site.tvp"), "");
    // Full paths, because the run below has a work folder of its own and would not share this
    // one's relative names.
    std::string project = (ctx.workdir / "site.tvp").string(), svg = (ctx.workdir / "first.svg").string();
    std::string workdir = (ctx.workdir / "plan").string();
    auto runMain = [&](std::vector<std::string> args) {
        // The arguments are a copy, so the caller's list stays as it was. The pointers are taken
        // after this insertion because it may move the strings.
        args.insert(args.begin(), {"tervalon-host", "--quiet", "--workdir", workdir});
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        return Script::RunMain(static_cast<int>(argv.size()), argv.data());
    };
    ASSERT_EQ(runMain({"--story", "First", "plan", project, svg}), 0);
    std::ifstream in(svg);
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("<title>Story 1 &quot;First&quot; at 3.0000</title>"), std::string::npos);
    // This wall runs from 0,0 to 0,4, and the line looked for is its face at 0.15 to the left of
    // that direction, hence x = -0.15. The ground floor's wall runs along x, so its matching face
    // would be at y = 0.15.
    EXPECT_NE(text.find("M-0.1500 0.0000 L-0.1500 4.0000"), std::string::npos) << "the first floor's wall";
    EXPECT_EQ(text.find("M0.0000 0.1500 L4.0000 0.1500"), std::string::npos) << "the ground floor's wall";
    // A story the project lacks is a failed run with code 1, while --story without a plan is a
    // wrong call with code 2.
    EXPECT_EQ(runMain({"--story", "Attic", "plan", project, svg}), 1);
    EXPECT_EQ(runMain({"--story", "First", "run", "-"}), 2);  // a story is for a plan only
}

}  // namespace
