// Opening project files with bad content: each case is refused with a message naming the problem, and
// the open project (elements, undo history, everything) stays exactly as it was.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "HostUI.hpp"
#include "WorldFixture.hpp"

using namespace WorldTest;
using nlohmann::json;

namespace {

// Builds a small project of two linked library-part objects and a polyline, saves it, and parses
// the file into a JSON tree that the tests edit and write back before opening it. A refused open
// must return false and leave the project's text as it was; an accepted one must give the content
// back. SetUp therefore has to build, save and parse in that order, since the tests share the path
// and the parsed tree. Further tests hand bad data straight to the element calls, expecting errors
// there too, and check that guids made after an open do not collide with those in the file.
class ProjectFileOpen : public ElementWorld {
protected:
    // The order of creation matters to the tests: they address the saved elements by index, with 0
    // the spot level, 1 the surface and 2 the polyline. The link from surface to spot becomes the
    // first entry of the file's link list.
    void SetUp() override
    {
        ElementWorld::SetUp();
        Command("Build", [&] {
            spot = CreateObject(kSpotLevel, 1, 2);
            surface = CreateObject(kSurface, 0, 0);
            API_Element elem;
            API_ElementMemo memo{};
            PolylineMemo({{0, 0}, {1, 1}, {2, 0}}, {}, &elem, &memo);
            // EXPECT rather than ASSERT inside the lambda: an ASSERT expands to a return without a
            // value, which does not compile in a function that returns an error code.
            EXPECT_EQ(ACAPI_Element_Create(&elem, &memo), NoError);
            line = elem.header.guid;
            ACAPI_DisposeElemMemoHdls(&memo);
            EXPECT_EQ(ACAPI_Element_Link(surface, spot, 2), NoError);
            return NoError;
        });
        // one file per test: ctest runs the tests of this program side by side
        path = ::testing::TempDir() + "world_open_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".json";
        std::string error;
        ASSERT_TRUE(HostEmu::SaveProjectFile(path, &error)) << error;
        // Parsing what the host has just written keeps the test data in step with the file format;
        // nothing here is a hand-written project. The ASSERT above stops SetUp before this line
        // when the save failed, so no stale or absent file is parsed.
        saved = json::parse(std::ifstream(path));
    }
    void TearDown() override
    {
        // Each test leaves its own file behind, whatever it wrote there last, so the removal goes
        // by the path SetUp made.
        std::remove(path.c_str());
        ElementWorld::TearDown();
    }

public:
    // These accessors are public because the table's lambdas reach them through a ProjectFileOpen
    // reference; a test body is a derived class, and C++ refuses it protected members of its base
    // through such a reference. Subscripting a non-const json object with an unknown key adds a
    // null there instead of failing, so the section names have to match the file exactly.
    json& Elements() { return saved["sections"]["world.elements"]["elements"]; }
    json& Element(size_t i) { return Elements()[i]; }
    // The value of a parameter of element i, found by name through the element's layout.
    json& Param(size_t i, const std::string& name)
    {
        // An element's params are a pair: the index of a layout, then the values. Names stand only
        // in the layout, and the value at position k belongs to the layout entry at position k, so
        // the name is searched in one array and the result taken from the other.
        json& params = Element(i)["params"];
        const json& layout = saved["sections"]["world.elements"]["paramLayouts"][params[0].get<size_t>()];
        for (size_t k = 0; k < layout.size(); ++k)
            if (layout[k]["name"] == name) return params[1][k];
        // A failure that does not stop the test: a reference must be returned in any event, so the
        // caller gets the whole params array and the test is already marked as failed.
        ADD_FAILURE() << "no parameter " << name;
        return params;
    }
    // Gives the layout entry (name, type, modifier) where Param gives the value. The entry belongs
    // to the layout and not to the element, so an edit here reaches each element that uses the
    // same layout index.
    json& Layout(size_t i, const std::string& name)
    {
        json& layout = saved["sections"]["world.elements"]["paramLayouts"][Element(i)["params"][0].get<size_t>()];
        for (json& p : layout)
            if (p["name"] == name) return p;
        ADD_FAILURE() << "no parameter " << name;
        return layout;
    }

    // Guids of the three elements SetUp creates, for the tests that ask the live project about
    // them after an open.
    API_Guid spot{}, surface{}, line{};
    std::string path;
    // The file's content as a tree. Tests edit this copy and write it out; the open project does
    // not change with it.
    json saved;
};

// Runs one table of spoilt files against one open project. The project is not rebuilt between
// cases, so a refused open that left something behind would show in that case and in those after
// it.
TEST_F(ProjectFileOpen, BadContentIsRefusedAndTheOpenProjectStays)
{
    // One way to spoil the file. The message is matched as a substring, so the error may carry
    // more around it, such as the place of the fault.
    struct Case {
        const char* what;
        const char* message;  // part of the error
        // Takes the fixture as an argument, so the lambdas in the table need no captures and
        // change only the tree, never the file.
        std::function<void(ProjectFileOpen&)> spoil;
    };
    // An array value has four parts, the first three being dim1, dim2 and a hex block. A real
    // takes 8 bytes, thus 16 hex digits: ParentXYZ is 3 x 2, so 5 * 16 digits fill five of its six
    // cells. Texts are stored as 2-byte units of four digits each, every text closed by a zero
    // unit: 19 * 4 zeros are 19 empty texts where tSheet has 20 cells.
    const Case cases[] = {
        // parameter arrays: the value block holds max(dim1, 1) x max(dim2, 1) cells
        {"real array one cell short", "value bytes for 6 cells",
         [](ProjectFileOpen& t) { t.Param(0, "ParentXYZ")[2] = std::string(5 * 16, '0'); }},
        {"real array rows grown, block kept", "value bytes for 8 cells",
         [](ProjectFileOpen& t) { t.Param(0, "ParentXYZ")[0] = 4; }},
        {"real array with a ragged block", "value bytes", [](ProjectFileOpen& t) { t.Param(0, "ParentXYZ")[2] = "0000"; }},
        // 2147352580 x 1073807362 cells x 8 bytes is 2^64 + 64: a product in 64 bits would pass 64 bytes
        {"real array whose byte count wraps", "64 value bytes for 2305843009213693960 cells",
         [](ProjectFileOpen& t) { t.Param(0, "ParentXYZ") = json::array({2147352580, 1073807362, std::string(64 * 2, '0'), nullptr}); }},
        {"empty list with a block of two rows", "value bytes for 9 cells",
         [](ProjectFileOpen& t) { t.Param(1, "pArrayTriangles")[2] = std::string(18 * 16, '0'); }},
        {"text array one text short", "19 texts for 20 cells",
         [](ProjectFileOpen& t) { t.Param(1, "tSheet")[2] = std::string(19 * 4, '0'); }},
        {"text array with units after the last text", "texts for 20 cells",
         [](ProjectFileOpen& t) { t.Param(1, "tSheet")[2] = t.Param(1, "tSheet")[2].get<std::string>() + "4100"; }},
        {"array block not hex", "hex", [](ProjectFileOpen& t) { t.Param(0, "ParentXYZ")[2] = "zz"; }},
        {"array without its four parts", "bad array value", [](ProjectFileOpen& t) { t.Param(0, "ParentXYZ").erase(3); }},
        // parameter types, modifiers, names and values
        {"unknown parameter type", "unknown type 99", [](ProjectFileOpen& t) { t.Layout(0, "iSpotType")["type"] = 99; }},
        {"unknown type modifier", "unknown type modifier 5", [](ProjectFileOpen& t) { t.Layout(0, "nParent")["mod"] = 5; }},
        {"parameter name too long", "parameter name too long",
         [](ProjectFileOpen& t) { t.Layout(0, "nParent")["name"] = std::string(40, 'n'); }},
        {"parameter name with a zero", "zero character",
         [](ProjectFileOpen& t) { t.Layout(0, "nParent")["name"] = std::string("n\0x", 3); }},
        {"parameter name not a text", "", [](ProjectFileOpen& t) { t.Layout(0, "nParent")["name"] = 7; }},
        {"text value with a zero", "zero character",
         [](ProjectFileOpen& t) { t.Param(0, "spot_ID") = std::string("a\0b", 3); }},
        {"number where a text belongs", "expected a text value", [](ProjectFileOpen& t) { t.Param(0, "spot_ID") = 1.5; }},
        {"a value missing", "do not fit the layout", [](ProjectFileOpen& t) { t.Element(0)["params"][1].erase(0); }},
        {"layout index out of range", "out of range", [](ProjectFileOpen& t) { t.Element(0)["params"][0] = 17; }},
        // memos: whole records, and the record's counts covered by them
        {"coordinates not whole records", "no whole number of records",
         [](ProjectFileOpen& t) { t.Element(2)["memo"]["coords"] = t.Element(2)["memo"]["coords"].get<std::string>() + "00"; }},
        {"more vertices counted than stored", "bad polygon",
         [](ProjectFileOpen& t) { t.Element(2)["fields"]["poly.nCoords"] = 7; }},
        {"contour ends missing", "bad polygon", [](ProjectFileOpen& t) { t.Element(2)["memo"].erase("pends"); }},
        {"unknown memo part", "unknown memo part", [](ProjectFileOpen& t) { t.Element(2)["memo"]["wiggles"] = ""; }},
        {"tool default with a ragged memo", "no whole number of records",
         [](ProjectFileOpen& t) { t.saved["sections"]["world.defaults"]["tools"]["20"]["memo"] = json{{"pends", "000000"}}; }},
        {"negative contour end", "pends: negative count -1",
         [](ProjectFileOpen& t) { t.Element(2)["memo"]["pends"] = "ffffffff03000000"; }},
        {"tool default with a negative contour end", "negative count",
         [](ProjectFileOpen& t) { t.saved["sections"]["world.defaults"]["tools"]["20"]["memo"] = json{{"pends", "00000000feffffff"}}; }},
        // what the live calls refuse: layers, stories, links and databases
        {"element on layer 0", "on layer 0", [](ProjectFileOpen& t) { t.Element(0)["fields"]["layer"] = 0; }},
        {"element on a layer the project lacks", "layer 9, which the project does not have",
         [](ProjectFileOpen& t) { t.Element(2)["fields"]["layer"] = 9; }},
        {"element above the last story", "story 3, outside",
         [](ProjectFileOpen& t) { t.Element(1)["fields"]["floorInd"] = 3; }},
        {"element below the first story", "story -1, outside",
         [](ProjectFileOpen& t) { t.Element(1)["fields"]["floorInd"] = -1; }},
        {"element on a story while the file keeps none", "story 2, outside",
         [](ProjectFileOpen& t) {
             // Both edits are needed: the element names story 2, and the section that lists the
             // stories goes. The error asked for is about the story, so leaving out the section
             // does not switch the story check off.
             t.Element(1)["fields"]["floorInd"] = 2;
             t.saved["sections"].erase("world.stories");
         }},
        {"link from an element to itself", "to itself",
         [](ProjectFileOpen& t) {
             // The first two entries of a link are the guids of its ends. Copying one over the
             // other leaves both ends known elements, so the refusal can only be for the link
             // pointing at itself.
             json& link = t.saved["sections"]["world.links"]["links"][0];
             link[1] = link[0];
         }},
        {"current database of an unknown cut plane", "unknown cut plane",
         [](ProjectFileOpen& t) {
             // A database is written as a type number and a guid. The type stays acceptable here
             // and the guid belongs to no element of the file, which is what the error must name.
             t.saved["sections"]["world.databases"]["database"] = json::array({2, "{00000000-0000-0000-0000-00000000ABCD}"});
         }},
        {"window of a section whose cut plane is a spot level", "unknown cut plane",
         [](ProjectFileOpen& t) { t.saved["sections"]["world.databases"]["window"] = json::array({10, t.Element(0)["guid"]}); }},
        {"element in the section of an unknown cut plane", "unknown cut plane",
         [](ProjectFileOpen& t) { t.Element(1)["database"] = json::array({11, "{00000000-0000-0000-0000-00000000ABCD}"}); }},
        {"database of an unknown type", "unknown database type 7",
         [](ProjectFileOpen& t) { t.saved["sections"]["world.databases"]["database"][0] = 7; }},
        // elements, links, attributes, stories
        {"element twice", "twice", [](ProjectFileOpen& t) { t.Elements().push_back(t.Element(0)); }},
        {"link to an unknown element", "unknown elements",
         [](ProjectFileOpen& t) { t.saved["sections"]["world.links"]["links"][0][1] = "{00000000-0000-0000-0000-00000000ABCD}"; }},
        {"link twice", "twice",
         [](ProjectFileOpen& t) {
             // The copied link is valid taken alone; only its second appearance in the list is at
             // fault.
             json& links = t.saved["sections"]["world.links"]["links"];
             links.push_back(links[0]);
         }},
        {"unknown attribute type", "unknown attribute type",
         [](ProjectFileOpen& t) { t.saved["sections"]["world.attributes"]["layers"] = json::array(); }},
        {"attribute type out of range", "unknown attribute type",
         [](ProjectFileOpen& t) { t.saved["sections"]["world.attributes"]["99999999999"] = json::array(); }},
        {"active story outside the stories", "active story",
         [](ProjectFileOpen& t) { t.saved["sections"]["world.stories"]["active"] = 5; }},
        {"element section not an object", "must be an object",
         [](ProjectFileOpen& t) { t.saved["sections"]["world.elements"] = json::array(); }},
        // the file itself
        {"newer format", "newer host", [](ProjectFileOpen& t) { t.saved["version"] = 2; }},
        {"version not a number", "version", [](ProjectFileOpen& t) { t.saved["version"] = "1"; }},
        {"no sections", "no sections", [](ProjectFileOpen& t) { t.saved.erase("sections"); }},
    };
    // Taken once, before the loop, so each case is measured against the project as built and not
    // against what the case before it left.
    const std::string before = HostEmu::ProjectFileText();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A full copy of the tree. The spoilers change saved in place, and without this the faults
        // would pile up, so that a later case could be refused for an earlier one's reason.
        json keep = saved;
        c.spoil(*this);
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // the open below reads the file. Truncation matters as well, since a shorter text would
        // otherwise keep the tail of the longer one.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << saved.dump(1);
        // The spoilt text is on disk by now, so the tree can go back at once, before any check of
        // this case.
        saved = keep;
        std::string error;
        EXPECT_FALSE(HostEmu::OpenProjectFile(path, &error));
        EXPECT_FALSE(error.empty());
        // On a mismatch only the part from \": bad\" onwards is printed when the error has one;
        // otherwise the whole error is.
        EXPECT_NE(error.find(c.message), std::string::npos) << error.substr(error.find(": bad") == std::string::npos ? 0 : error.find(": bad"));
        // Compared inside EXPECT_TRUE so that a failure prints one short sentence and not two
        // whole project texts.
        EXPECT_TRUE(HostEmu::ProjectFileText() == before) << "the open project changed";
        // The undo history gets a check of its own: a refused open may neither clear the step from
        // SetUp nor add one.
        EXPECT_EQ(HostWorld::UndoStepNames(), std::vector<std::string>{"Build"});
    }
    // The unspoilt file opens.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << saved.dump(1);
    // This is the control for the table: the same tree, written the same way, has to open.
    // Otherwise the refusals above could come from the trip through the JSON library and not from
    // the spoiling.
    std::string error;
    EXPECT_TRUE(HostEmu::OpenProjectFile(path, &error)) << error;
    EXPECT_TRUE(HostEmu::ProjectFileText() == before);
}

// A self-link makes the file unacceptable while its library reference stays good. If the loader
// fetched libraries before it had finished checking, the part would be found after the refusal.
TEST_F(ProjectFileOpen, ARefusedFileLoadsNoLibrary)
{
    // The open project's spot-level part is gone from the loaded libraries; the file names it.
    ASSERT_TRUE(HostWorld::UnloadLibPart(HostWorld::FindLibPart(kSpotLevel)));
    // A reference into saved, so the assignments through it change what is dumped. It stays valid
    // because nothing adds to or removes from the link list in between.
    json& link = saved["sections"]["world.links"]["links"][0];
    // A copy by value: the next line overwrites the original, and the second half of the test
    // needs it back.
    const json target = link[1];
    link[1] = link[0];
    std::ofstream(path, std::ios::binary | std::ios::trunc) << saved.dump(1);
    EXPECT_FALSE(HostEmu::OpenProjectFile(path));
    // FindLibPart gives 0 for a part that is not loaded and an index above 0 for one that is.
    EXPECT_EQ(HostWorld::FindLibPart(kSpotLevel), 0) << "a refused open loaded the built-in library";

    // A file that opens loads it and gives the element its part.
    link[1] = target;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << saved.dump(1);
    std::string error;
    ASSERT_TRUE(HostEmu::OpenProjectFile(path, &error)) << error;
    API_Element elem;
    elem.header.guid = surface;
    ASSERT_EQ(ACAPI_Element_Get(&elem), NoError);
    EXPECT_GT(HostWorld::FindLibPart(kSpotLevel), 0);
    // The indices are compared with a fresh lookup and not with fixed numbers, because a part is
    // unloaded and loaded again during the test. The surface is checked too, though its own part
    // was never unloaded.
    EXPECT_EQ(elem.object.libInd, HostWorld::FindLibPart(kSurface));
    elem.header.guid = spot;
    ASSERT_EQ(ACAPI_Element_Get(&elem), NoError);
    EXPECT_EQ(elem.object.libInd, HostWorld::FindLibPart(kSpotLevel));
}

// An unknown library part is no reason to refuse a file. The reference has to survive opening and
// saving, and the user is told once per part, not once per element.
TEST_F(ProjectFileOpen, AReferenceToALibraryPartNoLibraryHasIsKeptAndReportedOnce)
{
    // Both library-part elements name a part that no library holds.
    const std::string missing = "{0BADC0DE-0000-4000-8000-000000000001}-{0BADC0DE-0000-4000-8000-000000000002}";
    Element(0)["libPart"] = missing;
    Element(1)["libPart"] = missing;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << saved.dump(1);
    // The count before the open, so that reports made earlier do not disturb the check: two
    // elements name the part, yet the count must rise by exactly one.
    const size_t reports = HostUI::Reports().size();
    std::string error;
    ASSERT_TRUE(HostEmu::OpenProjectFile(path, &error)) << error;
    ASSERT_EQ(HostUI::Reports().size(), reports + 1);
    EXPECT_EQ(HostUI::Reports().back(),
              "Library part " + missing + " was not found: 2 elements refer to it and keep the reference.");

    // Saved again, the file still names the part for both.
    const json again = json::parse(HostEmu::ProjectFileText());
    const json& elements = again["sections"]["world.elements"]["elements"];
    // value() with a default turns a lost key into an ordinary mismatch; subscripting a const json
    // object with an absent key is undefined behaviour.
    EXPECT_EQ(elements[0].value("libPart", ""), missing);
    EXPECT_EQ(elements[1].value("libPart", ""), missing);
    // Producing the text at the top of this block went over the same unresolved references, and
    // must not have reported them a second time.
    EXPECT_EQ(HostUI::Reports().size(), reports + 1) << "saving reported again";
}

// Damage to the text as a whole, where the table test spoils single values in a well-formed file.
// The samples fail at different depths: some are not JSON, one is JSON of the wrong shape, and one
// is an object whose format name is not the host's.
TEST_F(ProjectFileOpen, DamagedFilesAreRefusedAndTheOpenProjectStays)
{
    const std::string text = HostEmu::ProjectFileText();
    const std::string damaged[] = {
        "",
        text.substr(0, text.size() / 2),            // cut short
        text.substr(0, text.size() - 3),            // last braces lost
        std::string("\x89PNG\r\n\x1a\n", 8) + text,  // not text at all
        "[1, 2, 3]",
        "{\"format\": \"something else\", \"version\": 1, \"sections\": {}}",
    };
    for (const std::string& d : damaged) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << d;
        std::string error;
        // Prints the size of the sample, which is enough to tell the samples apart without filling
        // the log with a project text.
        EXPECT_FALSE(HostEmu::OpenProjectFile(path, &error)) << d.size();
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(HostEmu::ProjectFileText() == text) << "the open project changed";
    }
    // A bit flipped inside a hex block: the file still parses, its content does not.
    std::string flipped = text;
    // The searched text is 10 characters long, so adding 10 lands on the first hex digit of the
    // block. It includes the space after the colon and so relies on the indented form in which the
    // host writes its files.
    size_t at = flipped.find("\"pends\": \"") + 10;
    // The extra x is legal inside a JSON string, so the parser accepts the file; the hex decoder
    // is what has to refuse it, for a character that is no digit and for an odd length.
    flipped.insert(flipped.begin() + static_cast<std::ptrdiff_t>(at), 'x');
    std::ofstream(path, std::ios::binary | std::ios::trunc) << flipped;
    EXPECT_FALSE(HostEmu::OpenProjectFile(path));
    EXPECT_TRUE(HostEmu::ProjectFileText() == text) << "the open project changed";
}

// An array declared with 0 rows still has a block of one row in memory. A file that stores no
// bytes for it must open, with that row filled in by the loader.
TEST_F(ProjectFileOpen, AnEmptyListWrittenWithoutBytesOpensAsOneEmptyRow)
{
    // Earlier files kept lists declared with no rows as no bytes at all.
    Param(1, "pArrayTriangles")[2] = "";
    Param(1, "tSheet") = json::array({0, 2, "", nullptr});
    std::ofstream(path, std::ios::binary | std::ios::trunc) << saved.dump(1);
    std::string error;
    ASSERT_TRUE(HostEmu::OpenProjectFile(path, &error)) << error;
    API_ElementMemo memo{};
    ASSERT_EQ(ACAPI_Element_GetMemo(surface, &memo, APIMemoMask_AddPars), NoError);
    const API_AddParType& tri = (*memo.params)[ParamIndex(memo.params, "pArrayTriangles")];
    // The declared dimension stays 0; only the block is brought up to one row.
    EXPECT_EQ(tri.dim1, 0);
    // max(0, 1) rows x 9 columns x 8 bytes a real: 72 bytes.
    EXPECT_EQ(BMGetHandleSize(tri.value.array), 9 * 8);
    const API_AddParType& sheet = (*memo.params)[ParamIndex(memo.params, "tSheet")];
    // One row of two empty texts, each no more than its 2-byte zero unit: 4 bytes.
    EXPECT_EQ(BMGetHandleSize(sheet.value.array), 2 * 2);
    ACAPI_DisposeElemMemoHdls(&memo);
}

// The counterpart of the file tests, on the side of the live calls. Each block breaks one thing,
// expects an error code, and puts right or replaces the data before the next one, so that a
// refusal has a single cause.
TEST_F(ProjectFileOpen, TheHostRefusesToKeepWhatItCouldNotReadBack)
{
    // What the host keeps it saves, and what it saves it opens: lists and memos the loader would
    // refuse are refused when they are handed over.
    API_ElementMemo memo{};
    ASSERT_EQ(ACAPI_Element_GetMemo(spot, &memo, APIMemoMask_AddPars), NoError);
    // A reference into the memo's own parameter list: edits through it are what the next
    // ChangeMemo call receives.
    API_AddParType& p = (*memo.params)[ParamIndex(memo.params, "ParentXYZ")];
    p.dim2 = 4;  // 3 x 4 cells, but the block still holds 3 x 2
    // Called directly and not through the fixture's Command, because the error code the command
    // ends with is what the test is about.
    GSErrCode err = ACAPI_CallUndoableCommand("Bad array", [&]() -> GSErrCode {
        return ACAPI_Element_ChangeMemo(spot, APIMemoMask_AddPars, &memo);
    });
    EXPECT_EQ(err, APIERR_BADPARS);
    // Dimensions whose byte count wraps past 2^64 to the block's 64 bytes.
    p.dim1 = 2147352580;
    p.dim2 = 1073807362;
    // The block really is 64 bytes here. The true size, 2305843009213693960 cells x 8, is 2^64 +
    // 64, which a 64-bit product cuts down to 64, so a plain comparison of sizes would find them
    // equal.
    p.value.array = BMReallocHandle(p.value.array, 64);
    err = ACAPI_CallUndoableCommand("Wrapping array", [&]() -> GSErrCode {
        return ACAPI_Element_ChangeMemo(spot, APIMemoMask_AddPars, &memo);
    });
    EXPECT_EQ(err, APIERR_BADPARS);
    // Back to 3 x 2 cells and 48 bytes, so that the next refusal comes from the type and not from
    // this array.
    p.dim1 = 3;
    p.dim2 = 2;
    p.value.array = BMReallocHandle(p.value.array, 6 * 8);
    API_AddParType& t = (*memo.params)[ParamIndex(memo.params, "spot_ID")];
    t.typeID = 42;
    err = ACAPI_CallUndoableCommand("Bad type", [&]() -> GSErrCode {
        return ACAPI_Element_ChangeMemo(spot, APIMemoMask_AddPars, &memo);
    });
    EXPECT_EQ(err, APIERR_BADPARS);
    ACAPI_DisposeElemMemoHdls(&memo);

    API_Element elem;
    PolylineMemo({{0, 0}, {3, 0}}, {}, &elem, &memo);
    // Two vertices and the unused entry 0 make 3 coordinates of 16 bytes, 48 in all. The 4 bytes
    // on top leave a block that is no whole number of records.
    memo.coords = reinterpret_cast<API_Coord**>(BMReallocHandle(reinterpret_cast<GSHandle>(memo.coords), 3 * 16 + 4));
    err = ACAPI_CallUndoableCommand("Ragged memo", [&]() -> GSErrCode { return ACAPI_Element_Create(&elem, &memo); });
    EXPECT_EQ(err, APIERR_BADPARS);
    ACAPI_DisposeElemMemoHdls(&memo);

    // Contour ends that count backwards, on an element whose geometry is not a polygon.
    memo = API_ElementMemo{};
    memo.pends = reinterpret_cast<Int32**>(BMAllocateHandle(2 * sizeof(Int32)));
    (*memo.pends)[1] = -1;
    err = ACAPI_CallUndoableCommand("Negative end", [&]() -> GSErrCode {
        return ACAPI_Element_ChangeMemo(spot, APIMemoMask_Polygon, &memo);
    });
    EXPECT_EQ(err, APIERR_BADPARS);
    ACAPI_DisposeElemMemoHdls(&memo);

    // A floor-plan element on a story the project does not have, new or moved there.
    PolylineMemo({{0, 0}, {3, 0}}, {}, &elem, &memo);
    // Stories have an error code of their own: BADINDEX, where the malformed lists and memos above
    // give BADPARS.
    elem.header.floorInd = 1;
    err = ACAPI_CallUndoableCommand("Story 1", [&]() -> GSErrCode { return ACAPI_Element_Create(&elem, &memo); });
    EXPECT_EQ(err, APIERR_BADINDEX);
    ACAPI_DisposeElemMemoHdls(&memo);
    API_Element moved, mask;
    moved.header.guid = spot;
    // Starts from the element as it is, so that the header holds real values and the mask alone
    // decides which of them are applied.
    ASSERT_EQ(ACAPI_Element_Get(&moved), NoError);
    moved.header.floorInd = -1;
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    ACAPI_ELEMENT_MASK_SET(mask, API_Elem_Head, floorInd);
    err = ACAPI_CallUndoableCommand("Story -1", [&]() -> GSErrCode { return ACAPI_Element_Change(&moved, &mask, nullptr, 0, true); });
    EXPECT_EQ(err, APIERR_BADINDEX);

    // The layer of an element, deleted under it.
    API_Attr_Head layer{};
    layer.typeID = API_LayerID;
    layer.index = HostWorld::CreateLayer("Held", 0);
    // The refused story -1 is still in this header. It does no harm, because the mask is cleared
    // and then set for the layer alone.
    moved.header.layer = layer.index;
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    ACAPI_ELEMENT_MASK_SET(mask, API_Elem_Head, layer);
    ASSERT_EQ(ACAPI_CallUndoableCommand("Move", [&]() -> GSErrCode { return ACAPI_Element_Change(&moved, &mask, nullptr, 0, true); }),
              NoError);
    // The element now lies on this layer. Deleting it would leave the element on a layer the
    // project lacks, which is a state the loader refuses in a file.
    err = ACAPI_CallUndoableCommand("Delete layer", [&]() -> GSErrCode { return ACAPI_Attribute_Delete(layer); });
    EXPECT_EQ(err, APIERR_REFUSEDCMD);
    // The layer is still there, with the flags it was created with.
    EXPECT_EQ(HostWorld::GetLayerFlags(layer.index), 0);
    // The refused commands leave no undo step; only the move that succeeded joins the one from
    // SetUp. The extra parentheses keep the comma in the list from splitting the macro's
    // arguments.
    EXPECT_EQ(HostWorld::UndoStepNames(), (std::vector<std::string>{"Build", "Move"}));
}

// A session starts its guids from the seed the session that wrote a file started from. Nothing made after
// the file is opened takes a guid the file holds, whatever made it and whatever the guid named in the file:
// here an add-on object, a layer and an element are made, in the order in which each would otherwise take
// the guid of the file's element, add-on object and layer.
using GuidsAfterAnOpen = ElementWorld;

TEST_F(GuidsAfterAnOpen, NothingMadeAfterAnOpenTakesAGuidTheFileHolds)
{
    // Makes an add-on object, a layer and an element, in that order, and returns their guids. The
    // file's things are made as element, object, layer, so a generator that repeated itself would
    // give the new object the element's guid, the layer the object's and the element the layer's.
    auto makeAll = [this](const char* name) {
        std::vector<API_Guid> made;
        API_Guid object{};
        EXPECT_EQ(ACAPI_AddOnObject_CreateObject(GS::UniString(name), nullptr, &object), NoError);
        made.push_back(object);
        Command("Layer", [&] {
            API_Attribute layer;
            layer.header.typeID = API_LayerID;
            std::strcpy(layer.header.name, name);
            EXPECT_EQ(ACAPI_Attribute_Create(&layer), NoError);
            made.push_back(layer.header.guid);
            return NoError;
        });
        Command("Spot", [&] {
            made.push_back(CreateObject(kSpotLevel, 1, 2));
            return NoError;
        });
        return made;
    };
    // Seeding comes before the reset, here and in the second session, so that both sessions draw
    // their guids from the same starting point.
    HostEmu::Seed(7);
    HostEmu::ResetProject();
    // The file's element, add-on object and layer, made in this order.
    Command("Spot", [&] {
        CreateObject(kSpotLevel, 1, 2);
        return NoError;
    });
    API_Guid object{};
    ASSERT_EQ(ACAPI_AddOnObject_CreateObject(GS::UniString("Kept"), nullptr, &object), NoError);
    Command("Layer", [&] {
        API_Attribute layer;
        layer.header.typeID = API_LayerID;
        std::strcpy(layer.header.name, "Site");
        EXPECT_EQ(ACAPI_Attribute_Create(&layer), NoError);
        return NoError;
    });
    const std::string path = ::testing::TempDir() + "world_guids_after_open.json";
    std::string error;
    ASSERT_TRUE(HostEmu::SaveProjectFile(path, &error)) << error;
    std::set<std::string> held;
    const std::string text = HostEmu::ProjectFileText();
    // Collects each quoted guid in the text, whatever it names. A guid with its braces is 38
    // characters long and starts at at + 1, so its closing brace is at at + 38 with the quote
    // right behind it; other strings that begin with a brace fail that test.
    for (std::size_t at = text.find("\"{"); at != std::string::npos; at = text.find("\"{", at + 1))
        if (text.compare(at + 38, 2, "}\"") == 0) held.insert(text.substr(at + 1, 38));
    // At least the element, the add-on object and the layer. Without this check a scan that found
    // nothing would let the loop below pass for no reason.
    ASSERT_GE(held.size(), 3u);

    // Another session, from the same seed.
    HostEmu::Seed(7);
    HostEmu::ResetProject();
    ASSERT_TRUE(HostEmu::OpenProjectFile(path, &error)) << error;
    std::remove(path.c_str());
    for (const API_Guid& guid : makeAll("New")) {
        // The set holds guids as the file spells them, so the new ones are turned into text before
        // the lookup.
        const std::string name = APIGuidToString(guid).ToUtf8();
        EXPECT_EQ(held.count(name), 0u) << name << " names a thing of the file already";
    }
}

}  // namespace
