// Commands of the user interface run in-process: a value an edit field refuses, as a script expects it;
// where the file commands find their files.
#include <filesystem>
#include <fstream>
#include <string>

#include "ScriptLines.hpp"

namespace {

class InterfaceCommands : public ScriptLines {};

TEST_F(InterfaceCommands, TypingAValueTheFieldRefusesPassesOnlyWhenTheLineExpectsTheRefusal)
{
    ASSERT_EQ(Run("probe open 32420"), "");  // item 2: a real number
    ASSERT_EQ(Run("probe open 32410"), "");  // item 3: a positive integer
    ASSERT_EQ(Run("probe set 32420 2 7.5"), "");
    ExpectLines({
        // Refused as the line expects: the field keeps its value and gets no change message.
        {"dialog type 32420 2 abc expect=refused", ""},
        {"dialog type 32420 2 1,5 expect=refused", ""},
        {"dialog type 32410 3 -2 expect=refused", ""},
        {"dialog type 32410 3 2.5 expect=refused", ""},
        {"expect item 32420 2 real=7.5", ""},
        {"expect message 6 item=2 count=0", ""},
        // A refusal the line does not expect fails it, naming the field and why.
        {"dialog type 32420 2 abc", "32420 refuses the text: \"abc\" is not a number"},
        {"dialog type 32420 2 abc expect=ok", "refuses the text: \"abc\" is not a number"},
        // A value the field takes fails a line that expects a refusal (the value is typed all the same).
        {"dialog type 32420 2 12 expect=refused", "took \"12\", expected the field to refuse it"},
        {"expect item 32420 2 real=12", ""},
        // Only the field's refusal answers expect=refused: no window, no edit field, or an error code fail.
        {"dialog type 32420 1 abc expect=refused", "is not an edit field"},
        {"dialog type 32426 2 abc expect=refused", "window 32426 is not open"},
        {"dialog type 32420 2 abc expect=0x81060001", "expect= takes ok or refused here"},
        {"dialog type 32420 2 abc expect=refusd", "expect= takes ok, refused or an error code"},
    });
}

// File commands work in the work folder, but the source of `file copy` is a file the script brings
// along: it is found beside the script, never in the work folder.
TEST_F(InterfaceCommands, FileCopyTakesItsSourceFromTheScriptsFolderIntoTheWorkFolder)
{
    ctx.scriptDir = ctx.workdir / "scripts";
    std::filesystem::create_directories(ctx.scriptDir);
    const std::string beside = (ctx.scriptDir / "data.txt").string();
    ExpectLines({
        {"file write data.txt work", ""},
        {"file copy data.txt copy.txt", ("cannot copy " + beside).c_str()},
        {"expect file copy.txt missing", ""},
    });
    std::ofstream(beside, std::ios::binary) << "script";
    ExpectLines({
        {"file copy data.txt sub/copy.txt", ""},
        {"expect file sub/copy.txt exists text=script", ""},
        {"expect file data.txt exists text=work", ""},
    });
}

}  // namespace
