/*
 * Checks the import of separated point text at two levels: ReadLine on single lines, then ReadFile
 * on whole files. ReadLine answers with an outcome and, for a usable line, fills a Point; ReadFile
 * gathers such points with counts of the lines it skipped, or refuses the file and gives a reason.
 * Settings makes the separator, layout and unit choices for both levels. For the survey files the
 * expected points come from PlainRead, a separate simple parser, so the importer is not compared
 * with itself.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "ExchangeFixture.hpp"
#include "exchange/PointImport.hpp"

namespace ExchangeTest {
namespace {

using PointImport::LineOutcome;
using S = CSVImportSettings;

// Unit and custom separator have defaults because most cases vary only the separator and the
// column layout. The numbers are passed on unchecked, which lets the tests use values that name no
// separator or layout, such as 9 and 7.
CSVImportSettings Settings(Int32 separator, Int32 layout, Int32 unit = S::Meter, const char* custom = "")
{
    CSVImportSettings s;
    s.separator = separator;
    s.columnLayout = layout;
    s.unit = unit;
    s.customSeparator = GS::UniString(custom);
    return s;
}

TEST(PointImportLine, FieldsLayoutsNumbersAndUnits)
{
    struct Case {
        const char* line;
        CSVImportSettings settings;
        LineOutcome outcome;
        // Expected coordinates in metres, after the unit is applied; they are compared only for
        // usable lines.
        double x, y, z;
        const char* identifier;
    };
    // The line is split before its numbers are read, so a comma is a separator under Comma and a
    // decimal sign under Semicolon: "20,25" is 20.25. In "1,234.5" the comma is taken as the
    // decimal sign and reading ends at the point, giving 1.234. XYZId is content with three fields
    // and leaves the identifier empty, while IdXYZ needs four. Millimetres scale the height too:
    // 500 becomes 0.5.
    const Case cases[] = {
        {"10.5;20,25;3", Settings(S::Semicolon, S::XYZ), LineOutcome::Usable, 10.5, 20.25, 3, ""},
        // A token of the decimal form is read whole; other fields keep their digits, signs and points.
        {"1e3;12 m;1,234.5", Settings(S::Semicolon, S::XYZ), LineOutcome::Usable, 1000, 12, 1.234, ""},
        {" -1.5E-05 ;+2;3", Settings(S::Semicolon, S::XYZ), LineOutcome::Usable, -0.000015, 2, 3, ""},
        {"abc;1;2", Settings(S::Semicolon, S::XYZ), LineOutcome::NotANumber, 0, 0, 0, ""},
        {"inf;1;2", Settings(S::Semicolon, S::XYZ), LineOutcome::NotANumber, 0, 0, 0, ""},
        {"1e400;1;2", Settings(S::Semicolon, S::XYZ), LineOutcome::NotANumber, 0, 0, 0, ""},
        // Empty fields are kept: the empty Y does not convert.
        {"1;;2;3", Settings(S::Semicolon, S::XYZ), LineOutcome::NotANumber, 0, 0, 0, ""},
        {"1;2", Settings(S::Semicolon, S::XYZ), LineOutcome::TooFewFields, 0, 0, 0, ""},
        {"1;2;3", Settings(S::Semicolon, S::XYZId), LineOutcome::Usable, 1, 2, 3, ""},
        {"1;2;3; P7 ;more", Settings(S::Semicolon, S::XYZId), LineOutcome::Usable, 1, 2, 3, "P7"},
        {"1;2;3", Settings(S::Semicolon, S::IdXYZ), LineOutcome::TooFewFields, 0, 0, 0, ""},
        {"A 1;4;5;6", Settings(S::Semicolon, S::IdXYZ), LineOutcome::Usable, 4, 5, 6, "A 1"},
        {"1000;2000;500", Settings(S::Semicolon, S::XYZ, S::Millimeter), LineOutcome::Usable, 1, 2, 0.5, ""},
        {"1,2,3", Settings(S::Comma, S::XYZ), LineOutcome::Usable, 1, 2, 3, ""},
        {"1\t2\t3", Settings(S::Tab, S::XYZ), LineOutcome::Usable, 1, 2, 3, ""},
        // Space: runs of blanks and tabs are one separator, and blanks at the ends make no field.
        {"   1.5   2.5\t\t3.5  ", Settings(S::Space, S::XYZ), LineOutcome::Usable, 1.5, 2.5, 3.5, ""},
        {"  7  8  ", Settings(S::Space, S::XYZ), LineOutcome::TooFewFields, 0, 0, 0, ""},
        // A custom separator is matched as a whole text.
        {"1||2||3", Settings(S::Custom, S::XYZ, S::Meter, "||"), LineOutcome::Usable, 1, 2, 3, ""},
        {"1|2|3", Settings(S::Custom, S::XYZ, S::Meter, "||"), LineOutcome::TooFewFields, 0, 0, 0, ""},
        {"1;2;3", Settings(S::Custom, S::XYZ, S::Meter, ""), LineOutcome::TooFewFields, 0, 0, 0, ""},
        {"1;2;3", Settings(9, S::XYZ), LineOutcome::TooFewFields, 0, 0, 0, ""},
        // Another layout value reads X, Y, Z.
        {"4;5;6;P", Settings(S::Semicolon, 7), LineOutcome::Usable, 4, 5, 6, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        PointImport::Point p;
        // Shows whether ReadLine wrote to the point. A line that is not usable must leave this
        // text alone, while a usable line without an identifier must replace it with an empty one.
        p.identifier = GS::UniString("untouched");
        ASSERT_EQ(PointImport::ReadLine(GS::UniString(c.line), c.settings, &p), c.outcome);
        if (c.outcome != LineOutcome::Usable) {
            EXPECT_EQ(p.identifier, "untouched");
            continue;
        }
        EXPECT_DOUBLE_EQ(p.x, c.x);
        EXPECT_DOUBLE_EQ(p.y, c.y);
        EXPECT_DOUBLE_EQ(p.z, c.z);
        EXPECT_EQ(p.identifier.ToUtf8(), c.identifier);
    }
}

TEST(PointImportLine, IdentifiersAreCutTo255Units)
{
    // The line has 300 + 6 = 306 characters. An identifier that is too long is shortened, and the
    // line still counts as usable.
    const std::string id(300, 'k');
    PointImport::Point p;
    ASSERT_EQ(PointImport::ReadLine(GS::UniString(id + ";1;2;3"), Settings(S::Semicolon, S::IdXYZ), &p),
              LineOutcome::Usable);
    EXPECT_EQ(p.identifier.ToUtf8(), std::string(255, 'k'));
}

// The points a plain reading of a comma-separated "number,x,y,z[,...]" file gives: every line with at
// least four fields whose second to fourth parse whole as numbers.
struct PlainPoint {
    std::string id;
    double x, y, z;
};
// Sets lines to the number of lines that are not empty, whether or not they give a point, so the
// caller can work out how many should be skipped. It knows no quoting and no byte order mark, so
// it suits only plain files.
std::vector<PlainPoint> PlainRead(const std::string& path, int* lines)
{
    std::vector<PlainPoint> points;
    std::istringstream in(ReadBytes(path));
    std::string line;
    *lines = 0;
    while (std::getline(in, line)) {
        // getline cuts at LF only and leaves the CR of a CR LF end in place. It would stay behind
        // the last number of a line and make the whole-field check below fail.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        ++*lines;
        std::vector<std::string> fields;
        std::stringstream split(line);
        // An empty field after a final comma is not produced: "1,2,3," gives three fields and so
        // falls under the limit of four.
        for (std::string f; std::getline(split, f, ',');) fields.push_back(f);
        if (fields.size() < 4) continue;
        double v[3];
        bool ok = true;
        for (int k = 0; k < 3; ++k) {
            char* end = nullptr;
            // For an empty field strtod returns 0 and leaves end at the start, so the value alone
            // cannot tell it from a real 0. The second condition refuses trailing characters, as
            // in "12m", which the importer's lenient reading would take as 12.
            v[k] = std::strtod(fields[k + 1].c_str(), &end);
            ok = ok && end != fields[k + 1].c_str() && *end == 0;
        }
        if (ok) points.push_back({fields[0], v[0], v[1], v[2]});
    }
    return points;
}

class PointImportFile : public ScratchFolder {
protected:
    // The reason text is optional: tests that expect success pass a null pointer on to ReadFile.
    bool Read(const std::string& path, const CSVImportSettings& settings, PointImport::FileContent* content,
              GS::UniString* why = nullptr)
    {
        return PointImport::ReadFile(IO::Location(path.c_str()), settings, content, why);
    }
};

TEST_F(PointImportFile, RealSurveysGiveEveryLineAsAPoint)
{
    for (const char* name : {"bezitopo_topo0.asc", "bezitopo_samepnts.asc"}) {
        SCOPED_TRACE(name);
        int lines = 0;
        const std::vector<PlainPoint> expected = PlainRead(DataFile(name), &lines);
        PointImport::FileContent content;
        ASSERT_TRUE(Read(DataFile(name), Settings(S::Comma, S::IdXYZ), &content));
        EXPECT_EQ(content.lines, static_cast<GS::USize>(lines));
        ASSERT_EQ(content.points.size(), expected.size());
        // The skip counts must add up to the lines that gave no point, so that no line vanishes
        // unreported.
        EXPECT_EQ(content.Skipped(), static_cast<GS::USize>(lines) - expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(content.points[i].identifier.ToUtf8(), expected[i].id);
            EXPECT_DOUBLE_EQ(content.points[i].x, expected[i].x);
            EXPECT_DOUBLE_EQ(content.points[i].y, expected[i].y);
            EXPECT_DOUBLE_EQ(content.points[i].z, expected[i].z);
        }
    }
    // The survey of 1311 points (README), numbered 1 to 1312 without 1111; read with semicolons every
    // line is skipped.
    PointImport::FileContent content;
    ASSERT_TRUE(Read(DataFile("bezitopo_topo0.asc"), Settings(S::Comma, S::IdXYZ), &content));
    EXPECT_EQ(content.points.size(), 1311u);
    EXPECT_EQ(content.points.back().identifier, "1312");
    // The same content is used again, so a successful read must replace the earlier points, not
    // add to them: 1311 before, 0 now. Without a semicolon a line is one single field, and IdXYZ
    // needs four. A file without a usable line is still read successfully.
    ASSERT_TRUE(Read(DataFile("bezitopo_topo0.asc"), Settings(S::Semicolon, S::IdXYZ), &content));
    EXPECT_EQ(content.points.size(), 0u);
    EXPECT_EQ(content.tooFewFields, 1311u);
}

TEST_F(PointImportFile, MarksAndLineEndsReadAlike)
{
    const std::string bom8 = "\xEF\xBB\xBF";
    std::string utf16 = "\xFF\xFE";
    // Little-endian UTF-16: each of these ASCII characters becomes its own byte followed by a zero
    // byte, so "P" is 50 00. The zero bytes must not make the file count as binary when the mark
    // is present.
    for (char c : std::string("P1;1;2;3\r\nP2;4;5;6")) utf16 += std::string{c, '\0'};
    const std::pair<const char*, std::string> files[] = {
        {"LF", "P1;1;2;3\nP2;4;5;6\n"},
        {"CR LF, blank lines", "\r\n\r\nP1;1;2;3\r\n\r\nP2;4;5;6\r\n"},
        {"CR, no last end", "P1;1;2;3\rP2;4;5;6"},
        {"UTF-8 mark", bom8 + "P1;1;2;3\nP2;4;5;6"},
        {"UTF-16 mark", utf16},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        PointImport::FileContent content;
        ASSERT_TRUE(Read(Write("points.txt", bytes), Settings(S::Semicolon, S::IdXYZ), &content));
        ASSERT_EQ(content.points.size(), 2u);
        // Empty lines are not counted, so the file with blank lines between its points also gives
        // 2.
        EXPECT_EQ(content.lines, 2u);
        // A mark that was not removed would stand in front of the first identifier, which is why
        // the layout puts the identifier first.
        EXPECT_EQ(content.points[0].identifier, "P1");
        EXPECT_EQ(content.points[1].identifier, "P2");
        EXPECT_DOUBLE_EQ(content.points[1].z, 6.0);
    }
}

// Each line is read as a text of its own: a long line, then shorter ones, plain and UTF-8 identifiers
// mixed.
TEST_F(PointImportFile, EachLineIsReadAsItsOwnText)
{
    PointImport::FileContent content;
    // The literal is split before the 3 because a hex escape takes in every hex digit that
    // follows; unsplit, the 3 would belong to the escape.
    ASSERT_TRUE(Read(Write("points.txt", "H\xC3\xB6henpunkt-Nord;100.5;200.25;3.125\nP2;4;5;6\n\xC3\x84" "3;7;8;9\n"),
                     Settings(S::Semicolon, S::IdXYZ), &content));
    ASSERT_EQ(content.points.size(), 3u);
    EXPECT_EQ(content.points[0].identifier.ToUtf8(), "H\xC3\xB6henpunkt-Nord");
    EXPECT_EQ(content.points[1].identifier, "P2");
    EXPECT_EQ(content.points[2].identifier.ToUtf8(), "\xC3\x84" "3");
    EXPECT_DOUBLE_EQ(content.points[0].y, 200.25);
    EXPECT_DOUBLE_EQ(content.points[1].x, 4.0);
    EXPECT_DOUBLE_EQ(content.points[2].z, 9.0);
}

TEST_F(PointImportFile, BadLinesAreSkippedAndCounted)
{
    // Ragged lines, letters, an overlong line (never read in pieces) and a Latin-1 identifier in a file
    // without a mark (the host's 8-bit code).
    const std::string bytes = "1;2;3;A\n"
                              "4;5\n"
                              "7;8;9;B;extra;fields\n"
                              "x;y;z\n" +
                              std::string(2000, '1') + ";2;3\n" + "10;11;12;Caf\xE9\n";
    PointImport::FileContent content;
    ASSERT_TRUE(Read(Write("ragged.txt", bytes), Settings(S::Semicolon, S::XYZId), &content));
    // Three lines are usable and three are skipped, each for a different reason. "x;y;z" has
    // enough fields and fails on its numbers, and the long line has 2000 + 4 = 2004 bytes, above
    // the limit of 1023.
    EXPECT_EQ(content.lines, 6u);
    ASSERT_EQ(content.points.size(), 3u);
    EXPECT_EQ(content.tooFewFields, 1u);
    EXPECT_EQ(content.notANumber, 1u);
    EXPECT_EQ(content.tooLong, 1u);
    // Skipped lines leave no gaps: the third line of the file is the second point.
    EXPECT_EQ(content.points[1].identifier, "B");
    EXPECT_EQ(content.points[2].identifier.Std(), u"Caf\u00e9");
    // The arguments are the levels made, the counts of the read and the levels the host refused.
    // Refused levels are reported apart from the 3 skipped lines, and a count of 1 takes the
    // singular wording.
    EXPECT_EQ(PointImport::ResultText(3, content, 1).ToUtf8(),
              "3 spot levels were made from the file: 6 lines read, 3 lines skipped (1 with too few fields, 1 with a "
              "coordinate that is not a number, 1 longer than 1023 bytes); 1 spot level was refused by the host.");
}

TEST_F(PointImportFile, FilesThatAreNotPointTextAreRefusedWhole)
{
    // The size is 2^31 bytes, one more than a signed 32-bit number can hold. The expected message
    // contains it in full, so the size must survive without overflow.
    const std::string path2g = (scratch / "huge.xyz").string();
    {
        // A file that claims 2 GB (sparse: nothing of it is written or read).
        ASSERT_EQ(::truncate(Write("huge.xyz", "1;2;3\n").c_str(), 2147483648LL), 0);
    }
    struct Case {
        const char* name;
        std::string path;
        const char* why;
    };
    // The text with the zero byte is built with its length of 13, since a plain literal would end
    // at that byte. In the last case C3 opens a two-byte UTF-8 character, but a line feed follows,
    // so the sequence is broken.
    const Case cases[] = {
        {"missing", (scratch / "none.txt").string(), "cannot be opened"},
        {"a folder", scratch.string(), "cannot be opened"},
        {"2 GB", path2g, "is too large to be read: 2147483648 bytes, at most 268435456."},
        {"zero byte", Write("zero.txt", std::string("1;2;3\n4;5\0;6\n", 13)), "is not a text file"},
        {"not UTF-8 after a UTF-8 mark", Write("bad8.txt", "\xEF\xBB\xBF" "1;2;3;\xC3\n"), "holds bytes that are not UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PointImport::FileContent content;
        // A value no read of these files would give: if it is still there afterwards, the refusal
        // left the caller's content untouched.
        content.lines = 99;
        GS::UniString why;
        EXPECT_FALSE(Read(c.path, Settings(S::Semicolon, S::XYZ), &content, &why));
        EXPECT_NE(why.ToUtf8().find(c.why), std::string::npos) << why.ToUtf8();
        EXPECT_EQ(content.lines, 99u);
    }
}

TEST_F(PointImportFile, MoreThanOneImportMakesIsRefused)
{
    std::string bytes;
    // Each line takes 6 bytes and there is one more line than MaxPoints, hence the extra 6. With a
    // million points allowed the file is about 6 MB, far below the size limit, so the refusal can
    // only come from the number of points.
    bytes.reserve(PointImport::MaxPoints * 6 + 6);
    for (GS::USize i = 0; i <= PointImport::MaxPoints; ++i) bytes += "1 2 3\n";
    PointImport::FileContent content;
    GS::UniString why;
    EXPECT_FALSE(Read(Write("many.xyz", bytes), Settings(S::Space, S::XYZ), &content, &why));
    EXPECT_NE(why.ToUtf8().find("more than 1000000 points"), std::string::npos) << why.ToUtf8();
}

}  // namespace
}  // namespace ExchangeTest
