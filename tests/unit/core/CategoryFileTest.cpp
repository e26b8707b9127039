// The category file: the exact bytes of an export, the round trip of awkward names, line ends and blank
// lines, refused files (the alert, and nothing changes), layers found or created by name, ids and rows as
// the file gives them (and stored in the project as they are), and what the model cannot hold left out with a
// warning.
#include "CategoriesFixture.hpp"

#include <fstream>
#include <iterator>

#include "IO/Location.hpp"

using namespace CategoriesTest;

namespace {

// Binary mode keeps "\r\n" as two bytes, which the byte-for-byte comparisons need. A file that
// cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the file if it exists, so a loop can reuse one path. The stream closes on return, which
// puts the bytes on disk before the import opens the file.
void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

const std::string kBom = "\xEF\xBB\xBF";

// Builds one row of eight quoted fields, each followed by a semicolon, with the same layer in all
// six slots and no line end. Nothing is escaped, so a caller can break the structure through an
// argument: the name A";"B adds a ninth field.
std::string Line(const std::string& id, const std::string& name, const std::string& layer)
{
    std::string line = "\"" + id + "\";\"" + name + "\";";
    for (int i = 0; i < 6; ++i) line += "\"" + layer + "\";";
    return line;
}

}  // namespace

class CategoryFile : public CategoryModel {
protected:
    // The import runs inside an undoable command because it may create layers. The result starts
    // as CannotOpen, so a command that never runs its body cannot pass for an import; Command then
    // reports its own failure as well.
    SpotLevelCategories::FileResult Import(SpotLevelCategories& m, const std::string& path)
    {
        SpotLevelCategories::FileResult result = SpotLevelCategories::FileResult::CannotOpen;
        Command("Import category settings", [&] { result = m.ImportCategoryFile(IO::Location(path.c_str())); });
        return result;
    }
    // Imports a file that must be refused: the alert is shown once and the model stays as it was.
    void ExpectRefused(const std::string& what, const std::string& bytes)
    {
        SCOPED_TRACE(what);
        const std::string path = Path("refused.csv");
        WriteFile(path, bytes);
        SpotLevelCategories m;
        // The added category makes the model differ from a newly built one, so a refused import
        // that reset the model to its defaults would be noticed too.
        m.AddCategory(GS::UniString("Before"));
        const State before = StateOf(m);
        API_AttributeIndex layersBefore = 0;
        ACAPI_Attribute_GetNum(API_LayerID, &layersBefore);
        // Alerts pile up over the calls within one test, so the check is for one more than before,
        // not for exactly one.
        const std::size_t alerts = HostUI::Alerts().size();
        HostUI::AlertAnswer answer;
        answer.type = -1;
        answer.text = "Something is wrong with the file structure.";
        // The expected alert must be queued before the import shows it. If it is never shown, the
        // answer stays pending and TearDown fails the test.
        HostUI::QueueAlertAnswer(answer);
        EXPECT_EQ(Import(m, path), SpotLevelCategories::FileResult::BadStructure);
        EXPECT_EQ(StateOf(m), before);
        // This has to be an ASSERT: back() on the next line needs a list that is not empty.
        ASSERT_EQ(HostUI::Alerts().size(), alerts + 1);
        EXPECT_EQ(HostUI::Alerts().back().title, "Tervalon Categories");
        API_AttributeIndex layersAfter = 0;
        ACAPI_Attribute_GetNum(API_LayerID, &layersAfter);
        EXPECT_EQ(layersAfter, layersBefore) << "a refused file creates no layer";
    }
};

// Fixes the whole export format: the byte-order mark, ids counted from 0, eight fields per row,
// and "\r\n" after every row including the last. The layer name is read from the project, so the
// test does not depend on what layer 1 is called.
TEST_F(CategoryFile, ExportOfTheDefaultModelByteForByte)
{
    SpotLevelCategories m;
    const std::string path = Path("default.csv");
    ASSERT_TRUE(m.ExportCategoryFile(IO::Location(path.c_str())));
    std::string name1;
    {
        API_Attribute a;
        a.header.typeID = API_LayerID;
        a.header.index = 1;
        ASSERT_EQ(ACAPI_Attribute_Get(&a), NoError);
        name1 = a.header.name;
    }
    const std::string expected = kBom + Line("0", "Tervalon Existing", name1) + "\r\n" +
                                 Line("1", "Tervalon New", name1) + "\r\n" +
                                 Line("2", "Tervalon Demolished", name1) + "\r\n";
    EXPECT_EQ(ReadFile(path), expected);
}

TEST_F(CategoryFile, AwkwardNamesAndLayersRoundTripByteForByte)
{
    // The names here hold quotes and semicolons, but not the run quote, semicolon, quote. That run
    // separates two fields, and a file with it inside a name is refused.
    const API_AttributeIndex l1 = Layer("Höhen;\"Punkte\"");
    const API_AttributeIndex l2 = Layer("Ω layer ✓");
    const API_AttributeIndex gone = Layer("to be deleted");
    SpotLevelCategories m;
    m.ClearCategorySettings();
    m.AddCategory(GS::UniString::FromUtf8("Gelände \"alt\"; 1"), l1, l2, l1, l2, l1, l2);
    m.AddCategory(GS::UniString::FromUtf8("日本語"), l2, l2, l2, l2, l2, gone);
    m.AddCategory(GS::UniString(), 1, 1, 1, 1, 1, 1);
    // The layer is deleted only after a category has taken its index, so the second row is
    // exported with a slot whose layer can no longer be read.
    ASSERT_TRUE(HostWorld::DeleteLayer(gone));

    const std::string first = Path("first.csv");
    ASSERT_TRUE(m.ExportCategoryFile(IO::Location(first.c_str())));
    const std::string bytes = ReadFile(first);
    EXPECT_NE(bytes.find("\"1\";\"日本語\";\"Ω layer ✓\";\"Ω layer ✓\";\"Ω layer ✓\";\"Ω layer ✓\";\"Ω layer ✓\";\"\";\r\n"),
              std::string::npos)
        << "an unreadable layer is an empty field";

    SpotLevelCategories back;
    // Moves the active category off its initial value of 1; otherwise the check after the import
    // could not tell a kept value from a reset one.
    back.SetActIndex(2);
    API_AttributeIndex layersBefore = 0;
    ACAPI_Attribute_GetNum(API_LayerID, &layersBefore);
    ASSERT_EQ(Import(back, first), SpotLevelCategories::FileResult::Imported);
    EXPECT_EQ(StateOf(back).names, StateOf(m).names);
    EXPECT_EQ(StateOf(back).ids, StateOf(m).ids);
    // Row 0 uses only layers that still exist, so its indices must come back unchanged. Row 1 of m
    // still holds the index of the deleted layer, which an empty field cannot restore.
    EXPECT_EQ(back.layers[0], m.layers[0]);
    EXPECT_EQ(back.actIndex, 2) << "the active category is not in the file";

    // And out again: the same bytes.
    const std::string second = Path("second.csv");
    ASSERT_TRUE(back.ExportCategoryFile(IO::Location(second.c_str())));
    EXPECT_EQ(ReadFile(second), bytes);
}

TEST_F(CategoryFile, LineEndsAndBlankLinesReadAlike)
{
    const std::string a = Line("0", "A", "L"), b = Line("7", "B", "L");
    // In order: "\r\n" throughout, "\n" with none after the last row, "\r" alone, and blank lines
    // before, between and after the rows. The second id is 7 so that ids renumbered by position
    // would show up as 0 and 1.
    const std::string variants[] = {
        kBom + a + "\r\n" + b + "\r\n",
        kBom + a + "\n" + b,
        kBom + a + "\r" + b + "\r",
        kBom + "\r\n\r\n" + a + "\n\n\r\n" + b + "\n\n",
    };
    for (const std::string& v : variants) {
        SpotLevelCategories m;
        const std::string path = Path("ends.csv");
        WriteFile(path, v);
        ASSERT_EQ(Import(m, path), SpotLevelCategories::FileResult::Imported);
        EXPECT_EQ(StateOf(m).names, (std::vector<std::u16string>{u"A", u"B"}));
        EXPECT_EQ(StateOf(m).ids, (std::vector<Int32>{0, 7}));
    }
}

// Each case spoils one thing in an otherwise valid row. Where a good row comes first, the case
// also shows that a later error refuses the whole file, so that neither the rows nor their layers
// are taken up to that point.
TEST_F(CategoryFile, MalformedFilesAreRefusedWithTheAlert)
{
    const std::string good = Line("0", "A", "L");
    std::string sevenFields = "\"0\";\"A\";\"L\";\"L\";\"L\";\"L\";\"L\";";
    std::string nineFields = good + "\"L\";";
    ExpectRefused("seven fields on the second line", kBom + good + "\r\n" + sevenFields + "\r\n");
    ExpectRefused("nine fields", kBom + nineFields + "\r\n");
    ExpectRefused("non-numeric id", kBom + Line("abc", "A", "L") + "\r\n");
    ExpectRefused("empty id", kBom + Line("", "A", "L") + "\r\n");
    // 99999999999 is a well-formed number but lies above 2147483647, the largest 32-bit int, so it
    // must be refused rather than wrapped or clamped.
    ExpectRefused("an id no int holds", kBom + good + "\r\n" + Line("99999999999", "A", "L") + "\r\n");
    // The explicit length keeps the zero byte in the string; built from the literal alone, it
    // would end at that zero and be empty. The next case needs its length of 3 for the same
    // reason.
    ExpectRefused("a zero byte after the last field", kBom + good + std::string("\0tail", 5) + "\r\n");
    ExpectRefused("a zero byte in a file without byte-order mark", good + "\r\n" + std::string("\"1\0", 3) + good + "\r\n");
    ExpectRefused("no opening quote", kBom + good.substr(1) + "\r\n");
    ExpectRefused("no closing semicolon", kBom + good.substr(0, good.size() - 1) + "\r\n");
    ExpectRefused("a name holding quote, semicolon, quote", kBom + Line("0", "A\";\"B", "L") + "\r\n");
    ExpectRefused("a line too long to be read whole", kBom + Line("0", std::string(70000, 'x'), "L") + "\r\n");
}

TEST_F(CategoryFile, TheFileIsTheTruthForIdsAndRows)
{
    // Ids are taken as the file gives them (truncated toward zero); a file without byte-order mark is
    // read in the host's default character code; a file without rows empties the model.
    const std::string a = Line("0", "A", "L");
    // Builds little-endian UTF-16: the mark FF FE, then each character followed by a zero byte.
    // This holds only for ASCII text, which is all that the row contains.
    std::string utf16 = "\xFF\xFE";
    for (char c : a + "\r\n") utf16 += std::string{c, '\0'};
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::u16string> names;
        std::vector<Int32> ids;
    };
    // The decimals show both separators and the direction of rounding: 7.9 becomes 7, and -2,5
    // becomes -2, not -3. Files without rows expect empty lists, so the default categories must be
    // gone after the import.
    const Case cases[] = {
        {"a negative id", kBom + Line("-1", "A", "L") + "\r\n", {u"A"}, {-1}},
        {"ids above 50, with decimals", kBom + Line("51", "A", "L") + "\r\n" + Line("7.9", "B", "L") + "\r\n" + Line("-2,5", "C", "L"),
         {u"A", u"B", u"C"}, {51, 7, -2}},
        {"the largest id", kBom + Line("2147483647", "A", "L") + "\r\n", {u"A"}, {2147483647}},
        {"no byte-order mark", Line("3", "Gel\xC3\xA4nde", "L") + "\r\n", {u"Gel\u00e4nde"}, {3}},
        {"UTF-16 with its mark", utf16, {u"A"}, {0}},
        {"an empty file", "", {}, {}},
        {"only the byte-order mark", kBom, {}, {}},
        {"only blank lines", kBom + "\r\n\n\r", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Path("truth.csv");
        WriteFile(path, c.bytes);
        SpotLevelCategories m;
        ASSERT_EQ(Import(m, path), SpotLevelCategories::FileResult::Imported);
        EXPECT_EQ(StateOf(m).names, c.names);
        EXPECT_EQ(StateOf(m).ids, c.ids);
        EXPECT_EQ(m.actIndex, 1) << "the active category is not in the file";
        // The project stores the model as imported, with one of the file's categories active (the last one
        // whose id gives an index: -2 gives none), and reads it back whole when it is opened again.
        for (Int32 k = m.GetCategoryCount(); k >= 1 && !m.SetActIndex(k); --k) {
        }
        // For the ids 51, 7 and -2 the loop above fails at the third category, stops at the second
        // and leaves that one active. The state compared below therefore includes an active index
        // chosen after the import. With no categories the loop does nothing, and the empty model
        // is stored as it is.
        m.SaveToAddOnObject();
        SpotLevelCategories reopened;
        ASSERT_TRUE(reopened.LoadFromAddOnObject());
        EXPECT_EQ(StateOf(reopened), StateOf(m));
    }
    // Checked once after all cases: no negative, truncated or repeated import here may raise a
    // warning.
    EXPECT_TRUE(HostUI::Alerts().empty());
}

TEST_F(CategoryFile, RowsAndNamesBeyondWhatTheModelHoldsAreLeftOutWithAWarning)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t rows;
        std::u16string lastName;
        const char* warning;
    };
    std::string rows52 = kBom;
    // The ids only repeat 0, 1 and 2, so the limit under test is the number of rows and not the
    // size of an id. The rows are named R0 to R51; with 51 kept, the last one is R50.
    for (int i = 0; i < 52; ++i) rows52 += Line(std::to_string(i % 3), "R" + std::to_string(i), "L") + "\r\n";
    // After 254 letters this character fills units 255 and 256. A cut at 255 would keep half of
    // its surrogate pair, so the whole character goes and 254 units remain.
    const std::string clef = "\xF0\x9D\x84\x9E";  // one character, two UTF-16 units
    const Case cases[] = {
        {"52 rows", rows52, 51, u"R50", "only the first 51 were read"},
        {"a name of 300 characters", kBom + Line("0", std::string(300, 'n'), "L") + "\r\n", 1, std::u16string(255, u'n'),
         "longer than 255 characters were shortened"},
        {"a cut that would split a character", kBom + Line("0", std::string(254, 'n') + clef, "L") + "\r\n", 1,
         std::u16string(254, u'n'), "shortened"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Path("caps.csv");
        WriteFile(path, c.bytes);
        HostUI::AlertAnswer answer;
        answer.type = -2;
        answer.text = c.warning;
        HostUI::QueueAlertAnswer(answer);
        const std::size_t alerts = HostUI::Alerts().size();
        SpotLevelCategories m;
        // Unlike a refusal, a warning still counts as a successful import: the result is Imported
        // and the model takes the rows that fit.
        ASSERT_EQ(Import(m, path), SpotLevelCategories::FileResult::Imported);
        EXPECT_EQ(HostUI::Alerts().size(), alerts + 1);
        EXPECT_EQ(HostUI::Alerts().back().title, "Tervalon Categories");
        ASSERT_EQ(StateOf(m).names.size(), c.rows);
        EXPECT_EQ(StateOf(m).names.back(), c.lastName);
    }
    // Every line is checked, also past the rows that are kept.
    ExpectRefused("a bad line after the rows kept", rows52 + "\"0\";\"A\";\r\n");
}

// No alert answer is queued, and the list of alerts must stay empty: the caller learns of the
// failure only from the result, which differs from that of a file with a bad structure.
TEST_F(CategoryFile, UnreadableFileChangesNothingWithoutAlert)
{
    SpotLevelCategories m;
    const State before = StateOf(m);
    EXPECT_EQ(Import(m, Path("missing.csv")), SpotLevelCategories::FileResult::CannotOpen);
    EXPECT_EQ(StateOf(m), before);
    EXPECT_TRUE(HostUI::Alerts().empty());
}

TEST_F(CategoryFile, LayersAreFoundByNameOrCreatedOnce)
{
    const API_AttributeIndex existing = Layer("Existing layer");
    // "New layer" and "x" recur within a row and across rows, so a layer created for one slot must
    // be found again for the next. One slot is left empty to reach the default layer.
    const std::string file = kBom + "\"0\";\"A\";\"Existing layer\";\"New layer\";\"New layer\";\"\";\"x\";\"x\";\r\n" +
                             "\"5\";\"B\";\"New layer\";\"x\";\"x\";\"x\";\"x\";\"x\";\r\n" +
                             "\"5\";\"C\";\"x\";\"x\";\"x\";\"x\";\"x\";\"x\";\r\n";
    const std::string path = Path("layers.csv");
    WriteFile(path, file);
    SpotLevelCategories m;
    ASSERT_EQ(Import(m, path), SpotLevelCategories::FileResult::Imported);
    const Int32 created = SpotLevelCategories::FindLayerByName(GS::UniString("New layer"));
    const Int32 x = SpotLevelCategories::FindLayerByName(GS::UniString("x"));
    // Layers are created in the order the file first names them, so the indices must rise from the
    // existing layer to "New layer" and then to "x".
    ASSERT_GT(created, existing);
    ASSERT_GT(x, created);
    API_AttributeIndex count = 0;
    ACAPI_Attribute_GetNum(API_LayerID, &count);
    // "x" is the last layer created, so its index equals the number of layers; a second copy of
    // either new layer would make the count larger.
    EXPECT_EQ(count, x) << "each missing layer created once";
    EXPECT_EQ(m.layers[0], CategoryLayers(existing, created, created, m.defaultLayer, x, x))
        << "an empty layer name cannot be created: the default layer";
    EXPECT_EQ(m.layers[1], CategoryLayers(created, x, x, x, x, x));
    // Duplicate ids are kept as the file gives them; a new category still takes the lowest free id.
    EXPECT_EQ(StateOf(m).ids, (std::vector<Int32>{0, 5, 5}));
    ASSERT_TRUE(m.AddCategory(GS::UniString("D")));
    // With the ids 0, 5 and 5 taken, the lowest free one is 1. Taking the number of rows would
    // give 3, and one past the largest would give 6.
    EXPECT_EQ(m.ids[3], 1);
}

// The active index is kept even though neither id 10 nor id 11 matches it, so the model can hold
// an active category that has no row. The ordinal then falls back to the number of rows, here 2.
TEST_F(CategoryFile, ActiveCategoryMissingFromTheFileShowsAsTheLastOrdinal)
{
    const std::string path = Path("ids.csv");
    WriteFile(path, kBom + Line("10", "A", "L") + "\r\n" + Line("11", "B", "L") + "\r\n");
    SpotLevelCategories m;  // active index 1 (id 0)
    ASSERT_EQ(Import(m, path), SpotLevelCategories::FileResult::Imported);
    EXPECT_EQ(m.actIndex, 1);
    EXPECT_EQ(m.GetActOrdinal(), 2);
}

// Were the 300-character name cut to fit, the category would point to a layer the file never
// named. The layer count must therefore stay the same, and all six slots get the default layer, as
// with an empty name.
TEST_F(CategoryFile, TooLongLayerNameIsNotCreatedUnderAnotherName)
{
    const std::string longName(300, 'L');
    const std::string path = Path("long.csv");
    WriteFile(path, kBom + Line("0", "A", longName) + "\r\n");
    SpotLevelCategories m;
    API_AttributeIndex before = 0;
    ACAPI_Attribute_GetNum(API_LayerID, &before);
    ASSERT_EQ(Import(m, path), SpotLevelCategories::FileResult::Imported);
    API_AttributeIndex after = 0;
    ACAPI_Attribute_GetNum(API_LayerID, &after);
    EXPECT_EQ(after, before);
    EXPECT_EQ(m.layers[0], CategoryLayers(m.defaultLayer));
}
