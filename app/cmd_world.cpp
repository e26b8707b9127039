// Script commands of the element world: layers, stories, the location offset, the current window and
// database, the library; elements created as a user sets up a site (each creation one undo step),
// links, locks, user data, the settings dialog of an object or hotspot as the user changes it;
// expectations and listings of the world's state.
//
// Elements are named by guid text ("{...}") or by a variable holding one ($NAME). Layers are named by
// their index (an integer, e.g. $layer) or their name. Library parts are named by a kind
// (spot-level, fall-line, ridge-line, terrain-surface), a unique id (full or its braced main guid) or
// a document name.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "HostApi.hpp"
#include "HostEmu.hpp"
#include "HostServices.hpp"
#include "HostWorld.hpp"
#include "Script.hpp"
#include "WorldCommands.hpp"
#include "WorldAccess.hpp"

namespace {

using Script::Args;
using Script::Context;
using Script::Error;
using Script::ErrText;
using Script::Registrar;
using Script::Token;
using namespace WorldAccess;

// ---- small helpers ----------------------------------------------------------------------------------

// A number as the listings print it: up to six decimals, trailing zeros dropped, never "-0".
std::string Num(double v)
{
    // NaN is the one value that differs from itself, so v != v picks it out, and the sign tells
    // the two infinities apart. Handling them here gives fixed spellings on every platform, where
    // printf may put a sign before nan or word it differently.
    if (!std::isfinite(v)) return v != v ? "nan" : (v > 0 ? "inf" : "-inf");
    char b[64];
    std::snprintf(b, sizeof b, "%.6f", v);
    // Six decimals are printed first and trimmed from the right: 2.5 becomes "2.500000" and then
    // "2.5". The decimal point stops the loop, so 100 goes from "100.000000" to "100." and the
    // next line drops the point, leaving "100" with its own zeros intact. A tiny negative such as
    // -0.0000001 prints as "-0.000000", shrinks to "-0" and ends as "0".
    std::string s = b;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    if (s == "-0") s = "0";
    return s;
}

std::string GuidText(const API_Guid& g) { return APIGuidToString(g).ToUtf8(); }

// The text of a fixed-size buffer, up to its first zero.
template <std::size_t N>
std::string FixedText(const char (&s)[N])
{
    // strnlen stops at N, so a name that fills its buffer without a final zero is still read
    // within bounds.
    return std::string(s, strnlen(s, N));
}
template <std::size_t N>
std::string FixedText(const char16_t (&s)[N])
{
    // The bound is tested before the unit is read, so a full buffer without a terminator ends the
    // scan at N. The length counts UTF-16 units, and the result is UTF-8 like the other text the
    // commands handle.
    std::size_t n = 0;
    while (n < N && s[n] != 0) ++n;
    return GS::Utf16ToUtf8(std::u16string(s, n));
}

API_Guid GuidArg(const std::string& text) { return Script::ParseGuid(text); }

// Reads the arguments from position `from` to the end as guids. With nothing there the list is
// empty and no error is raised, so commands that need at least one element test for that
// themselves, while `expect links` takes an empty list to mean "no links".
std::vector<API_Guid> GuidList(const Args& a, std::size_t from)
{
    std::vector<API_Guid> out;
    for (std::size_t i = from; i < a.Count(); ++i) out.push_back(GuidArg(a.Str(i, "a guid")));
    return out;
}

// Accepts digits with one optional leading minus; "", "-", "+5" and "1.0" are refused. The layer
// commands rest on this test to decide whether a word is an index or a name, so loosening it would
// change which layers a script can reach by name. It looks at the form alone and says nothing of
// the size of the number.
bool IsInteger(const std::string& s)
{
    if (s.empty()) return false;
    std::size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size()) return false;
    for (; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// Parameters that hold no text are stored as reals, switches included, so on/true becomes 1.0 and
// off/false becomes 0.0 and other words must parse as a number. `what` is passed on to the parser
// to describe the value it expected.
double ParseNumberOrSwitch(const std::string& text, const char* what)
{
    if (text == "on" || text == "true") return 1.0;
    if (text == "off" || text == "false") return 0.0;
    return Script::ParseReal(text, what);
}

using Script::CheckResult;

// Owns the handles inside one memo and frees them on each way out of a command, including the many
// throws between reading a memo and using it. Copying is deleted because two holders with the same
// handles would free them twice. A command that needs another list swaps handles between two
// holders, as `user settings` does.
struct MemoHolder {
    API_ElementMemo memo{};
    MemoHolder() = default;
    MemoHolder(const MemoHolder&) = delete;
    MemoHolder& operator=(const MemoHolder&) = delete;
    ~MemoHolder()
    {
        QuietCalls quiet;
        ACAPI_DisposeElemMemoHdls(&memo);
    }
};

// Allocates a handle for `count` items of T, measured in bytes for the memory manager. A null
// result is an error when something was asked for; with a count of zero it passes through, so
// callers that may store nothing test for emptiness before they write through the handle.
template <class T>
T** NewHandle(std::size_t count)
{
    GSHandle h = BMAllocateHandle(static_cast<GSSize>(count * sizeof(T)));
    if (h == nullptr && count > 0) throw Error("out of memory");
    return reinterpret_cast<T**>(h);
}

// Derives the number of items from the byte size of the handle: 40 bytes of 8-byte doubles are 5
// items. A null handle counts as 0, which lets loops over optional memo parts run zero times with
// no check of their own. T must be the type the handle was filled with, or the count is off.
template <class T>
std::size_t HandleCount(T** h)
{
    return h ? static_cast<std::size_t>(BMGetHandleSize(reinterpret_cast<GSHandle>(h))) / sizeof(T) : 0;
}

// Reads run against the current database; an element of the floor plan stays readable from any
// window (the database is switched for the read and back).
template <class F>
GSErrCode ReadAnyDb(F read)
{
    QuietCalls quiet;
    // The read may run twice, so the callable has to begin from a clean state each time and report
    // failure by its return code. An exception thrown during the second run would skip the switch
    // back to the user's database.
    GSErrCode err = read();
    if (err != APIERR_BADDATABASE) return err;
    API_DatabaseInfo db;
    std::memset(static_cast<void*>(&db), 0, sizeof db);
    ACAPI_Database(APIDb_GetCurrentDatabaseID, &db);
    // With the floor plan already current there is no other database to try, so the first error
    // stands.
    if (db.typeID == APIWind_FloorPlanID) return err;
    HostWorld::SetCurrentDatabase(APIWind_FloorPlanID);
    err = read();
    // The kind alone would not identify a database, since a project can have many sections or
    // details; the unique id brings back the very one that was current before the read.
    HostWorld::SetCurrentDatabase(db.typeID, db.databaseUnId);
    return err;
}

// Fills *e from its guid alone. The element is reset inside the callable, not before it, so a
// second attempt on the floor plan starts without leftovers of the first. The error code is
// returned as it is, which lets listings and counts skip an unreadable element where MustRead
// would stop the script.
GSErrCode ReadElement(const API_Guid& g, API_Element* e)
{
    return ReadAnyDb([&] {
        *e = API_Element();
        e->header.guid = g;
        return ACAPI_Element_Get(e);
    });
}

// Frees what the memo holds before each attempt, so neither the retry nor a reused memo leaks
// handles. The memo must therefore be zeroed or validly filled on entry, which MemoHolder sees to.
// `mask` chooses the parts to read; handles that were not asked for are not to be relied on.
GSErrCode ReadMemo(const API_Guid& g, API_ElementMemo* memo, UInt64 mask)
{
    return ReadAnyDb([&] {
        ACAPI_DisposeElemMemoHdls(memo);
        return ACAPI_Element_GetMemo(g, memo, mask);
    });
}

// The throwing form of ReadElement, for commands that cannot go on without the element. A deleted
// element gets its own wording because that is an ordinary state of a script's world, while other
// codes are reported as a read failure with their text.
API_Element MustRead(const API_Guid& g)
{
    API_Element e;
    GSErrCode err = ReadElement(g, &e);
    if (err == APIERR_DELETED) throw Error("element " + GuidText(g) + " does not exist");
    if (err != NoError) throw Error("cannot read element " + GuidText(g) + ": " + ErrText(err));
    return e;
}

// ---- names: element types, library kinds, link flags, databases ----------------------------------------

struct TypeName {
    const char* name;
    API_ElemTypeID type;
};
// Serves both directions: script word to type in FindType, and type to printed word in TypeText.
// Each word and each type occurs once, so what a listing prints can be typed back into a command.
const TypeName kTypes[] = {
    {"wall", API_WallID},       {"column", API_ColumnID},     {"beam", API_BeamID},         {"window", API_WindowID},
    {"door", API_DoorID},       {"object", API_ObjectID},     {"lamp", API_LampID},         {"slab", API_SlabID},
    {"roof", API_RoofID},       {"mesh", API_MeshID},         {"dimension", API_DimensionID}, {"text", API_TextID},
    {"zone", API_ZoneID},       {"fill", API_HatchID},        {"line", API_LineID},         {"polyline", API_PolyLineID},
    {"arc", API_ArcID},         {"spline", API_SplineID},     {"hotspot", API_HotspotID},   {"cutplane", API_CutPlaneID},
    {"skylight", API_SkylightID}, {"morph", API_MorphID},
};

// Types outside the table still get a printable form, "type N", so messages and listings never
// fail on an element the scripts have no word for.
std::string TypeText(API_ElemTypeID t)
{
    for (const auto& n : kTypes)
        if (n.type == t) return n.name;
    return "type " + std::to_string(t);
}

// Tries the table, then the second word for a fill ("hatch", which listings print as "fill"), then
// a bare type number, which is taken without a check against the table. An unknown word yields
// nullopt and no error, because ElementsOf goes on to try the same word as a library kind.
std::optional<API_ElemTypeID> FindType(const std::string& text)
{
    for (const auto& n : kTypes)
        if (text == n.name) return n.type;
    if (text == "hatch") return API_HatchID;
    if (IsInteger(text)) return static_cast<API_ElemTypeID>(std::stol(text));
    return std::nullopt;
}

// A library part named by kind, unique id (77 characters, or the braced main guid) or document name.
Int32 LibPartArg(const std::string& text)
{
    QuietCalls quiet;
    // `id` may be replaced by the kind's main guid while `text` keeps what the script wrote, so
    // error messages name the part in the script's own words.
    std::string id = text;
    if (const KindName* k = FindKind(text)) id = k->mainGuid;
    if (!id.empty() && id[0] == '{') {
        Int32 ind = HostWorld::FindLibPart(id);
        if (ind > 0) return ind;
        // The hint about loading the library is given only when the name is well formed: a known
        // kind, a braced guid of 38 characters (36 plus two braces) or a full id of 77 (two such
        // guids and one character between them). Other lengths are more likely a typing slip, so
        // the hint is left out.
        throw Error("no library part " + text + (FindKind(text) || id.size() == 38 || id.size() == 77
                                                     ? std::string(" is loaded (the add-on's parts come with the add-on or "
                                                                   "`world library builtin`)")
                                                     : std::string()));
    }
    // The structure is zeroed so that the document name is the only search key that is set.
    API_LibPart part;
    std::memset(static_cast<void*>(&part), 0, sizeof part);
    std::u16string name = GS::Utf8ToUtf16(text);
    // At most API_UAddParStrLen - 1 units are copied, so the last unit of the zeroed buffer
    // remains as the terminator. A longer name is cut to that length for the search.
    std::copy_n(name.data(), std::min<std::size_t>(name.size(), API_UAddParStrLen - 1), part.docu_UName);
    if (ACAPI_LibPart_Search(&part, false) == NoError && part.index > 0) return part.index;
    throw Error("no library part \"" + text + "\" (a kind: spot-level, fall-line, ridge-line, terrain-surface; "
                "a unique id; or a document name)");
}

// The position in this list is the flag's number: Parent is 0, SurfaceSpotLevel is 2, SlopeSurface
// is 16. Inserting or reordering names would silently change what scripts link with and what
// listings print, so new names belong at the end, under the next number.
const char* const kLinkFlags[] = {"Parent",          "Child",           "SurfaceSpotLevel", "MemberSurface",
                                  "SurfaceRidgeLine", "ContourSibling", "LineGeometry",     "SurfaceFill",
                                  "VolumeFirstBase", "VolumeSecondBase", "RidgeSlope",      "PointSlope",
                                  "ExcludedSpotLevel", "ExcludedRidgeLine", "SlopeSpot",    "Volumetrics",
                                  "SlopeSurface"};

// Names are matched exactly, with upper and lower case as in the table; anything else must be an
// integer. Numbers are not limited to the table, so a script can also set a flag that has no name
// here.
GSFlags LinkFlagArg(const std::string& text)
{
    for (std::size_t i = 0; i < std::size(kLinkFlags); ++i)
        if (text == kLinkFlags[i]) return static_cast<GSFlags>(i);
    return static_cast<GSFlags>(Script::ParseInt(text, "a link flag (a number or a name such as SurfaceSpotLevel)"));
}

// Prints the number together with its name when there is one: 3 gives "3 (MemberSurface)", while
// 17 lies past the end of the table and gives "17".
std::string LinkFlagText(GSFlags f)
{
    if (f >= 0 && static_cast<std::size_t>(f) < std::size(kLinkFlags)) return std::to_string(f) + " (" + kLinkFlags[f] + ")";
    return std::to_string(f);
}

// "plan" and "floorplan" mean the same window. A word outside the list must be a number, and it is
// passed on as a window type without being checked against the known ones.
API_DatabaseTypeID DatabaseTypeArg(const std::string& text)
{
    static const std::pair<const char*, API_DatabaseTypeID> names[] = {
        {"floorplan", APIWind_FloorPlanID}, {"plan", APIWind_FloorPlanID},  {"section", APIWind_SectionID},
        {"detail", APIWind_DetailID},       {"3d", APIWind_3DModelID},      {"layout", APIWind_LayoutID},
        {"elevation", APIWind_ElevationID}, {"interior", APIWind_InteriorElevationID}};
    for (const auto& [n, t] : names)
        if (text == n) return t;
    return static_cast<API_DatabaseTypeID>(
        Script::ParseInt(text, "a window type (floorplan, section, elevation, interior, 3d, detail, layout or a number)"));
}

// ---- layers ---------------------------------------------------------------------------------------------

struct LayerInfo {
    API_AttributeIndex index = 0;
    std::string name;
    Int32 flags = 0;
};

// Walks the indexes from 1 to the number the host reports and skips those it cannot read. The list
// can thus be shorter than that number, and a position in it is not a layer index; use the `index`
// field. It is built afresh on each call, so it shows the layers as they are now.
std::vector<LayerInfo> Layers()
{
    QuietCalls quiet;
    std::vector<LayerInfo> out;
    API_AttributeIndex n = 0;
    ACAPI_Attribute_GetNum(API_LayerID, &n);
    for (API_AttributeIndex i = 1; i <= n; ++i) {
        API_Attribute a;
        a.header.typeID = API_LayerID;
        a.header.index = i;
        if (ACAPI_Attribute_Get(&a) != NoError) continue;
        out.push_back({i, FixedText(a.header.name), a.header.flags});
    }
    return out;
}

// An integer is compared with indexes only, and other text with names only, so the two never
// compete: "3" means layer 3 even if some layer were named "3". The index is compared as text, so
// "03" finds nothing. Absence is a plain nullopt, which `expect layer ... deleted` needs; LayerArg
// turns it into an error.
std::optional<LayerInfo> FindLayer(const std::string& text)
{
    for (const LayerInfo& l : Layers())
        if ((IsInteger(text) && std::to_string(l.index) == text) || (!IsInteger(text) && l.name == text)) return l;
    return std::nullopt;
}

LayerInfo LayerArg(const std::string& text)
{
    if (auto l = FindLayer(text)) return *l;
    throw Error("no layer " + (IsInteger(text) ? text : "\"" + text + "\""));
}

// Used inside error messages, so a missing layer is described in the text and does not raise an
// error that would hide the one being reported.
std::string LayerText(API_AttributeIndex index)
{
    for (const LayerInfo& l : Layers())
        if (l.index == index) return std::to_string(index) + " \"" + l.name + "\"";
    return std::to_string(index) + " (no such layer)";
}

// Each word brings its own leading space so that callers can append the result directly to a line.
// A layer that is neither hidden nor locked adds nothing.
std::string LayerFlagsText(Int32 flags)
{
    std::string s;
    if (flags & APILay_Hidden) s += " hidden";
    if (flags & APILay_Locked) s += " locked";
    return s;
}

// ---- stories --------------------------------------------------------------------------------------------

// ---- parameter lists --------------------------------------------------------------------------------

bool IsTextParam(API_AddParID t) { return t == APIParT_CString || t == APIParT_Title; }

std::size_t ParamCount(API_AddParType** h) { return HandleCount(h); }

// Returns a pointer into the handle's own block, so assignments through it change the list in
// place; it is good only until that handle is freed or resized. The name must match exactly and
// the first match wins. A null handle has a count of 0 and gives nullptr.
API_AddParType* FindParam(API_AddParType** h, const std::string& name)
{
    for (std::size_t i = 0; i < ParamCount(h); ++i) {
        API_AddParType& p = (*h)[i];
        if (FixedText(p.name) == name) return &p;
    }
    return nullptr;
}

// A one-dimensional array can carry 0 in dim2, and it is treated as a single column. With dim1 = 4
// and dim2 = 0 the array reads as 4 x 1. Cell positions, bounds checks and printed sizes go
// through Cols and Rows so that they agree on this.
Int32 Cols(const API_AddParType& p) { return std::max(p.dim2, 1); }
Int32 Rows(const API_AddParType& p) { return std::max(p.dim1, 0); }
std::string DimsText(const API_AddParType& p) { return std::to_string(Rows(p)) + " x " + std::to_string(Cols(p)); }

// The number of values comes from the size of the handle, not from the dimensions. The two can
// differ: an array of zero rows still stores one padding row. Callers that go by row and column
// must therefore check an index against the size of the returned vector.
std::vector<double> ArrayReals(const API_AddParType& p)
{
    std::vector<double> out;
    if (p.value.array == nullptr) return out;
    std::size_t n = static_cast<std::size_t>(BMGetHandleSize(p.value.array)) / sizeof(double);
    out.resize(n);
    if (n) std::memcpy(out.data(), *p.value.array, n * sizeof(double));
    return out;
}

// Text arrays are stored as zero-terminated UTF-16 strings packed one after another. The units a b
// 0 0 c 0 give three cells: "ab", "" and "c". An empty cell is thus a lone zero, and a last run
// without a terminator still counts as a cell. StoreArrayTexts writes the same layout.
std::vector<std::u16string> ArrayTexts(const API_AddParType& p)
{
    std::vector<std::u16string> out;
    if (p.value.array == nullptr) return out;
    std::size_t n = static_cast<std::size_t>(BMGetHandleSize(p.value.array)) / 2;
    const auto* u = reinterpret_cast<const char16_t*>(*p.value.array);
    std::size_t pos = 0;
    while (pos < n) {
        std::size_t e = pos;
        while (e < n && u[e] != 0) ++e;
        out.emplace_back(u + pos, e - pos);
        pos = e + 1;
    }
    return out;
}

// Replaces the value of a numeric array. The old handle is freed first, so `cells` must be a
// separate copy, as the vector from ArrayReals is. Cells come row by row, and the caller makes
// sure that they fit rows times cols; this function records the dimensions without comparing them
// to the number of cells.
void StoreArrayReals(API_AddParType& p, Int32 rows, Int32 cols, const std::vector<double>& cells)
{
    if (p.value.array) BMKillHandle(&p.value.array);
    p.value.array = reinterpret_cast<GSHandle>(NewHandle<double>(cells.size()));
    if (!cells.empty()) std::memcpy(*p.value.array, cells.data(), cells.size() * sizeof(double));
    p.dim1 = rows;
    p.dim2 = cols;
}

// Writes the layout ArrayTexts reads: each cell followed by a zero. The cells "ab", "" and "c"
// make 6 units, hence 12 bytes. A cell must not contain a zero of its own, or it would come back
// as two cells and shift those after it.
void StoreArrayTexts(API_AddParType& p, Int32 rows, Int32 cols, const std::vector<std::u16string>& cells)
{
    std::u16string all;
    for (const auto& c : cells) {
        all += c;
        all += u'\0';
    }
    if (p.value.array) BMKillHandle(&p.value.array);
    p.value.array = reinterpret_cast<GSHandle>(NewHandle<char16_t>(all.size()));
    if (!all.empty()) std::memcpy(*p.value.array, all.data(), all.size() * 2);
    p.dim1 = rows;
    p.dim2 = cols;
}

// The limit is counted in UTF-16 units, so a character outside the basic plane takes two. Equality
// is refused as well because one unit of the fixed buffer is needed for the terminator. Cells of
// text arrays pass through here too and obey the same limit.
std::u16string TextValue(const std::string& utf8, const std::string& name)
{
    std::u16string u = GS::Utf8ToUtf16(utf8);
    if (u.size() >= static_cast<std::size_t>(API_UAddParStrLen))
        throw Error("text for \"" + name + "\" is longer than " + std::to_string(API_UAddParStrLen - 1) + " units");
    return u;
}

// "[a,b;c,d]": rows separated by ";", cells by ","; "[]" is an empty array.
std::vector<std::vector<std::string>> ParseArrayLiteral(const std::string& text, const std::string& name)
{
    // Turns "[1,2;3,4]" into the rows {1,2} and {3,4}, still as text; the caller converts the
    // cells by the type of the parameter. There is no escape character, so a text cell cannot
    // contain a comma or a semicolon.
    if (text.size() < 2 || text.front() != '[' || text.back() != ']')
        throw Error("array value for \"" + name + "\" must read [a,b;c,d]");
    std::string body = text.substr(1, text.size() - 2);
    std::vector<std::vector<std::string>> rows;
    // No rows at all is the sign for an empty array, which AssignParam handles apart because such
    // a value carries no column count.
    if (body.empty()) return rows;
    std::stringstream rs(body);
    std::string row;
    while (std::getline(rs, row, ';')) {
        std::vector<std::string> cells;
        std::size_t start = 0;
        while (true) {
            // Splitting by hand keeps empty cells: "a,,b" gives three cells and "a," gives two,
            // where getline would lose the last one.
            std::size_t c = row.find(',', start);
            cells.push_back(row.substr(start, c == std::string::npos ? std::string::npos : c - start));
            if (c == std::string::npos) break;
            start = c + 1;
        }
        // The first row sets the width. The values are stored as one flat row-major list, so a
        // shorter or longer row would move the cells that follow it into wrong columns.
        if (!rows.empty() && cells.size() != rows.front().size())
            throw Error("array value for \"" + name + "\": rows of different lengths");
        rows.push_back(cells);
    }
    // getline reports nothing after a final separator, so "1,2;" yields a single row in the loop
    // above. Without this test a forgotten last row would go unnoticed.
    if (!body.empty() && body.back() == ';') throw Error("array value for \"" + name + "\": empty last row");
    return rows;
}

// A parameter named in a script: NAME, NAME[r] or NAME[r,c] (1-based cells).
struct ParamName {
    std::string name;
    Int32 row = 0;  // 0 = the whole value
    Int32 col = 0;
};

// Splits "AB[2,3]" into the name AB, row 2 and column 3; "AB[2]" means row 2, column 1, and a
// plain "AB" keeps row 0, which the callers read as the whole value. It checks only the form;
// whether the cell exists depends on the parameter and is tested later with InsideArray.
ParamName ParseParamName(const std::string& text)
{
    ParamName n;
    auto br = text.find('[');
    if (br == std::string::npos) {
        n.name = text;
        return n;
    }
    if (text.back() != ']' || br == 0) throw Error("bad parameter cell \"" + text + "\" (NAME[row,column])");
    n.name = text.substr(0, br);
    // The two units taken off besides br are the brackets themselves: "AB[2,3]" has 7 characters
    // and br is 2, so 3 characters are taken from position 3, giving "2,3".
    std::string inside = text.substr(br + 1, text.size() - br - 2);
    auto comma = inside.find(',');
    n.row = static_cast<Int32>(Script::ParseInt(inside.substr(0, comma), "a row (from 1)"));
    n.col = comma == std::string::npos ? 1 : static_cast<Int32>(Script::ParseInt(inside.substr(comma + 1), "a column (from 1)"));
    // Zero has to be refused here because row 0 stands for the whole value: NAME[0,1] would
    // otherwise be taken as an assignment to the entire array.
    if (n.row < 1 || n.col < 1) throw Error("parameter cells count from 1: \"" + text + "\"");
    return n;
}

// Whether the named cell lies inside the array, and its place in the row-major cell list.
bool InsideArray(const API_AddParType& p, const ParamName& pn) { return pn.row <= Rows(p) && pn.col <= Cols(p); }
// Cells lie row by row: in an array of 4 columns, NAME[2,3] is at (2-1)*4 + (3-1) = 6. The caller
// must have checked InsideArray first, since a column beyond the width would land in the next row
// without any sign of it.
std::size_t CellIndex(const API_AddParType& p, const ParamName& pn)
{
    return static_cast<std::size_t>(pn.row - 1) * static_cast<std::size_t>(Cols(p)) + static_cast<std::size_t>(pn.col - 1);
}

// Sets NAME=VALUE in a parameter list: numbers (on/off for switches), texts, whole arrays [..;..] and
// single cells NAME[r,c].
void AssignParam(API_AddParType** h, const std::string& key, const std::string& value)
{
    // The parameter's own type and kind decide how VALUE is read, not the look of the value. The
    // list is changed in place, so when a later assignment in the same command throws, the earlier
    // ones remain in the list; the commands here then drop that list before it reaches the
    // element.
    ParamName pn = ParseParamName(key);
    API_AddParType* p = FindParam(h, pn.name);
    if (p == nullptr) throw Error("the library part has no parameter \"" + pn.name + "\"");
    bool text = IsTextParam(p->typeID);
    if (p->typeMod == API_ParArray) {
        if (pn.row > 0) {
            // A cell assignment never enlarges the array. To give it another size, a script
            // assigns a whole literal such as NAME=[0,0;0,0] and then sets cells, which works
            // within one command because assignments run in order.
            if (!InsideArray(*p, pn)) throw Error("cell " + key + " lies outside " + pn.name + " (" + DimsText(*p) + ")");
            std::size_t cell = CellIndex(*p, pn);
            if (text) {
                auto cells = ArrayTexts(*p);
                // The stored strings may be fewer than rows times columns; the missing ones are
                // filled with empty texts so that the cell index is valid. Taking the larger size
                // also keeps stored cells that lie beyond the dimensions.
                cells.resize(std::max(cells.size(), static_cast<std::size_t>(Rows(*p)) * static_cast<std::size_t>(Cols(*p))));
                cells[cell] = TextValue(value, pn.name);
                StoreArrayTexts(*p, p->dim1, p->dim2, cells);
            } else {
                auto cells = ArrayReals(*p);
                // Same completion as for texts: missing numbers become 0 before the cell is
                // written, and surplus ones are kept.
                cells.resize(std::max(cells.size(), static_cast<std::size_t>(Rows(*p)) * static_cast<std::size_t>(Cols(*p))));
                cells[cell] = ParseNumberOrSwitch(value, "a number");
                StoreArrayReals(*p, p->dim1, p->dim2, cells);
            }
            return;
        }
        auto rows = ParseArrayLiteral(value, pn.name);
        Int32 nRows = static_cast<Int32>(rows.size());
        // A literal with rows replaces both dimensions by its own: [1,2;3,4;5,6] makes the array 3
        // x 2 whatever it was before.
        Int32 nCols = rows.empty() ? p->dim2 : static_cast<Int32>(rows.front().size());
        // An empty array keeps its columns and, as every array, holds at least one row of cells.
        std::size_t padding = rows.empty() ? static_cast<std::size_t>(std::max(nCols, 1)) : 0;
        if (text) {
            std::vector<std::u16string> cells;
            for (const auto& r : rows)
                for (const auto& c : r) cells.push_back(TextValue(c, pn.name));
            cells.resize(cells.size() + padding);
            StoreArrayTexts(*p, nRows, nCols, cells);
        } else {
            std::vector<double> cells;
            for (const auto& r : rows)
                for (const auto& c : r) cells.push_back(ParseNumberOrSwitch(c, "a number"));
            // For "[]" on a numeric array of 2 x 3, rows is empty, nCols stays 3 and the padding
            // is 3, so the array is stored with dimensions 0 and 3 over three zeros. With a
            // non-empty literal the padding is 0 and this line changes nothing.
            cells.resize(cells.size() + padding, 0.0);
            StoreArrayReals(*p, nRows, nCols, cells);
        }
        return;
    }
    // ParseParamName accepts a cell on any name, so a single value addressed as NAME[1,1] has to
    // be caught here, where the kind of the parameter is known.
    if (pn.row > 0) throw Error("\"" + pn.name + "\" is no array");
    if (text) {
        std::u16string u = TextValue(value, pn.name);
        // Clearing the whole buffer removes the tail of a longer old text and supplies the
        // terminator, since TextValue leaves room for at least one zero.
        std::memset(p->value.uStr, 0, sizeof p->value.uStr);
        std::copy(u.begin(), u.end(), p->value.uStr);
    } else {
        p->value.real = ParseNumberOrSwitch(value, "a number");
    }
}

// Gives one array cell as text. Both decoded vectors are passed in so that a caller walking
// through the array decodes it once. When the store is shorter than the dimensions claim, a
// missing text prints as empty and a missing number as "?", which keeps a short store visible in
// listings.
std::string CellText(const API_AddParType& p, const std::vector<double>& reals, const std::vector<std::u16string>& texts,
                     std::size_t i)
{
    if (IsTextParam(p.typeID)) return i < texts.size() ? GS::Utf16ToUtf8(texts[i]) : std::string();
    return i < reals.size() ? Num(reals[i]) : std::string("?");
}

// An array prints as its size followed by its cells in the form the scripts accept, for example
// "[2x2] [1,2;3,4]"; a text is put in quotes and a number goes through Num. `expect param` strips
// exactly one character from each end of a quoted text, so a change to the quoting must be made in
// both places.
std::string ParamValueText(const API_AddParType& p)
{
    if (p.typeMod == API_ParArray) {
        auto reals = ArrayReals(p);
        auto texts = ArrayTexts(p);
        std::string s = "[" + std::to_string(Rows(p)) + "x" + std::to_string(Cols(p)) + "] [";
        for (Int32 r = 0; r < Rows(p); ++r) {
            if (r) s += ";";
            for (Int32 c = 0; c < Cols(p); ++c) {
                if (c) s += ",";
                s += CellText(p, reals, texts, static_cast<std::size_t>(r) * static_cast<std::size_t>(Cols(p)) + static_cast<std::size_t>(c));
            }
        }
        return s + "]";
    }
    if (IsTextParam(p.typeID)) return "\"" + FixedText(p.value.uStr) + "\"";
    return Num(p.value.real);
}

// The default parameter list (and size) of a library part; `name` is how the script named it.
void ReadPartParams(Int32 libInd, const std::string& name, API_AddParType*** params, double* sizeA = nullptr,
                    double* sizeB = nullptr)
{
    // Passes the new handle in *params to the caller, who has to free it; the callers here give it
    // the params field of a MemoHolder, so it is freed even when an assignment throws. The two
    // sizes are optional outputs, written only after a successful read.
    double a = 1.0, b = 1.0;
    Int32 n = 0;
    GSErrCode err;
    {
        QuietCalls quiet;
        err = ACAPI_LibPart_GetParams(libInd, &a, &b, &n, params);
    }
    if (err != NoError) throw Error("cannot read the parameters of library part " + name + ": " + ErrText(err));
    if (sizeA) *sizeA = a;
    if (sizeB) *sizeB = b;
}

// ---- arguments of the creating commands --------------------------------------------------------------

// The tokens of a line split into positional arguments, options with a reserved key and the rest of
// the key=value words (parameter assignments, whose keys may carry a [row,column] cell).
struct SplitArgs {
    std::vector<Token> positional;
    std::map<std::string, std::string> options;
    // Kept as a list in script order, not as a map: the same parameter may be assigned more than
    // once, and a cell assignment can build on a whole-array assignment before it, as in
    // M=[0,0;0,0] M[2,1]=5.
    std::vector<std::pair<std::string, std::string>> assignments;

    std::optional<std::string> Option(const std::string& key) const
    {
        auto it = options.find(key);
        if (it == options.end()) return std::nullopt;
        return it->second;
    }
    Args Positional() const { return Args(positional); }
    // For commands that take no parameter assignments.
    void RejectAssignments() const
    {
        // Split puts any key it does not know among the assignments, so a misspelt option ends up
        // here. Without this check a command with no parameters would ignore "layr=3" and place
        // the element on the default layer.
        if (!assignments.empty()) throw Error("unknown option " + assignments.front().first + "=");
    }
};

// Sorts the words of a line. With "angle" reserved, angle=1.57 becomes an option, M[1,2]=3 an
// assignment and 4.5 a positional word. The cut is made at the first "=", so a value may contain
// further ones.
SplitArgs Split(const Args& args, const std::set<std::string>& reserved)
{
    SplitArgs out;
    for (const Token& t : args.Tokens()) {
        auto eq = t.text.find('=');
        // A quoted word stays positional even if it contains "=", which lets a script pass such
        // text as it is. A word that starts with "=" has no key and is positional too.
        if (t.quoted || eq == std::string::npos || eq == 0) {
            out.positional.push_back(t);
            continue;
        }
        std::string key = t.text.substr(0, eq), value = t.text.substr(eq + 1);
        if (reserved.count(key)) {
            if (out.options.count(key)) throw Error("option " + key + "= given twice");
            out.options[key] = value;
        } else {
            out.assignments.emplace_back(key, value);
        }
    }
    return out;
}

// Coordinates in groups of `dim` numbers; "/" starts another contour.
std::vector<std::vector<API_Coord3D>> Contours(const Args& a, std::size_t from, int dim)
{
    // Starts with one contour already open, so coordinates without a "/" land in it. With two
    // numbers to a point, "0 0 4 0 / 1 1" gives the contours {(0,0), (4,0)} and {(1,1)}. With no
    // coordinates, or after a trailing "/", a contour remains empty, and SetPolygonMemo refuses
    // that.
    std::vector<std::vector<API_Coord3D>> out(1);
    std::vector<double> nums;
    auto flush = [&] {
        // Checked for each contour on its own: a number missing before a "/" is reported, where
        // one check at the end could be fooled by a second slip in a later contour, with points
        // pairing up wrongly.
        if (nums.size() % static_cast<std::size_t>(dim) != 0)
            throw Error("coordinates come in groups of " + std::to_string(dim) + " numbers");
        for (std::size_t i = 0; i < nums.size(); i += static_cast<std::size_t>(dim))
            out.back().push_back({nums[i], nums[i + 1], dim == 3 ? nums[i + 2] : 0.0});
        nums.clear();
    };
    for (std::size_t i = from; i < a.Count(); ++i) {
        if (!a.IsQuoted(i) && a.Str(i, "") == "/") {
            flush();
            out.emplace_back();
            continue;
        }
        nums.push_back(a.Real(i, "a coordinate"));
    }
    flush();
    return out;
}

// Compares the plan position exactly and ignores z. The exact test suits its use, finding out
// whether a script repeated its first point. A mesh outline whose last point has the same x and y
// but another height therefore counts as closed, and no point is added.
bool Same(const API_Coord3D& a, const API_Coord3D& b) { return a.x == b.x && a.y == b.y; }

// The common part of every creation: layer, story, the step and the variable receiving the guid.
const std::set<std::string> kCreateOptions = {"layer", "story", "as", "step", "expect"};

std::set<std::string> CreateOptions(std::initializer_list<const char*> more)
{
    // Each key in this set is taken from the line as an option, so a library parameter of the same
    // name cannot be assigned in that command. The match is by exact spelling: a parameter named
    // "Layer" still passes as an assignment.
    std::set<std::string> s = kCreateOptions;
    for (const char* m : more) s.insert(m);
    return s;
}

// Options that are absent leave the values from the tool default in place, so this has to run
// after Defaults. An unknown layer stops the command before anything is created.
void ApplyPlacement(API_Element& e, const SplitArgs& s)
{
    if (auto l = s.Option("layer")) e.header.layer = LayerArg(*l).index;
    if (auto st = s.Option("story")) e.header.floorInd = StoryArg(*st);
}

// Starts a new element from the settings of its tool, so the commands fill in only what the script
// states and inherit the rest. The type has to be set before the call because it selects the tool.
API_Element Defaults(API_ElemTypeID type)
{
    QuietCalls quiet;
    API_Element e;
    e.header.typeID = type;
    if (GSErrCode err = ACAPI_Element_GetDefaults(&e, nullptr)) throw Error("no tool default for " + TypeText(type) + ": " + ErrText(err));
    return e;
}

// Runs the creation as a user operation of the host (one undo step; the add-on hears of new
// library-part objects as of any the user places) and stores the new guid.
void Create(Context& ctx, const SplitArgs& s, API_Element& e, API_ElementMemo* memo, const std::string& defaultStep)
{
    std::string step = s.Option("step").value_or(defaultStep);
    // Filled in inside the operation, after the host has assigned a guid to the new element, and
    // read again once the operation is over.
    API_Guid created{};
    GSErrCode err = HostServices::RunUserOperation(step, APINotifyElement_New, API_ActTranPars(), {}, [&]() -> GSErrCode {
        QuietCalls quiet;
        if (GSErrCode e2 = ACAPI_Element_Create(&e, memo)) return e2;
        created = e.header.guid;
        // A new object or lamp has its parameter script run at once, so the parameters that script
        // derives fit the values the command assigned. The answer of the script run is the answer
        // of the whole creation.
        if (e.header.typeID == API_ObjectID || e.header.typeID == API_LampID)
            return ACAPI_Goodies(APIAny_RunGDLParScriptID, &e.header);
        // A line drawn with the polyline, spline or fill tool takes the tool's default user data
        // (the settings the add-on's panel keeps there).
        if (e.header.typeID == API_PolyLineID || e.header.typeID == API_SplineID || e.header.typeID == API_HatchID) {
            API_ElementUserData toolData{};
            if (HostWorld::GetToolDefaultUserData(e.header.typeID, &toolData) == NoError && toolData.dataHdl != nullptr) {
                GSErrCode e3 = ACAPI_Element_SetUserData(&e.header, &toolData);
                // The block's data handle belongs to this function once it has been fetched, so it
                // is freed whether or not storing it on the element succeeded.
                BMKillHandle(&toolData.dataHdl);
                return e3;
            }
        }
        return NoError;
    });
    CheckResult(err, s.Option("expect"), "creating the " + TypeText(e.header.typeID));
    // CheckResult has the text of expect= and may accept a failure the script foresaw, so reaching
    // this line does not prove success. The variable changes only after a real creation; after an
    // expected refusal it still holds the guid it had before.
    if (err == NoError) ctx.vars[s.Option("as").value_or("guid")] = GuidText(created);
}

// A set-up change of the model: one undo step, no notifications.
GSErrCode SetUp(const std::string& step, const std::function<GSErrCode()>& body)
{
    // The result of the body is returned for the caller to hand to CheckResult, so that a refusal,
    // for instance by a lock, can be what a script expects. The set-up commands for links,
    // deletion, parameters and user data go through here.
    return HostServices::RunUserOperation(step, APINotifyElement_Change, API_ActTranPars(), {}, [&] {
        QuietCalls quiet;
        return body();
    });
}

// Fills the polygon part of a memo in the host's layout, which counts from 1. A closed triangle
// has 4 points: coords gets 5 entries with entry 0 unused, pends is {0, 4}, nCoords is 4 and
// nSubPolys is 1. A triangular hole makes pends {0, 4, 8}, nCoords 8 and nSubPolys 2. When
// `heights` is given, it follows the same numbering.
void SetPolygonMemo(API_ElementMemo& memo, const std::vector<std::vector<API_Coord3D>>& contours, bool close,
                    API_Polygon* poly, std::vector<double>* heights)
{
    std::vector<API_Coord3D> pts;
    std::vector<Int32> ends{0};
    // Taken by value because closing a contour adds a point to it; the caller's list stays as it
    // was.
    for (auto c : contours) {
        if (c.empty()) throw Error("an empty contour");
        // Repeats the first point at the end unless the script did so already, so both ways of
        // writing an outline give the same vertex count. In a mesh the height is copied along with
        // the point.
        if (close && !Same(c.front(), c.back())) c.push_back(c.front());
        pts.insert(pts.end(), c.begin(), c.end());
        ends.push_back(static_cast<Int32>(pts.size()));
    }
    memo.coords = NewHandle<API_Coord>(pts.size() + 1);
    for (std::size_t i = 0; i < pts.size(); ++i) (*memo.coords)[i + 1] = API_Coord{pts[i].x, pts[i].y};
    memo.pends = NewHandle<Int32>(ends.size());
    for (std::size_t i = 0; i < ends.size(); ++i) (*memo.pends)[i] = ends[i];
    poly->nCoords = static_cast<Int32>(pts.size());
    poly->nSubPolys = static_cast<Int32>(contours.size());
    poly->nArcs = 0;
    if (heights) {
        // Starts with a 0.0 for the unused entry 0, so that the height at index i belongs to the
        // coordinate at index i.
        heights->assign(1, 0.0);
        for (const auto& p : pts) heights->push_back(p.z);
    }
}

// ---- creating elements --------------------------------------------------------------------------------

Registrar regCreateObject{
    "element create object", "KIND X Y [LEVEL] [layer=L] [story=N] [angle=RAD] [mirror=on] [as=VAR] [step=NAME] [expect=...] [PARAM=VALUE ...]",
    "places a library-part object (KIND: spot-level, fall-line, ridge-line, terrain-surface, a unique id or a document "
    "name) with parameters NAME=VALUE, NAME[r,c]=VALUE or NAME=[a,b;c,d]; the new guid goes to $guid (or VAR)",
    [](Context& ctx, const Args& args) {
        SplitArgs s = Split(args, CreateOptions({"angle", "mirror"}));
        Args a = s.Positional();
        a.ExpectCount(3, 4, "element create object KIND X Y [LEVEL]");
        Int32 libInd = LibPartArg(a.Str(0, "a library part"));
        API_Element e = Defaults(API_ObjectID);
        MemoHolder m;
        double sizeA = 1.0, sizeB = 1.0;
        // The list begins with the part's own defaults and the script's assignments are laid over
        // it, so parameters left unmentioned keep the values the part was made with.
        ReadPartParams(libInd, a.Str(0, ""), &m.memo.params, &sizeA, &sizeB);
        for (const auto& [k, v] : s.assignments) AssignParam(m.memo.params, k, v);
        // A and B are the size parameters of a library part, and the element stores the size once
        // more in its ratios. Reading them back after the assignments keeps the two in step: with
        // A=2 on the line, xRatio becomes 2. If the part has no such single value, its default
        // size is used.
        if (API_AddParType* pa = FindParam(m.memo.params, "A"); pa && pa->typeMod != API_ParArray) sizeA = pa->value.real;
        if (API_AddParType* pb = FindParam(m.memo.params, "B"); pb && pb->typeMod != API_ParArray) sizeB = pb->value.real;
        e.object.libInd = libInd;
        e.object.xRatio = sizeA;
        e.object.yRatio = sizeB;
        e.object.pos = API_Coord{a.Real(1, "x"), a.Real(2, "y")};
        e.object.level = a.RealOr(3, 0.0);
        e.object.angle = Script::ParseReal(s.Option("angle").value_or("0"), "an angle (radians)");
        e.object.reflected = Script::ParseBool(s.Option("mirror").value_or("off"), "mirror");
        ApplyPlacement(e, s);
        Create(ctx, s, e, &m.memo, "Create Object");
    }};

Registrar regCreatePolyline{
    "element create polyline", "X Y X Y ... [arcs=I:ANGLE,...] [layer=L] [story=N] [as=VAR] [step=NAME] [expect=...]",
    "draws a polyline through the points (arcs= bends the edge from vertex I to I+1 by ANGLE radians)",
    [](Context& ctx, const Args& args) {
        SplitArgs s = Split(args, CreateOptions({"arcs"}));
        s.RejectAssignments();
        auto contours = Contours(s.Positional(), 0, 2);
        if (contours.size() != 1) throw Error("a polyline has one contour");
        MemoHolder m;
        API_Element e = Defaults(API_PolyLineID);
        // The contour is not closed here, so a polyline ends at its last point; a script that
        // wants a closed one repeats the first point.
        SetPolygonMemo(m.memo, contours, false, &e.polyLine.poly, nullptr);
        if (auto arcs = s.Option("arcs")) {
            std::vector<API_PolyArc> list;
            std::stringstream ss(*arcs);
            std::string one;
            while (std::getline(ss, one, ',')) {
                auto colon = one.find(':');
                // Each entry names the vertex where the bent edge begins. "arcs=1:1.57,3:-0.5"
                // bends the edge from vertex 1 to 2 and the one from 3 to 4, the second to the
                // other side. Vertices count from 1, as the coordinates in the memo do.
                if (colon == std::string::npos) throw Error("arcs= takes I:ANGLE pairs");
                Int32 beg = static_cast<Int32>(Script::ParseInt(one.substr(0, colon), "a vertex index"));
                list.push_back({beg, beg + 1, Script::ParseReal(one.substr(colon + 1), "an arc angle")});
            }
            m.memo.parcs = NewHandle<API_PolyArc>(list.size());
            for (std::size_t i = 0; i < list.size(); ++i) (*m.memo.parcs)[i] = list[i];
            // SetPolygonMemo has set this count to 0, so it has to be written after that call and
            // agree with the number of entries in parcs.
            e.polyLine.poly.nArcs = static_cast<Int32>(list.size());
        }
        ApplyPlacement(e, s);
        Create(ctx, s, e, &m.memo, "Create Polyline");
    }};

Registrar regCreateFill{
    "element create fill", "X Y X Y X Y ... [/ X Y ... (a hole)]... [layer=L] [story=N] [as=VAR] [step=NAME] [expect=...]",
    "draws a fill: the outline, then holes after each \"/\" (contours are closed for you)",
    [](Context& ctx, const Args& args) {
        SplitArgs s = Split(args, CreateOptions({}));
        s.RejectAssignments();
        auto contours = Contours(s.Positional(), 0, 2);
        MemoHolder m;
        API_Element e = Defaults(API_HatchID);
        // The outline and the holes are all closed by the same rule, so a triangle written with
        // three points is stored with four.
        SetPolygonMemo(m.memo, contours, true, &e.hatch.poly, nullptr);
        ApplyPlacement(e, s);
        Create(ctx, s, e, &m.memo, "Create Fill");
    }};

Registrar regCreateMesh{
    "element create mesh", "X Y Z X Y Z ... [/ X Y Z ... (a hole)]... [level=Z] [layer=L] [story=N] [as=VAR] [step=NAME] [expect=...]",
    "builds a mesh from an outline of points with heights (relative to its level), holes after \"/\"",
    [](Context& ctx, const Args& args) {
        SplitArgs s = Split(args, CreateOptions({"level"}));
        s.RejectAssignments();
        auto contours = Contours(s.Positional(), 0, 3);
        MemoHolder m;
        API_Element e = Defaults(API_MeshID);
        std::vector<double> heights;
        SetPolygonMemo(m.memo, contours, true, &e.mesh.poly, &heights);
        // heights already holds the unused entry 0 and the heights of the closing points. An
        // outline of four corners gives 5 points and 6 entries, the same number as coords has,
        // which keeps the two handles parallel.
        m.memo.meshPolyZ = NewHandle<double>(heights.size());
        std::copy(heights.begin(), heights.end(), *m.memo.meshPolyZ);
        e.mesh.level = Script::ParseReal(s.Option("level").value_or("0"), "a level");
        // The tool default could describe inner level lines, but this memo supplies no points for
        // them, so the count is set to none.
        e.mesh.levelLines = API_MeshLevel{0, 0};
        ApplyPlacement(e, s);
        Create(ctx, s, e, &m.memo, "Create Mesh");
    }};

Registrar regCreateSpline{
    "element create spline", "X Y X Y ... [closed=on] [layer=L] [story=N] [as=VAR] [step=NAME] [expect=...]",
    "draws a spline through the control points (smooth directions from the neighbours)",
    [](Context& ctx, const Args& args) {
        SplitArgs s = Split(args, CreateOptions({"closed"}));
        s.RejectAssignments();
        auto contours = Contours(s.Positional(), 0, 2);
        if (contours.size() != 1) throw Error("a spline has one run of points");
        const auto& pts = contours.front();
        bool closed = Script::ParseBool(s.Option("closed").value_or("off"), "closed");
        MemoHolder m;
        API_Element e = Defaults(API_SplineID);
        std::size_t n = pts.size();
        // Spline points start at entry 0, with no unused entry in front as polygons have. Code
        // that reads coords back has to make the same distinction, as `expect element` and
        // `element print` do.
        m.memo.coords = NewHandle<API_Coord>(n);
        m.memo.bezierDirs = NewHandle<API_SplineDir>(n);
        for (std::size_t i = 0; i < n; ++i) {
            (*m.memo.coords)[i] = API_Coord{pts[i].x, pts[i].y};
            // At the ends of an open spline the missing neighbour is the point itself, which makes
            // the length on that side 0. A closed spline wraps round, so the last point is the
            // neighbour of the first.
            std::size_t prev = i > 0 ? i - 1 : (closed ? n - 1 : i);
            std::size_t next = i + 1 < n ? i + 1 : (closed ? 0 : i);
            double dx = pts[next].x - pts[prev].x, dy = pts[next].y - pts[prev].y;
            API_SplineDir& d = (*m.memo.bezierDirs)[i];
            // The tangent runs along the chord from the previous to the next point, and each arm
            // is a third of the distance to its neighbour. For (0,0), (3,0), (3,3) the middle
            // point has dx = 3 and dy = 3, so an angle of 0.785 and arms of length 1. When both
            // neighbours coincide, as in a closed spline of two points, the chord has no direction
            // and 0 is used.
            d.dirAng = (dx == 0.0 && dy == 0.0) ? 0.0 : std::atan2(dy, dx);
            d.lenPrev = std::hypot(pts[i].x - pts[prev].x, pts[i].y - pts[prev].y) / 3.0;
            d.lenNext = std::hypot(pts[next].x - pts[i].x, pts[next].y - pts[i].y) / 3.0;
        }
        e.spline.closed = closed;
        ApplyPlacement(e, s);
        Create(ctx, s, e, &m.memo, "Create Spline");
    }};

Registrar regCreateLine{"element create line", "X1 Y1 X2 Y2 [layer=L] [story=N] [as=VAR] [step=NAME] [expect=...]",
                        "draws a line", [](Context& ctx, const Args& args) {
                            SplitArgs s = Split(args, CreateOptions({}));
                            s.RejectAssignments();
                            Args a = s.Positional();
                            a.ExpectCount(4, 4, "element create line X1 Y1 X2 Y2");
                            API_Element e = Defaults(API_LineID);
                            e.line.begC = API_Coord{a.Real(0, "x1"), a.Real(1, "y1")};
                            e.line.endC = API_Coord{a.Real(2, "x2"), a.Real(3, "y2")};
                            ApplyPlacement(e, s);
                            Create(ctx, s, e, nullptr, "Create Line");
                        }};

Registrar regCreateArc{
    "element create arc", "CX CY R BEGIN END [reflected=on] [layer=L] [story=N] [as=VAR] [step=NAME] [expect=...]",
    "draws an arc about (CX, CY) from angle BEGIN to END (radians, counter-clockwise unless reflected)",
    [](Context& ctx, const Args& args) {
        SplitArgs s = Split(args, CreateOptions({"reflected"}));
        s.RejectAssignments();
        Args a = s.Positional();
        a.ExpectCount(5, 5, "element create arc CX CY R BEGIN END");
        API_Element e = Defaults(API_ArcID);
        e.arc.origC = API_Coord{a.Real(0, "cx"), a.Real(1, "cy")};
        e.arc.r = a.Real(2, "a radius");
        // A negative radius is refused here with the script's own text in the message; a radius of
        // 0 is let through to the host.
        if (e.arc.r < 0) throw Error("an arc's radius cannot be negative, got " + a.Str(2, ""));
        e.arc.begAng = a.Real(3, "a begin angle");
        e.arc.endAng = a.Real(4, "an end angle");
        // Makes it a circular arc even if the tool default describes an ellipse.
        e.arc.ratio = 1.0;
        e.arc.reflected = Script::ParseBool(s.Option("reflected").value_or("off"), "reflected");
        ApplyPlacement(e, s);
        Create(ctx, s, e, nullptr, "Create Arc");
    }};

Registrar regCreateHotspot{"element create hotspot", "X Y [Z] [layer=L] [story=N] [as=VAR] [step=NAME] [expect=...]",
                           "places a hotspot", [](Context& ctx, const Args& args) {
                               SplitArgs s = Split(args, CreateOptions({}));
                               s.RejectAssignments();
                               Args a = s.Positional();
                               a.ExpectCount(2, 3, "element create hotspot X Y [Z]");
                               API_Element e = Defaults(API_HotspotID);
                               e.hotspot.pos = API_Coord{a.Real(0, "x"), a.Real(1, "y")};
                               e.hotspot.height = a.RealOr(2, 0.0);
                               ApplyPlacement(e, s);
                               Create(ctx, s, e, nullptr, "Create Hotspot");
                           }};

Registrar regCreateWall{"element create wall", "X1 Y1 X2 Y2 [layer=L] [story=N] [as=VAR] [step=NAME] [expect=...]",
                        "builds a wall (an element of no concern to the add-on)", [](Context& ctx, const Args& args) {
                            SplitArgs s = Split(args, CreateOptions({}));
                            s.RejectAssignments();
                            Args a = s.Positional();
                            a.ExpectCount(4, 4, "element create wall X1 Y1 X2 Y2");
                            API_Element e = Defaults(API_WallID);
                            e.wall.begC = API_Coord{a.Real(0, "x1"), a.Real(1, "y1")};
                            e.wall.endC = API_Coord{a.Real(2, "x2"), a.Real(3, "y2")};
                            // The tool default may come without usable dimensions, and a wall
                            // needs a height and a thickness above zero. The fallbacks of 3.0 and
                            // 0.3 apply only then; positive defaults are kept.
                            if (e.wall.height <= 0.0) e.wall.height = 3.0;
                            if (e.wall.thickness <= 0.0) e.wall.thickness = 0.3;
                            ApplyPlacement(e, s);
                            Create(ctx, s, e, nullptr, "Create Wall");
                        }};

// ---- set-up operations on elements ------------------------------------------------------------------------

Registrar regParams{"element params", "GUID PARAM=VALUE... [step=NAME] [expect=...]",
                    "changes parameters of an object in one undo step, without notifications (set-up; locks refuse it)",
                    [](Context&, const Args& args) {
                        // Only step= and expect= are options here, so words such as angle= or
                        // layer= that the creating commands reserve are parameter names in this
                        // command.
                        SplitArgs s = Split(args, {"step", "expect"});
                        Args a = s.Positional();
                        a.ExpectCount(1, 1, "element params GUID PARAM=VALUE...");
                        if (s.assignments.empty()) throw Error("no parameter to change");
                        API_Guid g = GuidArg(a.Str(0, "a guid"));
                        MemoHolder m;
                        // The complete list is read, edited and written back, so parameters the
                        // script does not mention keep their values. The list must be read afresh
                        // for each command, because an older copy would undo changes made since.
                        if (GSErrCode err = ReadMemo(g, &m.memo, APIMemoMask_AddPars))
                            throw Error("cannot read the parameters of " + GuidText(g) + ": " + ErrText(err));
                        if (m.memo.params == nullptr) throw Error(GuidText(g) + " has no parameters");
                        for (const auto& [k, v] : s.assignments) AssignParam(m.memo.params, k, v);
                        GSErrCode err = SetUp(s.Option("step").value_or("Change Parameters"), [&] {
                            return ACAPI_Element_ChangeMemo(g, APIMemoMask_AddPars, &m.memo);
                        });
                        CheckResult(err, s.Option("expect"), "the parameter change");
                    }};

// The parameter list an object gets when the user picks another library part in its settings: the new
// part's list, with the values of the parameters both parts have (same name, type and kind) carried over.
void CarryParams(API_AddParType** from, API_AddParType** to)
{
    // Goes through the new part's list, so its parameters and their order are what the object ends
    // up with. Parameters that only the old part had are dropped, and those that only the new part
    // has keep its defaults.
    for (std::size_t i = 0; i < ParamCount(to); ++i) {
        API_AddParType& p = (*to)[i];
        const API_AddParType* old = FindParam(from, FixedText(p.name));
        // A parameter whose type or kind differs between the parts is left at the new default,
        // since the bytes of a text read as a number, or of an array read as a single value, would
        // make no sense.
        if (old == nullptr || old->typeID != p.typeID || old->typeMod != p.typeMod) continue;
        if (p.typeMod != API_ParArray) {
            // The whole value can be copied as bytes because a single value holds no handle.
            std::memcpy(static_cast<void*>(&p.value), &old->value, sizeof p.value);
        } else if (IsTextParam(p.typeID)) {
            // Arrays are copied cell by cell into a new handle. Copying the handle itself would
            // leave both lists pointing at one block, which would then be freed twice. The old
            // dimensions come along, so an array resized by the user keeps its size in the new
            // part.
            StoreArrayTexts(p, old->dim1, old->dim2, ArrayTexts(*old));
        } else {
            StoreArrayReals(p, old->dim1, old->dim2, ArrayReals(*old));
        }
    }
}

Registrar regUserSettings{
    "user settings", "GUID [x=X] [y=Y] [level=Z] [angle=RAD] [lib=PART] [PARAM=VALUE ...] [expect=...]",
    "changes an object's or hotspot's settings as the settings dialog would, in one undo step: position, level (a "
    "hotspot's height), angle, library part (values of the parameters both parts have stay) and parameters; one "
    "batch with a Change notification",
    [](Context&, const Args& args) {
        SplitArgs s = Split(args, {"x", "y", "level", "angle", "lib", "expect"});
        Args a = s.Positional();
        a.ExpectCount(1, 1, "user settings GUID [x=X] [y=Y] [level=Z] [angle=RAD] [lib=PART] [PARAM=VALUE ...]");
        API_Guid g = GuidArg(a.Str(0, "a guid"));
        API_Element e = MustRead(g);
        // Marks the fields that change. The element was read in full, but the host is told to take
        // over only what the script named, such as pos when x or y is given.
        API_Element mask;
        auto real = [&](const char* key) -> std::optional<double> {
            if (auto v = s.Option(key)) return Script::ParseReal(*v, key);
            return std::nullopt;
        };
        // All four numbers are parsed before anything is applied, so a bad one stops the command
        // with the element untouched.
        auto x = real("x"), y = real("y"), level = real("level"), angle = real("angle");
        bool object = e.header.typeID == API_ObjectID || e.header.typeID == API_LampID;
        MemoHolder m;
        UInt64 memoMask = 0;
        if (object) {
            if (x) e.object.pos.x = *x;
            if (y) e.object.pos.y = *y;
            if (x || y) ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, pos);
            if (level) {
                e.object.level = *level;
                ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, level);
            }
            if (angle) {
                e.object.angle = *angle;
                ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, angle);
            }
            if (auto lib = s.Option("lib"); lib || !s.assignments.empty()) {
                // The parameter list is read only when a new part or an assignment needs it.
                // Otherwise memoMask stays 0 and the change leaves the parameters alone.
                if (GSErrCode err = ReadMemo(g, &m.memo, APIMemoMask_AddPars))
                    throw Error("cannot read the parameters of " + GuidText(g) + ": " + ErrText(err));
                if (lib) {
                    Int32 libInd = LibPartArg(*lib);
                    MemoHolder fresh;
                    ReadPartParams(libInd, *lib, &fresh.memo.params);
                    // The order matters: the old values are carried into the new list, the lists
                    // change places, and only then are the script's assignments made. PARAM=VALUE
                    // thus addresses the new part's parameters and wins over a carried value.
                    CarryParams(m.memo.params, fresh.memo.params);
                    // After the swap `m` owns the new list and `fresh` the old one, which is freed
                    // when `fresh` goes out of scope at the end of this block.
                    std::swap(m.memo.params, fresh.memo.params);
                    e.object.libInd = libInd;
                    ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, libInd);
                }
                if (m.memo.params == nullptr) throw Error(GuidText(g) + " has no parameters");
                for (const auto& [k, v] : s.assignments) AssignParam(m.memo.params, k, v);
                memoMask = APIMemoMask_AddPars;
            }
        } else if (e.header.typeID == API_HotspotID) {
            // These words are refused instead of ignored, so a script that takes a hotspot for an
            // object finds out at this line.
            if (s.Option("angle") || s.Option("lib") || !s.assignments.empty())
                throw Error("a hotspot has a position and a height only");
            if (x) e.hotspot.pos.x = *x;
            if (y) e.hotspot.pos.y = *y;
            if (x || y) ACAPI_ELEMENT_MASK_SET(mask, API_HotspotType, pos);
            if (level) {
                e.hotspot.height = *level;
                ACAPI_ELEMENT_MASK_SET(mask, API_HotspotType, height);
            }
        } else {
            throw Error("user settings: " + TypeText(e.header.typeID) + " is no object or hotspot");
        }
        GSErrCode err = HostServices::UserChangeSettings(g, e, mask, memoMask ? &m.memo : nullptr, memoMask);
        CheckResult(err, s.Option("expect"), "the settings change");
    }};

Registrar regLink{"element link", "FROM TO FLAG [step=NAME] [expect=...]",
                  "links FROM to TO with FLAG (a number or a name: Parent, Child, SurfaceSpotLevel, MemberSurface, ...)",
                  [](Context&, const Args& args) {
                      Args a = args.Positional({"step", "expect"});
                      a.ExpectCount(3, 3, "element link FROM TO FLAG");
                      API_Guid from = GuidArg(a.Str(0, "a guid")), to = GuidArg(a.Str(1, "a guid"));
                      GSFlags flag = LinkFlagArg(a.Str(2, "a link flag"));
                      GSErrCode err = SetUp(args.Option("step").value_or("Link"), [&] { return ACAPI_Element_Link(from, to, flag); });
                      CheckResult(err, args.Option("expect"), "the link");
                  }};

Registrar regUnlink{"element unlink", "FROM TO [step=NAME] [expect=...]", "removes the link from FROM to TO",
                    [](Context&, const Args& args) {
                        Args a = args.Positional({"step", "expect"});
                        a.ExpectCount(2, 2, "element unlink FROM TO");
                        API_Guid from = GuidArg(a.Str(0, "a guid")), to = GuidArg(a.Str(1, "a guid"));
                        GSErrCode err = SetUp(args.Option("step").value_or("Unlink"), [&] { return ACAPI_Element_Unlink(from, to); });
                        CheckResult(err, args.Option("expect"), "the unlink");
                    }};

void LockCommand(const Args& args, bool lock)
{
    std::vector<API_Guid> guids = GuidList(args.Positional({"expect"}), 0);
    if (guids.empty()) throw Error("expected at least one element guid");
    CheckResult(HostWorld::UserLock(guids, lock), args.Option("expect"), lock ? "the lock" : "the unlock");
}

Registrar regLock{"element lock", "GUID... [expect=...]", "locks elements (no undo step)",
                  [](Context&, const Args& args) { LockCommand(args, true); }};
Registrar regUnlock{"element unlock", "GUID... [expect=...]", "unlocks elements (no undo step)",
                    [](Context&, const Args& args) { LockCommand(args, false); }};

// The add-on observes the elements it ties together; a line it did not make itself (no command of the
// add-on makes one yet) gets its observer here, as the add-on would attach it.
Registrar regObserve{"element observe", "GUID... [expect=...]",
                     "attaches the element observer of the add-on to elements (no undo step)",
                     [](Context&, const Args& args) {
                         std::vector<API_Guid> guids = GuidList(args.Positional({"expect"}), 0);
                         if (guids.empty()) throw Error("expected at least one element guid");
                         GSErrCode err = NoError;
                         QuietCalls quiet;
                         // Stops at the first failure and keeps that error for the check below.
                         // Elements handled before it keep their observer, since nothing here
                         // takes it back.
                         for (const API_Guid& g : guids)
                             if (err == NoError) err = ACAPI_Element_AttachObserver(g, 0);
                         CheckResult(err, args.Option("expect"), "the observer");
                     }};

std::vector<char> HexBytes(const std::string& hex) { return Script::ParseHexBytes(hex, "hex bytes"); }

// A user data block from script arguments: VERSION [HEX] at positions first, first + 1, with the
// options flags= and sign=. The block owns its handle.
struct UserDataArg {
    API_ElementUserData block;
    // `a` holds the positional words and `args` the complete line, from which the options are
    // read. `first` is the position of VERSION, so the element and the tool command can share this
    // parser.
    UserDataArg(const Args& a, const Args& args, std::size_t first)
    {
        // Zeroing sets dataHdl to null, and both the case without HEX and the destructor depend on
        // that.
        std::memset(static_cast<void*>(&block), 0, sizeof block);
        auto version = a.Int(first, "a version");
        // The version is stored in 16 signed bits; a larger number would be cut to another version
        // without notice.
        if (version < -32768 || version > 32767) throw Error("version out of range");
        std::string sign = args.Option("sign").value_or("mm");
        if (sign.size() != 2) throw Error("sign= takes two characters (mm, MM, WW)");
        block.dataVersion = static_cast<Int16>(version);
        // The first character goes into the high byte: "mm" gives 0x6D6D and "MM" gives 0x4D4D.
        // The casts to unsigned char keep a byte of 0x80 or more from spreading its sign bit over
        // the other half.
        block.platformSign = static_cast<UInt16>((static_cast<unsigned char>(sign[0]) << 8) | static_cast<unsigned char>(sign[1]));
        block.flags = static_cast<UInt32>(Script::ParseInt(args.Option("flags").value_or("0"), "flags"));
        if (a.Has(first + 1)) {
            // The bytes are parsed before the handle is allocated. A destructor does not run for
            // an object whose constructor throws, so a parse error after the allocation would leak
            // the handle.
            std::vector<char> bytes = HexBytes(a.Str(first + 1, "hex bytes"));
            block.dataHdl = BMAllocateHandle(static_cast<GSSize>(bytes.size()));
            if (block.dataHdl == nullptr && !bytes.empty()) throw Error("out of memory");
            if (!bytes.empty()) std::memcpy(*block.dataHdl, bytes.data(), bytes.size());
        }
    }
    ~UserDataArg()
    {
        if (block.dataHdl) BMKillHandle(&block.dataHdl);
    }
    UserDataArg(const UserDataArg&) = delete;
    UserDataArg& operator=(const UserDataArg&) = delete;
};

Registrar regUserData{
    "element userdata", "GUID VERSION [HEX] [flags=N] [sign=mm|MM|WW] [step=NAME] [expect=...]",
    "stores the element's user data block (HEX bytes; none: an empty handle-less block) in one undo step",
    [](Context&, const Args& args) {
        Args a = args.Positional({"flags", "sign", "step", "expect"});
        a.ExpectCount(2, 3, "element userdata GUID VERSION [HEX]");
        API_Guid g = GuidArg(a.Str(0, "a guid"));
        UserDataArg ud(a, args, 1);
        GSErrCode err = SetUp(args.Option("step").value_or("Set User Data"), [&] {
            // Only the guid is needed to address the element, so the rest of the header is zeroed
            // and the element is not read first.
            API_Elem_Head head;
            std::memset(static_cast<void*>(&head), 0, sizeof head);
            head.guid = g;
            return ACAPI_Element_SetUserData(&head, &ud.block);
        });
        CheckResult(err, args.Option("expect"), "storing the user data");
    }};

Registrar regToolUserData{
    "tool userdata", "TYPE VERSION [HEX] [flags=N] [sign=mm|MM|WW]",
    "stores the user data block of a tool's default (20 polyline, 23 spline, 18 fill); lines drawn with the tool take it",
    [](Context&, const Args& args) {
        Args a = args.Positional({"flags", "sign"});
        a.ExpectCount(2, 3, "tool userdata TYPE VERSION [HEX]");
        auto type = a.Int(0, "an element type");
        UserDataArg ud(a, args, 1);
        if (GSErrCode err = HostWorld::SetToolDefaultUserData(static_cast<API_ElemTypeID>(type), &ud.block))
            throw Error("no tool default of type " + std::to_string(type) + ": " + ErrText(err));
    }};

Registrar regDeleteElems{"element delete", "GUID... [step=NAME] [expect=...]",
                         "deletes elements with their links in one undo step, without notifications (set-up; locks refuse it)",
                         [](Context&, const Args& args) {
                             std::vector<API_Guid> guids = GuidList(args.Positional({"step", "expect"}), 0);
                             if (guids.empty()) throw Error("expected at least one element guid");
                             // All guids go to the host in a single call, so one undo brings all
                             // the elements back together.
                             GS::Array<API_Guid> list;
                             for (const auto& g : guids) list.Push(g);
                             GSErrCode err = SetUp(args.Option("step").value_or("Delete"), [&] { return ACAPI_Element_Delete(list); });
                             CheckResult(err, args.Option("expect"), "the deletion");
                         }};

// ---- fixtures: layers, stories, offset, windows, library -----------------------------------------------------

Registrar regLayerCreate{"layer create", "NAME [hidden=on] [locked=on] [as=VAR]",
                         "creates a layer; its index goes to $layer (or VAR)", [](Context& ctx, const Args& args) {
                             Args a = args.Positional({"hidden", "locked", "as"});
                             a.ExpectCount(1, 1, "layer create NAME");
                             const std::string& name = a.Str(0, "a layer name");
                             Script::CheckUtf8(name, "a layer name");
                             // The limit counts bytes, not letters, and one byte of the host's
                             // fixed buffer is kept for the terminator. A name with accented
                             // letters therefore reaches it earlier.
                             if (name.size() >= static_cast<std::size_t>(API_NameLen))
                                 throw Error("a layer name holds at most " + std::to_string(API_NameLen - 1) + " bytes");
                             if (IsInteger(name)) throw Error("a layer name must not be a number (numbers name layers by index)");
                             Int32 flags = 0;
                             if (Script::ParseBool(args.Option("hidden").value_or("off"), "hidden")) flags |= APILay_Hidden;
                             if (Script::ParseBool(args.Option("locked").value_or("off"), "locked")) flags |= APILay_Locked;
                             API_AttributeIndex index = HostWorld::CreateLayer(name, flags);
                             if (index == 0) throw Error("cannot create layer \"" + name + "\" (empty or existing name)");
                             ctx.vars[args.Option("as").value_or("layer")] = std::to_string(index);
                         }};

void SetLayerFlag(const Args& args, Int32 bit, const char* usage)
{
    Args a = args.Positional({});
    a.ExpectCount(1, 2, usage);
    LayerInfo l = LayerArg(a.Str(0, "a layer"));
    bool on = Script::ParseBool(a.StrOr(1, "on"), "on or off");
    // The flags read from the layer are written back with one bit changed, so showing a layer that
    // is both hidden and locked leaves it locked.
    HostWorld::SetLayerFlags(l.index, on ? (l.flags | bit) : (l.flags & ~bit));
}

Registrar regLayerHide{"layer hide", "LAYER [on|off]", "hides a layer (off shows it)",
                       [](Context&, const Args& args) { SetLayerFlag(args, APILay_Hidden, "layer hide LAYER [on|off]"); }};
Registrar regLayerLock{"layer lock", "LAYER [on|off]", "locks a layer (off unlocks it)",
                       [](Context&, const Args& args) { SetLayerFlag(args, APILay_Locked, "layer lock LAYER [on|off]"); }};
Registrar regLayerDelete{"layer delete", "LAYER", "deletes a layer (layer 1 stays)", [](Context&, const Args& args) {
                             args.ExpectCount(1, 1, "layer delete LAYER");
                             LayerInfo l = LayerArg(args.Str(0, "a layer"));
                             // Elements store the index of their layer, so deleting a layer in use
                             // would leave them pointing at none. The count is put in the message
                             // so that a script's author sees how much is in the way.
                             if (Int32 n = HostWorld::ElementCountOnLayer(l.index))
                                 throw Error("layer " + LayerText(l.index) + " holds " + std::to_string(n) +
                                             " element(s); delete them before the layer goes");
                             if (!HostWorld::DeleteLayer(l.index)) throw Error("layer " + LayerText(l.index) + " cannot be deleted");
                         }};

Registrar regExpectLayer{"expect layer", "LAYER [hidden=on|off] [locked=on|off] [name=T] | LAYER deleted",
                         "fails unless the layer exists in that state (deleted: no such layer)", [](Context&, const Args& args) {
                             Args a = args.Positional({"hidden", "locked", "name"});
                             a.ExpectCount(1, 2, "expect layer LAYER [deleted]");
                             // Uses the form that answers nullopt, because with the word "deleted"
                             // a missing layer is the wanted result and not an error.
                             auto l = FindLayer(a.Str(0, "a layer"));
                             if (a.Has(1)) {
                                 if (a.Str(1, "") != "deleted") throw Error("expect layer LAYER deleted");
                                 if (l) throw Error("layer " + LayerText(l->index) + " exists");
                                 return;
                             }
                             if (!l) throw Error("no layer " + a.Str(0, ""));
                             // The same comparison runs for both flags. An option that was not
                             // given is not checked, so a script states just the part of the state
                             // it cares about.
                             for (auto [option, bit] : {std::pair{"hidden", APILay_Hidden}, std::pair{"locked", APILay_Locked}})
                                 if (auto v = args.Option(option))
                                     if (Script::ParseBool(*v, option) != ((l->flags & bit) != 0))
                                         throw Error("layer " + LayerText(l->index) + " has flags" + LayerFlagsText(l->flags) + " (" + std::to_string(l->flags) + ")");
                             if (auto n = args.Option("name"))
                                 if (*n != l->name) throw Error("layer " + std::to_string(l->index) + " is named " + Script::Shown(l->name));
                         }};

std::pair<double, std::string> StorySpec(const std::string& text)
{
    // "3.2:Upper" gives level 3.2 and the name Upper. Only the first colon separates, so a name
    // may contain more of them. Without a colon, or with nothing after it, the name is empty and
    // `story set` puts the default one in its place.
    auto colon = text.find(':');
    if (colon == std::string::npos) return {Script::ParseReal(text, "a story level"), std::string()};
    Script::CheckUtf8(text.substr(colon + 1), "a story name");
    return {Script::ParseReal(text.substr(0, colon), "a story level"), text.substr(colon + 1)};
}

std::string DefaultStoryName(int index) { return index == 0 ? "Ground Floor" : "Story " + std::to_string(index); }

Registrar regStorySet{"story set", "FIRST LEVEL[:NAME]... [active=N] [from-one=on]",
                      "replaces the stories: FIRST is the lowest index, one level (metres) per story, bottom up",
                      [](Context&, const Args& args) {
                          Args a = args.Positional({"active", "from-one"});
                          if (a.Count() < 2) throw Error("story set FIRST LEVEL[:NAME]...");
                          auto first = a.Int(0, "the first story index");
                          // Keeps the indexes far inside the 16 bits the host's story index has,
                          // into which FIRST is cast below.
                          if (first < -1000 || first > 1000) throw Error("first story index out of range");
                          std::vector<HostWorld::Story> stories;
                          for (std::size_t i = 1; i < a.Count(); ++i) {
                              auto [level, name] = StorySpec(a.Str(i, "a story"));
                              // Position 0 of the line is FIRST, so the level at position 1
                              // belongs to story FIRST itself. With FIRST = -1 and three levels
                              // the stories are -1, 0 and 1.
                              int index = static_cast<int>(first) + static_cast<int>(i) - 1;
                              // Stories lie bottom up, as `story add` keeps them.
                              if (!stories.empty() && level <= stories.back().level)
                                  throw Error("story " + std::to_string(index) + " must lie above " + Num(stories.back().level) +
                                              ", got " + Num(level));
                              stories.push_back({level, name.empty() ? DefaultStoryName(index) : name});
                          }
                          std::int64_t last = first + static_cast<std::int64_t>(stories.size()) - 1;
                          // For FIRST = -1 and three stories last is 1, the range contains 0 and
                          // story 0 becomes active. For FIRST = 1 it does not, and the lowest
                          // story is taken. An explicit active= replaces the choice and is then
                          // checked against the range.
                          std::int64_t active = first <= 0 && last >= 0 ? 0 : first;  // story 0 when there is one
                          if (auto act = args.Option("active")) active = Script::ParseInt(*act, "a story index");
                          if (active < first || active > last)
                              throw Error("active story " + std::to_string(active) + " is not among the stories");
                          // A story that goes takes no elements with it: the project could not be opened again.
                          const StoryState before = ReadStories();
                          // Goes through the present stories and looks only at those whose index
                          // is missing from the new range. A story whose index remains may get a
                          // new level or name with elements on it. All checks are over before
                          // SetStories, so a refused command leaves the stories as they were.
                          for (int index = before.first; index < before.first + static_cast<int>(before.stories.size()); ++index) {
                              if (index >= first && index <= last) continue;
                              if (Int32 n = HostWorld::ElementCountOnStory(static_cast<Int16>(index)))
                                  throw Error("story " + std::to_string(index) + " holds " + std::to_string(n) +
                                              " element(s); delete them before the story goes");
                          }
                          HostWorld::SetStories(static_cast<Int16>(first), stories, static_cast<Int16>(active),
                                                Script::ParseBool(args.Option("from-one").value_or("off"), "from-one"));
                      }};

Registrar regStoryAdd{"story add", "LEVEL [name=T] [as=VAR]", "adds a story above the top one; its index goes to $story (or VAR)",
                      [](Context& ctx, const Args& args) {
                          Args a = args.Positional({"name", "as"});
                          a.ExpectCount(1, 1, "story add LEVEL");
                          StoryState s = ReadStories();
                          double level = a.Real(0, "a level");
                          if (!s.stories.empty() && level <= s.stories.back().level)
                              throw Error("a new top story must lie above " + Num(s.stories.back().level));
                          // The index that follows the top story: with first = -1 and three
                          // stories the new one is -1 + 3 = 2.
                          int index = s.first + static_cast<int>(s.stories.size());
                          if (auto name = args.Option("name")) Script::CheckUtf8(*name, "a story name");
                          s.stories.push_back({level, args.Option("name").value_or(DefaultStoryName(index))});
                          // The host takes the stories as a whole, so the complete list is handed
                          // back, with the active story and the numbering setting passed on
                          // unchanged.
                          HostWorld::SetStories(s.first, s.stories, s.active, s.fromOne);
                          ctx.vars[args.Option("as").value_or("story")] = std::to_string(index);
                      }};

Registrar regStoryActive{"story active", "N", "makes story N the active one", [](Context&, const Args& args) {
                             args.ExpectCount(1, 1, "story active N");
                             HostWorld::SetActiveStory(StoryArg(args.Str(0, "a story index")));
                         }};

Registrar regExpectStory{"expect story", "N [level=Z] [name=T] [active=on|off]", "fails unless story N exists as given",
                         [](Context&, const Args& args) {
                             Args a = args.Positional({"level", "name", "active"});
                             a.ExpectCount(1, 1, "expect story N");
                             Int16 n = StoryArg(a.Str(0, "a story index"));
                             StoryState s = ReadStories();
                             // The list is numbered from 0 and begins at the lowest story, so with
                             // first = -1 story 1 is at position 2. This relies on StoryArg having
                             // accepted only an index that exists.
                             const HostWorld::Story& st = s.stories[static_cast<std::size_t>(n - s.first)];
                             if (auto l = args.Option("level"))
                                 if (std::fabs(st.level - Script::ParseReal(*l, "a level")) > 1e-9)
                                     throw Error("story " + std::to_string(n) + " lies at " + Num(st.level));
                             if (auto nm = args.Option("name"))
                                 if (*nm != st.name) throw Error("story " + std::to_string(n) + " is named " + Script::Shown(st.name));
                             if (auto act = args.Option("active"))
                                 if (Script::ParseBool(*act, "active") != (s.active == n))
                                     throw Error("the active story is " + std::to_string(s.active));
                         }};

Registrar regOffset{"world offset", "X Y", "sets the project location offset", [](Context&, const Args& a) {
                        a.ExpectCount(2, 2, "world offset X Y");
                        HostWorld::SetLocationOffset(a.Real(0, "x"), a.Real(1, "y"));
                    }};

// TYPE [cut=GUID] handed to the host's setter of the current window or database.
void SetCurrent(const Args& args, const char* usage, const char* what,
                void (*set)(API_DatabaseTypeID, const API_Guid&))
{
    Args a = args.Positional({"cut"});
    a.ExpectCount(1, 1, usage);
    // Stays the zero guid when no cut= is given, so the setter gets a defined value in either
    // case.
    API_Guid cut{};
    const API_DatabaseTypeID type = DatabaseTypeArg(a.Str(0, what));
    if (auto c = args.Option("cut")) {
        cut = GuidArg(*c);
        // A section or elevation shows one of the project's cut planes (the project file names no other).
        API_Elem_Head head{};
        head.guid = cut;
        const bool sectionLike = type == APIWind_SectionID || type == APIWind_ElevationID || type == APIWind_InteriorElevationID;
        // The cut plane is looked up on the floor plan, whichever database is current, so the
        // command also works from within another section. Only section, elevation and interior
        // windows demand a cut plane; for other types the guid is passed on without this test.
        if (sectionLike && (ACAPI_Element_GetHeader(&head, APIElemMask_FromFloorplan) != NoError || head.typeID != API_CutPlaneID))
            throw Error("cut= names no cut plane of the project: " + *c);
    }
    set(type, cut);
}

Registrar regWindow{"world window", "TYPE [cut=GUID]",
                    "the user brings a window to the front (floorplan, section, elevation, interior, 3d, detail, layout or "
                    "a number): the palettes hide (message 2), its database becomes current, event 0x80000, the palettes "
                    "show again (3)",
                    [](Context&, const Args& args) {
                        SetCurrent(args, "world window TYPE", "a window type", HostServices::SwitchWindow);
                    }};

Registrar regWindowChange{"window change", "[TYPE] [cut=GUID]",
                          "the user switches windows: to TYPE as `world window` does, or without TYPE to another window "
                          "of the kind in front (palette messages 2 and 3 around event 0x80000)",
                          [](Context&, const Args& args) {
                              const char* usage = "window change [TYPE] [cut=GUID]";
                              Args a = args.Positional({"cut"});
                              a.ExpectCount(0, 1, usage);
                              if (a.Has(0)) {
                                  SetCurrent(args, usage, "a window type", HostServices::SwitchWindow);
                                  return;
                              }
                              // Without TYPE there is no window the cut plane could belong to, so
                              // cut= is refused instead of being dropped silently.
                              if (args.Option("cut")) throw Error("cut= names the cut plane of a window TYPE");
                              HostServices::ChangeWindow();
                          }};

Registrar regDatabase{"world database", "TYPE [cut=GUID]", "makes a database current (the window in front stays)",
                      [](Context&, const Args& args) {
                          SetCurrent(args, "world database TYPE", "a database type", HostWorld::SetCurrentDatabase);
                      }};

Registrar regLibrary{"world library", "builtin | FILE", "loads the add-on's built-in library parts, or library parts from FILE "
                     "(a JSON file or folder, relative to the script); event 0x200000 when parts were added",
                     [](Context& ctx, const Args& a) {
                         a.ExpectCount(1, 1, "world library builtin|FILE");
                         std::string error;
                         // Only the bare word builtin selects the built-in parts; "builtin" in
                         // quotes is taken as the name of a file. File names are resolved against
                         // the script's folder, so a script works from any current directory.
                         bool ok = a.Str(0, "") == "builtin" && !a.IsQuoted(0)
                                       ? HostServices::LoadBuiltInLibrary(&error)
                                       : HostServices::LoadLibrary(ctx.ScriptPath(a.Str(0, "a file")).string(), &error);
                         if (!ok) throw Error("cannot load the library: " + error);
                     }};

Registrar regLibraryUnload{"library unload", "PART", "the user removes a library part (a kind, unique id or name): it can no "
                           "longer be found or placed, placed elements keep its index; event 0x200000",
                           [](Context&, const Args& a) {
                               a.ExpectCount(1, 1, "library unload PART");
                               // The part is looked up before it is removed, and the library event
                               // is sent only after the removal succeeded, so listeners that
                               // respond to the event already find the part gone.
                               if (!HostWorld::UnloadLibPart(LibPartArg(a.Str(0, "a library part"))))
                                   throw Error("cannot unload " + a.Str(0, ""));
                               HostServices::ChangeLibrary();
                           }};

Registrar regLibraryReplace{"library replace", "PART FILE", "the user replaces a library part by the one part in FILE (JSON, "
                            "relative to the script): a new revision or parameter layout under the same index; event 0x200000",
                            [](Context& ctx, const Args& a) {
                                a.ExpectCount(2, 2, "library replace PART FILE");
                                Int32 part = LibPartArg(a.Str(0, "a library part"));
                                std::string error;
                                // The index is determined first and stays the same, so placed
                                // objects that refer to it use the new revision from then on. The
                                // event follows only a successful replacement.
                                if (!HostWorld::ReplaceLibPart(part, ctx.ScriptPath(a.Str(1, "a file")).string(), &error))
                                    throw Error("cannot replace " + a.Str(0, "") + ": " + error);
                                HostServices::ChangeLibrary();
                            }};

// A four-character code's calls fail as the host's own refusals would.
Registrar regFaultGoodies{"fault goodies", "CODE [ERROR] [count=N]",
                          "the next N calls of the goodies function CODE (e.g. OPAR, GPAR, CHGP) answer ERROR (default "
                          "0x81060008, refused)",
                          [](Context&, const Args& args) {
                              Args a = args.Positional({"count"});
                              a.ExpectCount(1, 2, "fault goodies CODE [ERROR] [count=N]");
                              // Called for its check alone: it stops a malformed code here, where
                              // the name built below would simply never match a call.
                              Script::ParseFourCC(a.Str(0, "a four-character code"), "a four-character code");
                              std::int64_t error = a.Has(1) ? a.Int(1, "an error code") : APIERR_REFUSEDCMD;
                              // Error codes may be written signed or unsigned. The default
                              // 0x81060008 is 2164654088, above the largest signed 32-bit number,
                              // so the range runs up to UINT32_MAX and the cast by way of uint32
                              // turns it into the negative code -2130313208. Zero is refused
                              // because it means success.
                              if (error == 0 || error < INT32_MIN || error > UINT32_MAX) throw Error("not an error code: " + a.Str(1, ""));
                              std::int64_t count = Script::ParseInt(args.Option("count").value_or("1"), "a count");
                              if (count < 1 || count > INT32_MAX) throw Error("count must be at least 1");
                              HostWorld::InjectFailure("ACAPI_Goodies " + a.Str(0, ""), static_cast<GSErrCode>(static_cast<std::uint32_t>(error)),
                                                       static_cast<Int32>(count));
                          }};

Registrar regExpectWorld{"expect world", "[window=TYPE] [database=TYPE] [offset=X,Y] [active-story=N] [layers=N]",
                         "fails unless the world's fixtures are as given", [](Context&, const Args& args) {
                             // Takes the positional words only to make sure there are none, so a
                             // value typed without its key is an error and not an expectation that
                             // is silently skipped.
                             args.Positional({"window", "database", "offset", "active-story", "layers"})
                                 .ExpectCount(0, 0, "expect world [window=TYPE] [database=TYPE] [offset=X,Y] [active-story=N] [layers=N]");
                             QuietCalls quiet;
                             if (auto w = args.Option("window")) {
                                 API_WindowInfo win;
                                 std::memset(static_cast<void*>(&win), 0, sizeof win);
                                 ACAPI_Database(APIDb_GetCurrentWindowID, &win);
                                 if (win.typeID != DatabaseTypeArg(*w)) throw Error("the window in front is of type " + std::to_string(win.typeID));
                             }
                             if (auto d = args.Option("database")) {
                                 API_DatabaseInfo db;
                                 std::memset(static_cast<void*>(&db), 0, sizeof db);
                                 ACAPI_Database(APIDb_GetCurrentDatabaseID, &db);
                                 if (db.typeID != DatabaseTypeArg(*d)) throw Error("the current database is of type " + std::to_string(db.typeID));
                             }
                             if (auto o = args.Option("offset")) {
                                 auto comma = o->find(',');
                                 if (comma == std::string::npos) throw Error("offset=X,Y");
                                 API_Coord off;
                                 ACAPI_Database(APIDb_GetOffsetID, &off);
                                 if (std::fabs(off.x - Script::ParseReal(o->substr(0, comma), "x")) > 1e-9 ||
                                     std::fabs(off.y - Script::ParseReal(o->substr(comma + 1), "y")) > 1e-9)
                                     throw Error("the location offset is " + Num(off.x) + "," + Num(off.y));
                             }
                             if (auto s = args.Option("active-story")) {
                                 StoryState st = ReadStories();
                                 if (st.active != Script::ParseInt(*s, "a story index")) throw Error("the active story is " + std::to_string(st.active));
                             }
                             if (auto l = args.Option("layers")) {
                                 // Counts the layers that can be read, not the highest index, so
                                 // the number matches the layer lines of `world print`.
                                 auto n = static_cast<std::int64_t>(Layers().size());
                                 if (n != Script::ParseInt(*l, "a count")) throw Error("the project has " + std::to_string(n) + " layers");
                             }
                         }};

// ---- expectations on elements ----------------------------------------------------------------------------

bool Near(double a, double b, double tol) { return std::fabs(a - b) <= tol; }

// Returns the point that x= and y= refer to, as a pointer into `e`, so it must not outlive that
// element. Polylines, fills, meshes, splines and other types without a case give nullptr, which
// `expect element` reports and `element find` counts as no match when a position was asked for.
const API_Coord* PositionOf(const API_Element& e)
{
    switch (e.header.typeID) {
        case API_ObjectID:
        case API_LampID: return &e.object.pos;
        case API_LineID: return &e.line.begC;
        case API_WallID: return &e.wall.begC;
        case API_ArcID: return &e.arc.origC;
        case API_HotspotID: return &e.hotspot.pos;
        default: return nullptr;
    }
}

// A hotspot's height counts as its level, so scripts can check both kinds of point element with
// the same option. The pointer leads into `e`, under the same rule as in PositionOf.
const double* LevelOf(const API_Element& e)
{
    switch (e.header.typeID) {
        case API_ObjectID:
        case API_LampID: return &e.object.level;
        case API_MeshID: return &e.mesh.level;
        case API_SlabID: return &e.slab.level;
        case API_HotspotID: return &e.hotspot.height;
        default: return nullptr;
    }
}

const API_Polygon* PolygonOf(const API_Element& e)
{
    switch (e.header.typeID) {
        case API_PolyLineID: return &e.polyLine.poly;
        case API_HatchID: return &e.hatch.poly;
        case API_MeshID: return &e.mesh.poly;
        case API_SlabID: return &e.slab.poly;
        case API_ZoneID: return &e.zone.poly;
        case API_RoofID: return &e.roof.poly;
        default: return nullptr;
    }
}

// Vertices: the polygon's real vertices, a spline's control points.
std::optional<Int32> VertexCount(const API_Element& e)
{
    // The count of a polygon includes the repeated closing point, so a triangle drawn with
    // `element create fill` has 4 vertices, and a hole adds its own points. It stands in the
    // element itself, while a spline needs a memo read. nullopt means that the type has no
    // vertices or the memo could not be read.
    if (const API_Polygon* p = PolygonOf(e)) return p->nCoords;
    if (e.header.typeID == API_SplineID) {
        MemoHolder m;
        if (ReadMemo(e.header.guid, &m.memo, APIMemoMask_Polygon) != NoError) return std::nullopt;
        return static_cast<Int32>(HandleCount(m.memo.coords));
    }
    return std::nullopt;
}

Registrar regExpectElement{
    "expect element",
    "GUID exists|deleted [type=T] [lib=KIND] [layer=L] [story=N] [locked=on|off] [x=X] [y=Y] [level=Z] [angle=A] "
    "[mirror=on|off] [vertices=N] [vertex=K:X,Y] [tol=T]",
    "fails unless the element exists (or not) with the fields given (x, y: an object's position, a line's start, an "
    "arc's centre; vertex: the K-th polygon vertex or spline point, from 1)",
    [](Context&, const Args& args) {
        Args a = args.Positional(
            {"type", "lib", "layer", "story", "locked", "x", "y", "level", "angle", "mirror", "vertices", "vertex", "tol"});
        a.ExpectCount(2, 2, "expect element GUID exists|deleted");
        API_Guid g = GuidArg(a.Str(0, "a guid"));
        const std::string& state = a.Str(1, "exists or deleted");
        // This form ends before the options are looked at, since a deleted element has no fields
        // to compare.
        if (state == "deleted") {
            if (HostWorld::Exists(g)) throw Error("element " + GuidText(g) + " exists");
            return;
        }
        if (state != "exists") throw Error("expect element GUID exists|deleted");
        if (!HostWorld::Exists(g)) throw Error("element " + GuidText(g) + " does not exist");
        QuietCalls quiet;
        API_Element e = MustRead(g);
        std::string who = TypeText(e.header.typeID) + " " + GuidText(g);
        double tol = Script::ParseReal(args.Option("tol").value_or("1e-6"), "a tolerance");
        if (auto t = args.Option("type")) {
            auto want = FindType(*t);
            if (!want) throw Error("unknown element type \"" + *t + "\"");
            if (*want != e.header.typeID) throw Error("element " + GuidText(g) + " is a " + TypeText(e.header.typeID));
        }
        if (auto k = args.Option("lib")) {
            std::string unid = UnIdOf(e);
            Int32 want = LibPartArg(*k);
            API_LibPart part;
            std::memset(static_cast<void*>(&part), 0, sizeof part);
            part.index = want;
            ACAPI_LibPart_Get(&part);
            // Only the first 38 characters, the main guid, are compared, so an object placed from
            // another revision of the same part still matches. An element without a library part
            // has an empty id, which differs and is reported as "(none)".
            if (unid.compare(0, 38, std::string(part.ownUnID, 38)) != 0)
                throw Error(who + " is of library part " + (unid.empty() ? std::string("(none)") : unid));
        }
        if (auto l = args.Option("layer")) {
            LayerInfo want = LayerArg(*l);
            if (want.index != e.header.layer) throw Error(who + " lies on layer " + LayerText(e.header.layer));
        }
        if (auto s = args.Option("story"))
            if (e.header.floorInd != Script::ParseInt(*s, "a story index"))
                throw Error(who + " lies on story " + std::to_string(e.header.floorInd));
        if (auto k = args.Option("locked"))
            if (Script::ParseBool(*k, "locked") != (e.header.lockId > 0))
                throw Error(who + (e.header.lockId > 0 ? " is locked" : " is not locked"));
        const API_Coord* pos = PositionOf(e);
        for (const char* axis : {"x", "y"}) {
            auto v = args.Option(axis);
            if (!v) continue;
            if (!pos) throw Error(who + " has no position");
            double got = axis[0] == 'x' ? pos->x : pos->y;
            if (!Near(got, Script::ParseReal(*v, axis), tol)) throw Error(who + " has " + axis + " " + Num(got));
        }
        if (auto v = args.Option("level")) {
            const double* lv = LevelOf(e);
            if (!lv) throw Error(who + " has no level");
            if (!Near(*lv, Script::ParseReal(*v, "a level"), tol)) throw Error(who + " has level " + Num(*lv));
        }
        if (auto v = args.Option("angle")) {
            if (e.header.typeID != API_ObjectID && e.header.typeID != API_LampID) throw Error(who + " has no angle");
            if (!Near(e.object.angle, Script::ParseReal(*v, "an angle"), tol)) throw Error(who + " has angle " + Num(e.object.angle));
        }
        if (auto v = args.Option("mirror")) {
            // Objects, lamps and arcs can be mirrored; other types count as not mirrored, so
            // mirror=off holds for a line.
            bool got = e.header.typeID == API_ObjectID || e.header.typeID == API_LampID ? e.object.reflected
                       : e.header.typeID == API_ArcID                                   ? e.arc.reflected
                                                                                        : false;
            if (Script::ParseBool(*v, "mirror") != got) throw Error(who + (got ? " is mirrored" : " is not mirrored"));
        }
        if (auto v = args.Option("vertices")) {
            auto n = VertexCount(e);
            if (!n) throw Error(who + " has no vertices");
            if (*n != Script::ParseCount(*v, "a vertex count")) throw Error(who + " has " + std::to_string(*n) + " vertices");
        }
        if (auto v = args.Option("vertex")) {
            const std::size_t colon = v->find(':'), comma = v->find(',');
            // "vertex=2:4,0" splits into vertex 2 at x = 4 and y = 0. A comma before the colon is
            // refused, because the length taken between the two would otherwise be negative.
            if (colon == std::string::npos || comma == std::string::npos || comma < colon)
                throw Error("vertex=K:X,Y expected, not \"" + *v + "\"");
            const Int32 k = static_cast<Int32>(Script::ParseCount(v->substr(0, colon), "a vertex number"));
            const double x = Script::ParseReal(v->substr(colon + 1, comma - colon - 1), "x");
            const double y = Script::ParseReal(v->substr(comma + 1), "y");
            auto n = VertexCount(e);
            if (!n) throw Error(who + " has no vertices");
            if (k < 1 || k > *n) throw Error(who + " has no vertex " + std::to_string(k));
            MemoHolder m;
            if (GSErrCode err = ReadMemo(g, &m.memo, APIMemoMask_Polygon)) throw Error("cannot read " + who + ": " + ErrText(err));
            // Polygons keep no vertex in entry 0; splines start there.
            const Int32 entry = e.header.typeID == API_SplineID ? k - 1 : k;
            // The handle is measured before it is read: the count above comes from the element for
            // polygons, while the point itself comes from the memo, and the two are read
            // separately.
            if (entry >= static_cast<Int32>(HandleCount(m.memo.coords))) throw Error(who + " has no vertex " + std::to_string(k));
            const API_Coord got = (*m.memo.coords)[entry];
            if (!Near(got.x, x, tol) || !Near(got.y, y, tol))
                throw Error(who + " has vertex " + std::to_string(k) + " at " + Num(got.x) + " " + Num(got.y));
        }
    }};

Registrar regExpectParam{
    "expect param", "GUID NAME[r,c] VALUE [tol=T] | GUID NAME [a,b;c,d] | GUID NAME dims=R,C | GUID NAME none",
    "fails unless the object's parameter (or array cell, 1-based) holds VALUE (numbers within tol, default 1e-6; texts "
    "exactly), the array has R rows and C columns, or the parameter is missing",
    [](Context&, const Args& args) {
        Args a = args.Positional({"tol", "dims"});
        a.ExpectCount(2, 3, "expect param GUID NAME VALUE");
        API_Guid g = GuidArg(a.Str(0, "a guid"));
        ParamName pn = ParseParamName(a.Str(1, "a parameter name"));
        double tol = Script::ParseReal(args.Option("tol").value_or("1e-6"), "a tolerance");
        QuietCalls quiet;
        MustRead(g);
        MemoHolder m;
        if (GSErrCode err = ReadMemo(g, &m.memo, APIMemoMask_AddPars))
            throw Error("cannot read the parameters of " + GuidText(g) + ": " + ErrText(err));
        API_AddParType* p = FindParam(m.memo.params, pn.name);
        // The bare word none asks for the absence of the parameter, while "none" in quotes is
        // compared with its value, so a text parameter that holds the word none can be tested too.
        bool wantNone = a.Has(2) && !a.IsQuoted(2) && a.Str(2, "") == "none";
        if (wantNone) {
            if (p) throw Error("parameter \"" + pn.name + "\" exists: " + ParamValueText(*p));
            return;
        }
        if (!p) throw Error(GuidText(g) + " has no parameter \"" + pn.name + "\"");
        std::string what = "parameter " + a.Str(1, "");
        if (auto dims = args.Option("dims")) {
            if (p->typeMod != API_ParArray) throw Error(what + " is no array");
            auto comma = dims->find(',');
            if (comma == std::string::npos) throw Error("dims=R,C");
            auto r = Script::ParseInt(dims->substr(0, comma), "rows");
            auto c = Script::ParseInt(dims->substr(comma + 1), "columns");
            if (r != Rows(*p) || c != Cols(*p)) throw Error(what + " is " + DimsText(*p));
        }
        // dims= is enough by itself. When a value is given as well, both have to hold.
        if (!a.Has(2)) {
            if (!args.Option("dims")) throw Error("expect param GUID NAME VALUE (or dims=R,C)");
            return;
        }
        const std::string& want = a.Str(2, "a value");
        bool text = IsTextParam(p->typeID);
        // Shared by single values, cells and whole arrays. Texts must match exactly; numbers may
        // differ by up to tol. A cell missing from the store arrives as NAN, and since each
        // comparison with NaN is false, it is reported as a mismatch whatever was expected.
        auto compare = [&](const std::string& got, double gotReal, const std::string& expected, const std::string& label) {
            if (text) {
                if (got != expected) throw Error(label + " is " + Script::Shown(got) + ", expected " + Script::Shown(expected));
            } else if (!Near(gotReal, ParseNumberOrSwitch(expected, "a number"), tol)) {
                throw Error(label + " is " + Num(gotReal) + ", expected " + expected);
            }
        };
        if (p->typeMod == API_ParArray) {
            auto reals = ArrayReals(*p);
            auto texts = ArrayTexts(*p);
            if (pn.row > 0) {
                if (!InsideArray(*p, pn)) throw Error("cell outside " + pn.name + " (" + DimsText(*p) + ")");
                std::size_t i = CellIndex(*p, pn);
                compare(CellText(*p, reals, texts, i), i < reals.size() ? reals[i] : NAN, want, what);
                return;
            }
            auto rows = ParseArrayLiteral(want, pn.name);
            std::string got = ParamValueText(*p);
            // The shape is compared before the cells. The literal "[]" carries no column count, so
            // for it only the number of rows, 0, has to agree.
            if (static_cast<Int32>(rows.size()) != Rows(*p) || (!rows.empty() && static_cast<Int32>(rows[0].size()) != Cols(*p)))
                throw Error(what + " is " + got);
            for (std::size_t r = 0; r < rows.size(); ++r)
                for (std::size_t c = 0; c < rows[r].size(); ++c) {
                    std::size_t i = r * static_cast<std::size_t>(Cols(*p)) + c;
                    try {
                        compare(CellText(*p, reals, texts, i), i < reals.size() ? reals[i] : NAN, rows[r][c], what);
                    } catch (const Error&) {
                        // The error about one cell is replaced by one that shows the whole array,
                        // which says more when several cells differ or a row has shifted.
                        throw Error(what + " is " + got);
                    }
                }
            return;
        }
        if (pn.row > 0) throw Error(pn.name + " is no array");
        if (text) {
            std::string got = ParamValueText(*p);
            // ParamValueText puts one quote at each end of a text; they are taken off so that the
            // bare value is compared with what the script wrote.
            compare(got.substr(1, got.size() - 2), 0.0, want, what);
        } else {
            compare("", p->value.real, want, what);
        }
    }};

Registrar regExpectLink{"expect link", "FROM TO [flag=F] | FROM TO none",
                        "fails unless FROM is linked to TO (with flag F), or, with none, is not", [](Context&, const Args& args) {
                            Args a = args.Positional({"flag"});
                            a.ExpectCount(2, 3, "expect link FROM TO [none]");
                            API_Guid from = GuidArg(a.Str(0, "a guid")), to = GuidArg(a.Str(1, "a guid"));
                            QuietCalls quiet;
                            GSFlags flag = 0;
                            GSErrCode err = ACAPI_Element_GetLinkFlags(from, to, &flag);
                            std::string pair = GuidText(from) + " -> " + GuidText(to);
                            if (a.Has(2)) {
                                if (a.Str(2, "") != "none") throw Error("expect link FROM TO none");
                                if (err == NoError) throw Error("link " + pair + " exists with flag " + LinkFlagText(flag));
                                return;
                            }
                            // An end that is deleted cannot carry a link, so both codes mean that
                            // there is none. Other codes are reported as a failed read, so that
                            // they are not mistaken for a missing link.
                            if (err == APIERR_LINKNOTEXIST || err == APIERR_DELETED) throw Error("no link " + pair);
                            if (err != NoError) throw Error("cannot read link " + pair + ": " + ErrText(err));
                            if (auto f = args.Option("flag"))
                                if (flag != LinkFlagArg(*f)) throw Error("link " + pair + " has flag " + LinkFlagText(flag));
                        }};

GSFlags LinkFlagOf(const API_Guid& from, const API_Guid& to)
{
    // A failed call leaves 0, which is also the number of Parent, so the result has a meaning only
    // for a pair that is known to be linked. The callers pass pairs that LinksOf has just
    // returned.
    GSFlags flag = 0;
    ACAPI_Element_GetLinkFlags(from, to, &flag);
    return flag;
}

std::vector<API_Guid> LinksOf(const API_Guid& from)
{
    QuietCalls quiet;
    GS::Array<API_Guid> to;
    GSErrCode err = ACAPI_Element_GetLinks(from, &to);
    // A deleted element is treated as one with no links, so listings go on past it; other errors
    // stop the command.
    if (err == APIERR_DELETED) return {};
    if (err != NoError) throw Error("cannot read the links of " + GuidText(from) + ": " + ErrText(err));
    return to.Std();
}

Registrar regExpectLinks{"expect links", "FROM [GUID...]",
                         "fails unless FROM's links lead to exactly these elements, in the host's link order",
                         [](Context&, const Args& args) {
                             Args a = args.Positional({});
                             // The upper bound is simply a large number in place of no limit; the
                             // list may also be empty, which expects that FROM has no links.
                             a.ExpectCount(1, 10000, "expect links FROM [GUID...]");
                             API_Guid from = GuidArg(a.Str(0, "a guid"));
                             std::vector<API_Guid> want = GuidList(a, 1);
                             std::vector<API_Guid> got = LinksOf(from);
                             if (got != want) {
                                 std::string s;
                                 for (const auto& g : got) {
                                     s += ' ';
                                     s += GuidText(g);
                                 }
                                 throw Error(GuidText(from) + " links to" + (s.empty() ? std::string(" nothing") : s));
                             }
                         }};

// The elements a TYPE word names: an element type, a library kind (its objects) or "all".
std::vector<API_Guid> ElementsOf(const std::string& what)
{
    // An element type is tried before a library kind. "all" goes to the host as type 0, which
    // stands for every type.
    if (what == "all") return HostWorld::Elements(0);
    if (auto t = FindType(what)) return HostWorld::Elements(*t);
    if (const KindName* k = FindKind(what)) {
        std::vector<API_Guid> out;
        QuietCalls quiet;
        for (const API_Guid& g : HostWorld::Elements(API_ObjectID)) {
            API_Element e;
            // A kind is recognised by the main guid, the first 38 characters of the unique id, so
            // objects from any revision of the part are found. Only elements of type object are
            // searched, and those that cannot be read are left out.
            if (ReadElement(g, &e) == NoError && UnIdOf(e).compare(0, 38, k->mainGuid) == 0) out.push_back(g);
        }
        return out;
    }
    throw Error("unknown element type or kind \"" + what + "\"");
}

Registrar regExpectCount{"expect count", "TYPE N [layer=L] [story=N]",
                         "fails unless N live elements of TYPE (an element type, a library kind or all) exist, in every database",
                         [](Context&, const Args& args) {
                             Args a = args.Positional({"layer", "story"});
                             a.ExpectCount(2, 2, "expect count TYPE N");
                             std::vector<API_Guid> guids = ElementsOf(a.Str(0, "a type"));
                             // The layer and the story are resolved before the loop, so a wrong
                             // layer name is an error even when there are no elements to filter.
                             std::optional<API_AttributeIndex> layer;
                             if (auto l = args.Option("layer")) layer = LayerArg(*l).index;
                             std::optional<std::int64_t> story;
                             if (auto s = args.Option("story")) story = Script::ParseInt(*s, "a story index");
                             std::int64_t n = 0;
                             QuietCalls quiet;
                             for (const auto& g : guids) {
                                 // Elements are read only when a filter needs their header. A
                                 // plain count thus includes elements that cannot be read from
                                 // here, while a filtered one passes over them, since their layer
                                 // and story are unknown.
                                 if (layer || story) {
                                     API_Element e;
                                     if (ReadElement(g, &e) != NoError) continue;
                                     if (layer && e.header.layer != *layer) continue;
                                     if (story && e.header.floorInd != *story) continue;
                                 }
                                 ++n;
                             }
                             if (n != Script::ParseCount(a.Str(1, "a count"), "a count"))
                                 throw Error("found " + std::to_string(n) + " element(s) of " + a.Str(0, "") + ", expected " + a.Str(1, ""));
                         }};

Registrar regFind{
    "element find", "TYPE [x=X] [y=Y] [tol=T] [as=VAR] [PARAM=VALUE ...]",
    "names the one live element of TYPE (an element type or a library kind) at the position with the parameter values "
    "(texts exactly, numbers within tol, default 1e-6) in $guid (or VAR), as a user picks out what the add-on made; "
    "fails when none or several match",
    [](Context& ctx, const Args& args) {
        SplitArgs s = Split(args, {"x", "y", "tol", "as"});
        Args a = s.Positional();
        a.ExpectCount(1, 1, "element find TYPE");
        const double tol = Script::ParseReal(s.Option("tol").value_or("1e-6"), "a tolerance");
        std::vector<API_Guid> found;
        QuietCalls quiet;
        for (const API_Guid& g : ElementsOf(a.Str(0, "a type"))) {
            API_Element e;
            if (ReadElement(g, &e) != NoError) continue;
            const API_Coord* pos = PositionOf(e);
            bool match = true;
            for (const char* axis : {"x", "y"})
                if (auto v = s.Option(axis))
                    match = match && pos != nullptr && Near(axis[0] == 'x' ? pos->x : pos->y, Script::ParseReal(*v, axis), tol);
            // The parameters are fetched only for elements whose position already fits, which
            // spares a memo read for all the others.
            if (match && !s.assignments.empty()) {
                MemoHolder m;
                if (ReadMemo(g, &m.memo, APIMemoMask_AddPars) != NoError) continue;
                for (const auto& [name, value] : s.assignments) {
                    const API_AddParType* p = FindParam(m.memo.params, name);
                    // A missing parameter means no match and not an error, because the elements of
                    // one type can come from parts with different parameters. Arrays have no
                    // single value to compare and never match.
                    if (p == nullptr || p->typeMod == API_ParArray) {
                        match = false;
                    } else if (IsTextParam(p->typeID)) {
                        match = match && FixedText(p->value.uStr) == value;
                    } else {
                        match = match && Near(p->value.real, ParseNumberOrSwitch(value, "a number"), tol);
                    }
                }
            }
            if (match) found.push_back(g);
        }
        // One match is required so that the variable cannot point at an arbitrary element among
        // several. The count in the message tells whether the conditions were too narrow or too
        // wide.
        if (found.size() != 1)
            throw Error(std::to_string(found.size()) + " elements of " + a.Str(0, "") + " match, expected one");
        ctx.vars[s.Option("as").value_or("guid")] = GuidText(found[0]);
    }};

// Step names as the listings show them: each quoted after a space, or " none".
std::string StepsText(const std::vector<std::string>& names)
{
    std::string s;
    for (const auto& n : names) s += " \"" + n + "\"";
    return s.empty() ? std::string(" none") : s;
}

void ExpectSteps(const Args& args, const std::vector<std::string>& got, const char* what)
{
    // With no names on the line the wanted list is empty, so the command then demands an empty
    // history. Order and repeated names count, since the lists are compared entry by entry.
    std::vector<std::string> want;
    for (std::size_t i = 0; i < args.Count(); ++i) want.push_back(args.Str(i, "a step name"));
    if (got == want) return;
    throw Error(std::string("the ") + what + " steps are" + StepsText(got));
}

Registrar regExpectUndo{"expect undo-steps", "[\"NAME\"...]", "fails unless the undo history holds exactly these steps, oldest first",
                        [](Context&, const Args& args) { ExpectSteps(args, HostWorld::UndoStepNames(), "undo"); }};
Registrar regExpectRedo{"expect redo-steps", "[\"NAME\"...]", "fails unless the redo list holds exactly these steps, next first",
                        [](Context&, const Args& args) { ExpectSteps(args, HostWorld::RedoStepNames(), "redo"); }};

Registrar regExpectUserData{"expect userdata", "GUID [version=N] [size=N] [flags=N] [hex=HEX] | GUID none",
                            "fails unless the element carries a user data block as given (none: no block)",
                            [](Context&, const Args& args) {
                                Args a = args.Positional({"version", "size", "flags", "hex"});
                                a.ExpectCount(1, 2, "expect userdata GUID [none]");
                                API_Guid g = GuidArg(a.Str(0, "a guid"));
                                QuietCalls quiet;
                                MustRead(g);
                                API_ElementUserData ud;
                                GSErrCode err = ReadAnyDb([&] { return ACAPI_Element_GetUserData(g, &ud); });
                                std::vector<char> bytes;
                                // Noted before the handle is freed, because freeing it sets the
                                // field to null. The message about the size uses it to tell a
                                // block without a handle from one that holds zero bytes.
                                bool hasHandle = ud.dataHdl != nullptr;
                                if (ud.dataHdl) {
                                    // The bytes are copied and the handle freed at once, so the
                                    // checks below can throw at any point without leaking it.
                                    bytes.assign(*ud.dataHdl, *ud.dataHdl + BMGetHandleSize(ud.dataHdl));
                                    BMKillHandle(&ud.dataHdl);
                                }
                                if (a.Has(1)) {
                                    if (a.Str(1, "") != "none") throw Error("expect userdata GUID none");
                                    if (err == NoError) throw Error(GuidText(g) + " carries user data version " + std::to_string(ud.dataVersion));
                                    return;
                                }
                                if (err != NoError) throw Error(GuidText(g) + " carries no user data (" + ErrText(err) + ")");
                                if (auto v = args.Option("version"))
                                    if (ud.dataVersion != Script::ParseInt(*v, "a version"))
                                        throw Error("user data version is " + std::to_string(ud.dataVersion));
                                if (auto f = args.Option("flags"))
                                    if (static_cast<std::int64_t>(ud.flags) != Script::ParseInt(*f, "flags"))
                                        throw Error("user data flags are " + std::to_string(ud.flags));
                                if (auto s = args.Option("size"))
                                    if (static_cast<std::int64_t>(bytes.size()) != Script::ParseCount(*s, "a size"))
                                        throw Error("user data holds " + std::to_string(bytes.size()) + " bytes" +
                                                    (hasHandle ? std::string() : std::string(" (no handle)")));
                                if (auto h = args.Option("hex"))
                                    if (bytes != HexBytes(*h)) throw Error("user data bytes differ");
                            }};

// ---- listings ------------------------------------------------------------------------------------------

std::string ShortLine(const API_Guid& g)
{
    API_Element e;
    // An element that cannot be read still gets its line, so a listing of the world stays complete
    // and its lines agree with the printed count.
    if (ReadElement(g, &e) != NoError) return GuidText(g) + " (not readable from here)";
    std::string s = GuidText(g) + " " + TypeText(e.header.typeID);
    std::string unid = UnIdOf(e);
    if (!unid.empty()) {
        // Parts of a known kind are shown by the short word the commands accept, and others by
        // their full id, which they accept as well.
        std::string kind = KindOfUnId(unid);
        s += " " + (kind.empty() ? unid : kind);
    }
    s += " layer " + std::to_string(e.header.layer) + " story " + std::to_string(e.header.floorInd);
    if (const API_Coord* p = PositionOf(e)) s += " at " + Num(p->x) + " " + Num(p->y);
    if (const double* lv = LevelOf(e)) s += " level " + Num(*lv);
    if (auto n = VertexCount(e)) s += " vertices " + std::to_string(*n);
    if (e.header.lockId > 0) s += " locked";
    return s;
}

Registrar regElementPrint{
    "element print", "GUID", "prints an element: header, position, vertices, parameters, links and user data",
    [](Context& ctx, const Args& args) {
        args.ExpectCount(1, 1, "element print GUID");
        API_Guid g = GuidArg(args.Str(0, "a guid"));
        QuietCalls quiet;
        // A missing element is printed as such and the script goes on, unlike in the commands that
        // need to read it.
        if (!HostWorld::Exists(g)) {
            ctx.Say(GuidText(g) + " (deleted or unknown)");
            return;
        }
        API_Element e = MustRead(g);
        ctx.Say(ShortLine(g));
        ctx.Say("  layer " + LayerText(e.header.layer) + ", owner member " + std::to_string(e.header.userId));
        std::string unid = UnIdOf(e);
        if (!unid.empty()) ctx.Say("  library part " + unid);
        if (e.header.typeID == API_ObjectID || e.header.typeID == API_LampID)
            ctx.Say("  angle " + Num(e.object.angle) + " mirror " + (e.object.reflected ? "on" : "off") + " size " +
                    Num(e.object.xRatio) + " " + Num(e.object.yRatio));
        if (e.header.typeID == API_LineID)
            ctx.Say("  from " + Num(e.line.begC.x) + " " + Num(e.line.begC.y) + " to " + Num(e.line.endC.x) + " " + Num(e.line.endC.y));
        if (e.header.typeID == API_ArcID)
            ctx.Say("  radius " + Num(e.arc.r) + " from " + Num(e.arc.begAng) + " to " + Num(e.arc.endAng) +
                    (e.arc.reflected ? " reflected" : ""));
        MemoHolder m;
        if (ReadMemo(g, &m.memo, APIMemoMask_All) == NoError) {
            if (m.memo.coords) {
                std::string s = "  points";
                std::size_t n = HandleCount(m.memo.coords);
                // Polygons leave entry 0 unused and splines do not, hence the two starting points.
                // The heights of a mesh are numbered like its coordinates, so the same index
                // serves both; the size check covers a memo whose heights are fewer.
                for (std::size_t i = e.header.typeID == API_SplineID ? 0 : 1; i < n; ++i)
                    s += " (" + Num((*m.memo.coords)[i].x) + " " + Num((*m.memo.coords)[i].y) +
                         (m.memo.meshPolyZ && i < HandleCount(m.memo.meshPolyZ) ? " " + Num((*m.memo.meshPolyZ)[i]) : std::string()) + ")";
                ctx.Say(s);
            }
            // A single contour has the two entries {0, end}, which tell nothing beyond the points
            // above. More than two mean holes, and the ends from entry 1 on show where each
            // contour stops.
            if (m.memo.pends && HandleCount(m.memo.pends) > 2) {
                std::string s = "  contour ends";
                for (std::size_t i = 1; i < HandleCount(m.memo.pends); ++i) s += " " + std::to_string((*m.memo.pends)[i]);
                ctx.Say(s);
            }
            for (std::size_t i = 0; i < HandleCount(m.memo.parcs); ++i)
                ctx.Say("  arc " + std::to_string((*m.memo.parcs)[i].begIndex) + "-" + std::to_string((*m.memo.parcs)[i].endIndex) +
                        " " + Num((*m.memo.parcs)[i].arcAngle));
            for (std::size_t i = 0; i < ParamCount(m.memo.params); ++i) {
                const API_AddParType& p = (*m.memo.params)[i];
                ctx.Say("  param " + FixedText(p.name) + " = " + ParamValueText(p));
            }
        }
        for (const API_Guid& to : LinksOf(g)) ctx.Say("  link -> " + GuidText(to) + " flag " + LinkFlagText(LinkFlagOf(g, to)));
        API_ElementUserData ud;
        if (ReadAnyDb([&] { return ACAPI_Element_GetUserData(g, &ud); }) == NoError) {
            // The size is taken before the handle is freed. A block may exist without a handle and
            // is then printed with size 0.
            GSSize size = ud.dataHdl ? BMGetHandleSize(ud.dataHdl) : 0;
            if (ud.dataHdl) BMKillHandle(&ud.dataHdl);
            ctx.Say("  user data version " + std::to_string(ud.dataVersion) + " flags " + std::to_string(ud.flags) + " size " +
                    std::to_string(size));
        }
    }};

Registrar regWorldPrint{"world print", "", "prints a short listing of the world: layers, stories, offset, windows, elements, "
                        "links and the undo history",
                        [](Context& ctx, const Args& args) {
                            args.ExpectCount(0, 0, "world print");
                            QuietCalls quiet;
                            for (const LayerInfo& l : Layers())
                                ctx.Say("layer " + std::to_string(l.index) + " \"" + l.name + "\"" + LayerFlagsText(l.flags));
                            StoryState s = ReadStories();
                            for (std::size_t i = 0; i < s.stories.size(); ++i) {
                                int index = s.first + static_cast<int>(i);
                                ctx.Say("story " + std::to_string(index) + " \"" + s.stories[i].name + "\" at " + Num(s.stories[i].level) +
                                        (index == s.active ? " (active)" : ""));
                            }
                            API_Coord off;
                            ACAPI_Database(APIDb_GetOffsetID, &off);
                            ctx.Say("offset " + Num(off.x) + " " + Num(off.y) + ", window " + std::to_string(HostWorld::CurrentWindowType()) +
                                    ", database " + std::to_string(HostWorld::CurrentDatabaseType()));
                            // The list is fetched once and used for both the element lines and the
                            // link lines below, so the two parts of the listing describe the same
                            // set of elements.
                            std::vector<API_Guid> all = HostWorld::Elements(0);
                            ctx.Say("elements: " + std::to_string(all.size()));
                            for (const API_Guid& g : all) ctx.Say("  " + ShortLine(g));
                            ctx.Say("links: " + std::to_string(HostWorld::LinkCount()));
                            for (const API_Guid& g : all)
                                for (const API_Guid& to : LinksOf(g))
                                    ctx.Say("  " + GuidText(g) + " -> " + GuidText(to) + " flag " + LinkFlagText(LinkFlagOf(g, to)));
                            ctx.Say("undo:" + StepsText(HostWorld::UndoStepNames()));
                            ctx.Say("redo:" + StepsText(HostWorld::RedoStepNames()));
                        }};

}  // namespace

// Gives other parts of the program the NAME=VALUE rules of the script commands, with cells, array
// literals and on/off. The list is changed in place and array handles in it may be replaced, so
// pointers to them taken earlier must not be used afterwards. An unknown name or an unfit value
// raises the script error.
void WorldCommands::AssignParameter(API_AddParType** params, const std::string& key, const std::string& value)
{
    AssignParam(params, key, value);
}

// Existence is tested first, so a deleted element gets the same wording as in `element print`, and
// the text about an unreadable element is left to those that do exist.
std::string WorldCommands::ElementLine(const API_Guid& guid)
{
    QuietCalls quiet;
    return HostWorld::Exists(guid) ? ShortLine(guid) : GuidText(guid) + " (deleted or unknown)";
}
