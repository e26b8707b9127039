/*
 * Checks the export of spot levels to a semicolon-separated file, down to its exact bytes. The
 * tests place objects through the host API, queue the user's answers, run the command and then
 * read the file back. Answers have to be queued before the command starts, because its dialogs
 * take them while it runs. Other tests cover cancelling, injected write failures, the palette
 * button and the formatting of single numbers.
 */
#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "AddOnFixture.hpp"
#include "ExchangeFixture.hpp"
#include "HostIO.hpp"
#include "exchange/SpotLevelExport.hpp"
#include "foundation/RARUrud.hpp"

namespace ExchangeTest {
namespace {

// Create finds library parts by these texts. Objects of the first part are what the command
// exports; those of the second serve as elements it must leave out.
constexpr const char* kSpotLevelPart = "{BF672E24-97BF-4233-8241-9ED725B681B3}";
constexpr const char* kSurfacePart = "{662BC977-65AF-42BD-BC35-8C06A632158B}";
// The UTF-8 byte order mark. The exported file starts with it, so every exact comparison puts it
// in front of the expected lines.
constexpr const char* kBom = "\xEF\xBB\xBF";

class SpotLevelExportTest : public AddOnTest {
protected:
    // An object of the library part with its parameters, the texts set by name.
    static API_Guid Create(const char* part, double x, double y, double level, short story,
                           const std::vector<std::pair<const char*, std::u16string>>& texts)
    {
        // Stays null if the command fails before an element exists; the expectation at the end
        // then reports the error code.
        API_Guid guid = APINULLGuid;
        // Archicad accepts changes to the project only inside an undoable command, so the object
        // is built in this lambda. The new guid leaves it through the captured variable, since the
        // lambda itself returns the error code.
        const GSErrCode err = ACAPI_CallUndoableCommand("Create", [&]() -> GSErrCode {
            API_Element e;
            API_ElementMemo memo;
            // Clears every handle, so that the later disposal frees only what the calls below have
            // filled in.
            std::memset(static_cast<void*>(&memo), 0, sizeof memo);
            e.header.typeID = API_ObjectID;
            ACAPI_Element_GetDefaults(&e, nullptr);
            const Int32 libInd = HostWorld::FindLibPart(part);
            double a = 0, b = 0;
            Int32 n = 0;
            if (GSErrCode err = ACAPI_LibPart_GetParams(libInd, &a, &b, &n, &memo.params)) return err;
            for (const auto& [name, value] : texts) {
                const Int32 i = RARUrud::GetParamIndex(name, memo.params);
                if (i < 0) return APIERR_BADPARS;
                // Clearing the buffer removes the default text and supplies the terminating zero,
                // which the copy below does not bring along. Texts passed in must therefore be
                // shorter than the buffer.
                std::memset((*memo.params)[i].value.uStr, 0, sizeof((*memo.params)[i].value.uStr));
                std::memcpy((*memo.params)[i].value.uStr, value.data(), value.size() * sizeof(char16_t));
            }
            e.object.libInd = libInd;
            e.object.pos = {x, y};
            // Height above the object's story, not above project zero; the export adds the story's
            // own level.
            e.object.level = level;
            e.header.floorInd = story;
            e.header.layer = 1;
            const GSErrCode created = ACAPI_Element_Create(&e, &memo);
            ACAPI_DisposeElemMemoHdls(&memo);
            // The host writes the guid into the header while creating the element, so it can be
            // read only after that call.
            guid = e.header.guid;
            return created;
        });
        EXPECT_EQ(err, NoError);
        return guid;
    }
    static API_Guid SpotLevel(const std::u16string& id, double x, double y, double level, short story = 0,
                              const std::u16string& prefix = u"", const std::u16string& suffix = u"")
    {
        return Create(kSpotLevelPart, x, y, level, story, {{"spot_ID", id}, {"prefix", prefix}, {"suffix", suffix}});
    }

    // Runs the command with the user choosing `path` (or cancelling for an empty path).
    void Export(const std::string& path)
    {
        // The queued answer also states the dialog title it expects. With an empty path the dialog
        // is cancelled, so one helper serves both outcomes.
        HostUI::FileAnswer answer;
        answer.cancel = path.empty();
        answer.path = path;
        answer.expectTitle = "Export Spot Levels";
        HostUI::QueueFileAnswer(answer);
        addOn->SaveCVS();
    }
    std::string Path(const char* name) const { return (scratch / name).string(); }
};

// The fields of a file as a spreadsheet reads a ";"-separated file: quoted fields may hold ";" and
// doubled quotes; rows end at CR LF outside quotes.
std::vector<std::vector<std::string>> SpreadsheetRows(const std::string& bytes)
{
    // One pass over the bytes with a single piece of state, whether the position is inside quotes.
    // Only there do ";" and CR LF count as text.
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (quoted) {
            // The doubled quote must be tested before the closing one, or the first of the two
            // would end the field. For "A""B;C" this yields A"B;C, with the semicolon kept inside
            // the text.
            if (c == '"' && i + 1 < bytes.size() && bytes[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ';') {
            row.push_back(field);
            field.clear();
        } else if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            // The last field of a row has no semicolon behind it, so it is added here before the
            // row is stored. The extra step of i passes over the LF.
            row.push_back(field);
            rows.push_back(row);
            row.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    // A file without a final CR LF leaves a field or row pending here, and an unclosed quote
    // leaves quoted set.
    EXPECT_TRUE(field.empty() && row.empty() && !quoted) << "the last row is not ended";
    return rows;
}

TEST_F(SpotLevelExportTest, EverySpotLevelIsOneLineOfQuotedTextsAndDecimalCommaNumbers)
{
    HostWorld::SetStories(0, {{0.0, "Ground"}, {3.0, "First"}}, 0);
    // The offset is added to each position: 1400.25 + 100 gives 1500,250000 and -220.5 + 200 gives
    // -20,500000.
    HostWorld::SetLocationOffset(100.0, 200.0);
    SpotLevel(u"12", 1400.25, -220.5, 102.125, 0, u"", u"m");
    SpotLevel(u"1", 0, 0, 0, 1);                         // on the first floor: its story's 3 m
    Create(kSurfacePart, 5, 5, 0, 0, {});                // not a spot level: not exported
    SpotLevel(u"A\"B;C", -100.5, -200.000001, -0.5, 0);  // a quote and a semicolon inside a text
    SpotLevel(u"H\u00F6he", -100, -200, 1.0000004, 0, u"P", u"S");
    const std::string path = Path("levels.csv");
    Export(path);
    EXPECT_TRUE(HostUI::Alerts().empty());

    const std::string expected = std::string(kBom) +
                                 "\"12\";\"\";\"m\";1500,250000;-20,500000;102,125000\r\n"
                                 "\"1\";\"\";\"\";100,000000;200,000000;3,000000\r\n"
                                 "\"A\"\"B;C\";\"\";\"\";-0,500000;-0,000001;-0,500000\r\n"
                                 "\"H\xC3\xB6he\";\"P\";\"S\";0,000000;0,000000;1,000000\r\n";
    const std::string bytes = ReadBytes(path);
    // Comparing all bytes also fixes the order of the lines, which is the order of creation, and
    // shows that the surface object left no line.
    EXPECT_EQ(bytes, expected);

    // A spreadsheet sees six fields in every row, the texts whole.
    const auto rows = SpreadsheetRows(bytes.substr(3));
    // The three bytes of the mark were cut off beforehand; otherwise they would become part of the
    // first field.
    ASSERT_EQ(rows.size(), 4u);
    for (const auto& row : rows) EXPECT_EQ(row.size(), 6u);
    EXPECT_EQ(rows[2][0], "A\"B;C");
    EXPECT_EQ(rows[0][3], "1500,250000");

    ASSERT_FALSE(HostUI::FileDialogs().empty());
    const HostUI::FileDialogRecord& dialog = HostUI::FileDialogs().back();
    EXPECT_EQ(dialog.kind, "save");
    ASSERT_EQ(dialog.filters.size(), 1u);
    EXPECT_NE(dialog.filters[0].find("csv"), std::string::npos);
}

TEST_F(SpotLevelExportTest, TheFileIsTheSameUnderADecimalCommaLocale)
{
    SpotLevel(u"7", 1234.5, -0.25, 12.75);
    Export(Path("c.csv"));
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer. The first export has already run, so the two files differ only in the
    // locale they were written under.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.utf8") == nullptr) GTEST_SKIP() << "no de_DE locale";
    Export(Path("de.csv"));
    // Put back before the comparisons, so that the tests that follow do not run under the German
    // locale.
    std::setlocale(LC_ALL, before.c_str());
    EXPECT_EQ(ReadBytes(Path("de.csv")), ReadBytes(Path("c.csv")));
    EXPECT_EQ(ReadBytes(Path("c.csv")), std::string(kBom) + "\"7\";\"\";\"\";1234,500000;-0,250000;12,750000\r\n");
}

TEST_F(SpotLevelExportTest, WithoutSpotLevelsAnAlertAndNoDialog)
{
    Create(kSurfacePart, 5, 5, 0, 0, {});
    HostUI::QueueAlertAnswer({1, DG_ERROR, "No spot level to export!"});
    addOn->SaveCVS();
    // No answer left over means that the alert really appeared.
    EXPECT_EQ(HostUI::PendingAlertAnswers(), 0u);
    EXPECT_TRUE(HostUI::FileDialogs().empty());
}

TEST_F(SpotLevelExportTest, ACancelledDialogWritesNothingAndSaysNothing)
{
    SpotLevel(u"1", 0, 0, 0);
    Export("");
    EXPECT_TRUE(HostUI::Alerts().empty());
    // Looks only for CSV files, because the scratch folder may hold other things.
    for (const auto& entry : fs::directory_iterator(scratch)) EXPECT_NE(entry.path().extension(), ".csv");
}

TEST_F(SpotLevelExportTest, AFileThatCannotBeWrittenIsReportedAndNotLeftHalfWritten)
{
    SpotLevel(u"1", 0, 0, 0);
    // Closing is tested as well as writing, since buffered data may reach the disk only then and a
    // full disk can show up that late.
    const HostIO::Fault faults[] = {HostIO::Fault::FileWrite, HostIO::Fault::FileClose};
    for (HostIO::Fault fault : faults) {
        const std::string path = Path(fault == HostIO::Fault::FileWrite ? "full-disk.csv" : "close.csv");
        SCOPED_TRACE(path);
        HostIO::InjectFault(fault, 0, true);
        HostUI::QueueAlertAnswer({1, DG_ERROR, "could not be written"});
        Export(path);
        HostIO::ClearFaults();
        EXPECT_EQ(HostUI::PendingAlertAnswers(), 0u);
        // The file was opened before the fault struck, so the export must remove what it had
        // begun.
        EXPECT_FALSE(fs::exists(path));
    }
    // A file that cannot be opened keeps what it held; a folder that is not there gets nothing.
    const std::string kept = Path("kept.csv");
    // The temporary stream closes at the end of this statement, so "old" is on disk before the
    // export tries to open the file.
    std::ofstream(kept) << "old";
    HostIO::InjectFault(HostIO::Fault::FileOpen, 0, true);
    HostUI::QueueAlertAnswer({1, DG_ERROR, "could not be written"});
    Export(kept);
    // Cleared here so that the next export fails because its folder is missing, not because of the
    // injected fault.
    HostIO::ClearFaults();
    EXPECT_EQ(ReadBytes(kept), "old");
    HostUI::QueueAlertAnswer({1, DG_ERROR, "could not be written"});
    Export(Path("no-such-folder/levels.csv"));
    EXPECT_EQ(HostUI::PendingAlertAnswers(), 0u);
    EXPECT_FALSE(fs::exists(scratch / "no-such-folder"));
}

TEST_F(SpotLevelExportTest, TheFilePalettesThirdButtonExports)
{
    SpotLevel(u"5", 1, 2, 3);
    ASSERT_EQ(addOn->filePalette.MakePaletteDialog(Tervalon::PaletteControlFlags), 0);
    const short palette = HostUI::FindWindow(FilePalette::ResourceId);
    ASSERT_NE(palette, 0);
    for (short item = 1; item <= 3; ++item) {
        HostUI::ItemState state;
        ASSERT_TRUE(HostUI::GetItemState(palette, item, &state));
        EXPECT_TRUE(state.enabled) << "item " << item;
    }
    HostUI::FileAnswer answer;
    answer.path = Path("button.csv");
    HostUI::QueueFileAnswer(answer);
    // The click runs the export at once, so the file answer has to be waiting already. The result
    // has the same form as that of the direct command.
    HostUI::Click(palette, 3);
    EXPECT_EQ(ReadBytes(Path("button.csv")), std::string(kBom) + "\"5\";\"\";\"\";1,000000;2,000000;3,000000\r\n");
}

TEST_F(SpotLevelExportTest, NumbersKeepSixDecimalsAndTheirSign)
{
    // Values are rounded to six decimals, not cut: ...8912345 ends in 891235. A small negative
    // value keeps its sign even when all its digits round to zero, and large values get neither an
    // exponent nor grouping.
    const std::pair<double, const char*> cases[] = {{-0.5, "-0,500000"},        {0.0, "0,000000"},
                                                    {1234567.8912345, "1234567,891235"}, {-0.0000004, "-0,000000"},
                                                    {1e15, "1000000000000000,000000"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(SpotLevelExport::FormatNumber(value), text);
}

}  // namespace
}  // namespace ExchangeTest
