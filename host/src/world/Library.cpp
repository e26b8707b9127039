// The library: parts loaded from JSON data (the host's own parts and the add-on's built-in library),
// their parameter lists, the parameter-script stand-ins, parameter editing and the tool defaults.
//
// Library-part file (one part, or {"parts": [...]}):
//   { "name": "Spot Level", "mainGuid": "{...}", "revisionGuid": "{...}", "type": "object",
//     "script": "category", "placeable": true,
//     "parameters": [ {"name": "A", "type": "length", "value": 1.0, "description": "..."},
//                     {"name": "spot_ID", "type": "text", "value": ""},
//                     {"name": "ParentXYZ", "type": "real", "dims": [3, 2], "values": [0, 0, 0, 0, 0, 0]},
//                     {"name": "tSheet", "type": "text", "dims": [10, 2], "values": ["", ""]} ] }
// Parameter types: integer length angle real lightswitch rgb intensity linetype material fill pen text
// boolean separator title. Arrays ("dims": [rows, columns]) are filled row by row, missing cells 0 or
// empty. Flags: "flags" (a number).
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include <nlohmann/json.hpp>

#include "WorldImpl.hpp"
#include "HostServices.hpp"

#ifndef TERVALON_RESOURCE_DIR
// Fallback for builds that don't define the directory. It is a relative path, so the library
// folders below are then looked up from the process's working directory.
#define TERVALON_RESOURCE_DIR "resources"
#endif

using namespace World;
using namespace World::Impl;
using nlohmann::json;

namespace {

// ParseParameter matches these names exactly, case included, and an unlisted name makes the whole
// load fail. A new parameter type needs a row here and, if it holds text, a place in IsTextType.
const std::pair<const char*, API_AddParID> kTypeNames[] = {
    {"integer", APIParT_Integer}, {"length", APIParT_Length},      {"angle", APIParT_Angle},
    {"real", APIParT_RealNum},    {"lightswitch", APIParT_LightSw}, {"rgb", APIParT_ColRGB},
    {"intensity", APIParT_Intens}, {"linetype", APIParT_LineTyp},  {"material", APIParT_Mater},
    {"fill", APIParT_FillPat},    {"pen", APIParT_PenCol},         {"text", APIParT_CString},
    {"boolean", APIParT_Boolean}, {"separator", APIParT_Separator}, {"title", APIParT_Title},
};

// The JSON name "zone" stands for the room type. A part that gives no type is read as "object".
const std::pair<const char*, API_LibTypeID> kLibTypes[] = {
    {"window", APILib_WindowID}, {"door", APILib_DoorID}, {"object", APILib_ObjectID},
    {"lamp", APILib_LampID},     {"zone", APILib_RoomID}, {"picture", APILib_PictureID},
};

// This test decides how a value is stored. Text types keep UTF-16 units in the list's blob, while
// the others are doubles, in the head for a single value and in the array's bytes for an array. A
// separator counts as a number here. Readers and writers have to use the same test, or they would
// take one form for the other.
bool IsTextType(API_AddParID t) { return t == APIParT_CString || t == APIParT_Title; }

// A copy of a list to change, with room for `extra` bytes of values appended to it: its values are
// copied once, its heads only when they change, and its large arrays not at all (the copy shares their
// blocks until it writes one).
std::shared_ptr<ParamList> CopyForWrite(const ParamList& from, size_t extra)
{
    std::shared_ptr<ParamList> list = NewParamList(from.blob.size() + extra);
    list->heads = from.heads;
    // The old bytes must come first and unchanged, because the copied heads hold byte offsets into
    // the blob. Anything new goes behind them.
    list->blob.append(from.blob);
    list->blocks = from.blocks;
    return list;
}

// Array cells are stored with a terminating zero, which is the only boundary between them. Single
// texts go in without one, since their head records the length.
void AppendText(std::string& blob, const std::u16string& s, bool terminate)
{
    blob.append(reinterpret_cast<const char*>(s.data()), s.size() * 2);
    if (terminate) blob.append(2, '\0');
}

// Appends one head to the list and its text or array values to the blob. Each check that can fail
// comes before the first append, so a refused parameter leaves the list as it was, with only its
// interned texts left behind.
bool ParseParameter(const json& j, Int16 position, ParamList* list, std::string* error)
{
    ParamHead p;
    if (!j.is_object() || !j.contains("name") || !j["name"].is_string() || !j.contains("type") || !j["type"].is_string()) {
        *error = "parameter without name or type";
        return false;
    }
    std::string name = j["name"].get<std::string>();
    // The length is counted in UTF-8 bytes, not characters. The strict limit leaves room for the
    // terminating zero in a name field of API_NameLen bytes.
    if (name.empty() || name.size() >= static_cast<size_t>(API_NameLen)) {
        *error = "bad parameter name \"" + name + "\"";
        return false;
    }
    std::string type = j["type"].get<std::string>();
    auto t = std::find_if(std::begin(kTypeNames), std::end(kTypeNames), [&](auto& e) { return type == e.first; });
    if (t == std::end(kTypeNames)) {
        *error = "parameter \"" + name + "\": unknown type " + type;
        return false;
    }
    p.typeID = t->second;
    p.index = position;
    p.nameId = InternParamName(name);
    p.descId = InternParamText(Utf16(j.value("description", std::string())));
    p.flags = static_cast<Int16>(j.value("flags", 0));
    if (j.contains("dims")) {
        const json& d = j["dims"];
        if (!d.is_array() || d.size() != 2 || !d[0].is_number_integer() || !d[1].is_number_integer()) {
            *error = "parameter \"" + name + "\": dims must be [rows, columns]";
            return false;
        }
        p.typeMod = API_ParArray;
        p.dim1 = d[0].get<Int32>();
        p.dim2 = d[1].get<Int32>();
        if (p.dim1 < 0 || p.dim1 > 100000 || p.dim2 < 0 || p.dim2 > 100000) {
            *error = "parameter \"" + name + "\": bad dims";
            return false;
        }
        // a dimension below 1 counts as 1: an empty list declared with 0 rows still holds one row of cells
        size_t cells = static_cast<size_t>(std::max(p.dim1, 1)) * static_cast<size_t>(std::max(p.dim2, 1));
        // Values are taken row by row: value k belongs to row k / columns and column k % columns,
        // counted from 0. With dims [3, 2], values[3] is the second cell of the second row, the
        // one SetParamValue reaches with ind1 = 2 and ind2 = 2. A short list is accepted, a longer
        // one is refused.
        const json values = j.value("values", json::array());
        if (!values.is_array() || values.size() > cells) {
            *error = "parameter \"" + name + "\": values do not fit the dims";
            return false;
        }
        p.hasArray = true;
        // The offset is taken before the cells are appended and the length from the blob's growth
        // afterwards, because text cells vary in size. Both are in bytes.
        p.arrayOff = static_cast<UInt32>(list->blob.size());
        for (size_t i = 0; i < cells; ++i) {
            if (IsTextType(p.typeID)) {
                // A cell of the wrong JSON type is treated like a missing one and becomes empty,
                // or 0 in a numeric array. A single numeric value of the wrong type is refused
                // instead.
                std::u16string s = i < values.size() && values[i].is_string() ? Utf16(values[i].get<std::string>()) : u"";
                AppendText(list->blob, s, true);
            } else {
                double v = i < values.size() && values[i].is_number() ? values[i].get<double>() : 0.0;
                list->blob.append(reinterpret_cast<const char*>(&v), sizeof v);
            }
        }
        p.arrayLen = static_cast<UInt32>(list->blob.size()) - p.arrayOff;
        // one empty description per declared cell (none for a list declared empty)
        size_t described = static_cast<size_t>(p.dim1) * static_cast<size_t>(std::max(p.dim2, 1));
        // An empty description is just its two-byte terminator, so the length is twice the count.
        // Dims [10, 2] give 20 descriptions in 40 bytes. Dims [0, 2] give none, although two value
        // cells are stored.
        p.hasDesc = true;
        p.descOff = static_cast<UInt32>(list->blob.size());
        p.descLen = static_cast<UInt32>(described * 2);
        list->blob.append(described * 2, '\0');
    } else if (IsTextType(p.typeID)) {
        std::u16string s = Utf16(j.value("value", std::string()));
        // The limit counts UTF-16 units and leaves one for a terminator. Text from a file that is
        // too long is refused here, whereas SetParamValue and RunScript shorten it.
        if (s.size() >= static_cast<size_t>(API_UAddParStrLen)) {
            *error = "parameter \"" + name + "\": text too long";
            return false;
        }
        // The two fields use different units: textOff is a byte offset and textLen a count of
        // UTF-16 units. "AB" stored at byte 40 has textOff 40 and textLen 2, and takes up four
        // bytes.
        p.textOff = static_cast<UInt32>(list->blob.size());
        p.textLen = static_cast<UInt32>(s.size());
        AppendText(list->blob, s, false);
    } else {
        // A missing value counts as 0. JSON true and false are not numbers to the parser, so a
        // boolean parameter has to be written as 0 or 1.
        const json& v = j.contains("value") ? j["value"] : json(0.0);
        if (!v.is_number()) {
            *error = "parameter \"" + name + "\": value must be a number";
            return false;
        }
        p.real = v.get<double>();
    }
    list->heads.push_back(p);
    return true;
}

// Fills the part as it goes, so after a failure it may be half set and must be dropped, as
// ParseFile does. Index, file path and built-in mark are set later by ParseFile and AddParts.
bool ParsePart(const json& j, LibPart* part, std::string* error)
{
    if (!j.is_object()) {
        *error = "a library part must be an object";
        return false;
    }
    std::string mainGuid = j.value("mainGuid", std::string());
    std::string revGuid = j.value("revisionGuid", std::string());
    // A braced GUID text has 38 characters: 32 digits, 4 hyphens and 2 braces. The exact length
    // matters because FindLibPart compares the first 38 characters of the joined id with a main
    // GUID. The whole id has 38 + 1 + 38 = 77.
    if (IsNullGuid(GuidFromText(mainGuid)) || IsNullGuid(GuidFromText(revGuid)) || mainGuid.size() != 38 ||
        revGuid.size() != 38) {
        *error = "library part needs braced mainGuid and revisionGuid";
        return false;
    }
    part->unid = mainGuid + "-" + revGuid;
    part->docName = Utf16(j.value("name", std::string()));
    std::string type = j.value("type", std::string("object"));
    auto t = std::find_if(std::begin(kLibTypes), std::end(kLibTypes), [&](auto& e) { return type == e.first; });
    if (t == std::end(kLibTypes)) {
        *error = "unknown library part type " + type;
        return false;
    }
    part->type = t->second;
    part->script = j.value("script", std::string());
    // Unknown scripts are refused at load time, so RunScript needs to recognise just this one
    // name.
    if (!part->script.empty() && part->script != "category") {
        *error = "unknown parameter script " + part->script;
        return false;
    }
    part->placeable = j.value("placeable", true);
    auto list = std::make_shared<ParamList>();
    const json params = j.value("parameters", json::array());
    if (!params.is_array()) {
        *error = "parameters must be a list";
        return false;
    }
    for (size_t i = 0; i < params.size(); ++i) {
        if (!ParseParameter(params[i], static_cast<Int16>(i), list.get(), error)) return false;
        // Names must be unique within a part, because lookups by name return a single index. The
        // loop stops before the head just added, which would otherwise match itself.
        std::string name = InternedName(list->heads.back().nameId);
        for (size_t k = 0; k + 1 < list->heads.size(); ++k)
            if (InternedName(list->heads[k].nameId) == name) {
                *error = "parameter \"" + name + "\" declared twice";
                return false;
            }
    }
    // Parameters A and B double as the part's default size, with 1.0 for one that is missing.
    // DefaultFor later uses them as the ratios of an object or the width and height of an opening.
    Int32 ia = FindParam(*list, "A"), ib = FindParam(*list, "B");
    part->a = ia >= 0 ? list->heads[static_cast<size_t>(ia)].real : 1.0;
    part->b = ib >= 0 ? list->heads[static_cast<size_t>(ib)].real : 1.0;
    // Comes after the last head is added, since from here on the heads may be shared with other
    // lists.
    list->heads.Share();
    // A part without parameters has a null list, not an empty one, so users of params must test
    // for null.
    part->params = list->heads.empty() ? nullptr : ParamListPtr(list);
    return true;
}

bool ReadJsonFile(const std::string& path, json* out, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    std::stringstream buf;
    buf << in.rdbuf();
    *out = json::parse(buf.str(), nullptr, false);
    // The parser is called with exceptions turned off, so malformed text shows up as a discarded
    // value instead of a throw. An empty file ends here too.
    if (out->is_discarded()) {
        *error = path + " is not JSON";
        return false;
    }
    return true;
}

// Appends to the caller's vector, which may already hold parts of earlier files. After a failure
// the parts read before the bad one are still in it, so the caller has to discard the vector.
bool ParseFile(const std::string& path, std::vector<LibPart>* parts, std::string* error)
{
    json j;
    if (!ReadJsonFile(path, &j, error)) return false;
    std::vector<json> defs;
    if (j.is_object() && j.contains("parts")) {
        if (!j["parts"].is_array()) {
            *error = path + ": parts must be a list";
            return false;
        }
        for (const json& p : j["parts"]) defs.push_back(p);
    } else {
        // Anything without a "parts" member is taken as a single definition. A file that holds,
        // say, a bare list also comes this way and is refused by ParsePart.
        defs.push_back(j);
    }
    for (const json& d : defs) {
        LibPart part;
        if (!ParsePart(d, &part, error)) {
            *error = path + ": " + *error;
            return false;
        }
        part.filePath = path;
        parts->push_back(std::move(part));
    }
    return true;
}

// A path that is not a directory is returned as it is, even if nothing exists there, and the error
// then comes from reading it. The result is empty only for a directory with no .json file directly
// in it, since subdirectories are not searched.
std::vector<std::string> JsonFiles(const std::string& path)
{
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        for (const auto& e : fs::directory_iterator(path, ec))
            if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path().string());
        // Directory iteration has no defined order. Part indices follow the order of loading, so
        // sorting keeps them the same from one run to the next.
        std::sort(files.begin(), files.end());
    } else {
        files.push_back(path);
    }
    return files;
}

void AddParts(std::vector<LibPart>& parts, bool builtIn)
{
    for (LibPart& p : parts) {
        bool known = false;
        // The search covers parts added earlier in this same loop, so of two definitions with one
        // id the first wins. Unloaded entries don't count: when part 2 of 3 was unloaded and is
        // loaded again, it is appended as index 4 and index 2 stays dead.
        for (const LibPart& q : S().lib)
            if (q.unid == p.unid && !q.unloaded) known = true;
        if (known) continue;
        // Indices start at 1 and equal the position plus one, which GetLibPart relies on. Entries
        // must therefore not be removed from the list or reordered.
        p.index = static_cast<Int32>(S().lib.size()) + 1;
        p.builtIn = builtIn;
        S().lib.push_back(std::move(p));
    }
}

// Loads all or nothing: every file is parsed before the first part is added, so one bad file
// leaves the library unchanged. The caller's error pointer may be null, which is why the text is
// collected in a local string that can still be logged.
bool LoadPath(const std::string& path, bool builtIn, std::string* error)
{
    std::string err;
    std::vector<std::string> files = JsonFiles(path);
    if (files.empty()) {
        if (error) *error = "no library parts in " + path;
        return false;
    }
    std::vector<LibPart> parts;
    for (const std::string& f : files)
        if (!ParseFile(f, &parts, &err)) {
            if (error) *error = err;
            HostEmu::Log("library: " + err);
            return false;
        }
    AddParts(parts, builtIn);
    return true;
}

void FillLibPart(const LibPart& p, API_LibPart* out)
{
    out->typeID = p.type;
    out->index = p.index;
    // Each text field is zeroed in full and then filled up to one unit short of its size. A longer
    // text is cut but still terminated, and nothing of the caller's earlier content remains.
    std::memset(out->ownUnID, 0, sizeof out->ownUnID);
    std::memcpy(out->ownUnID, p.unid.data(), std::min(p.unid.size(), sizeof out->ownUnID - 1));
    std::memset(out->docu_UName, 0, sizeof out->docu_UName);
    std::copy_n(p.docName.data(), std::min<size_t>(p.docName.size(), API_UAddParStrLen - 1), out->docu_UName);
    std::memset(out->filePath, 0, sizeof out->filePath);
    std::memcpy(out->filePath, p.filePath.data(), std::min(p.filePath.size(), sizeof out->filePath - 1));
    out->isPlaceable = p.placeable;
    out->missingDef = false;
}

// The tool default record of a library-part type.
ElementRecord DefaultFor(API_ElemTypeID type, API_LibTypeID libType)
{
    ElementRecord r;
    r.elem.header.typeID = type;
    r.elem.header.layer = 1;
    for (const LibPart& p : S().lib) {
        // The first loaded part of the right type in index order becomes the default. Parts of the
        // built-in library are passed over, so loading it does not change the tool defaults.
        // Without a match the record keeps its initial part index and parameters.
        if (p.unloaded || p.type != libType || p.builtIn) continue;
        if (type == API_ObjectID || type == API_LampID) {
            r.elem.object.libInd = p.index;
            r.elem.object.xRatio = p.a;
            r.elem.object.yRatio = p.b;
            r.elem.object.pen = 1;
        } else if (type == API_ZoneID) {
            r.elem.zone.libInd = p.index;
        } else {
            r.elem.window.openingBase.libInd = p.index;
            r.elem.window.openingBase.width = p.a;
            r.elem.window.openingBase.height = p.b;
        }
        // The record shares the part's list. This works because edits make a new list and leave
        // the old one alone.
        r.params = p.params;
        break;
    }
    if (type == API_ObjectID) r.elem.header.variationID = APIVarId_Symb;
    return r;
}

}  // namespace

namespace World::Impl {

// The one place where an index is turned into a part. Zero, negative, too large and unloaded
// indices all give null, so callers can pass an index from an element or the interface without
// checking it first.
LibPart* GetLibPart(Int32 libInd)
{
    if (libInd < 1 || static_cast<size_t>(libInd) > S().lib.size()) return nullptr;
    LibPart& p = S().lib[static_cast<size_t>(libInd) - 1];
    return p.unloaded ? nullptr : &p;
}

void EnsureHostLibrary()
{
    static bool loading = false;
    // Loading happens on first need. The flag makes a nested call return at once, and a failed
    // load leaves the library empty, so the next call tries again.
    if (!S().lib.empty() || loading) return;
    loading = true;
    std::string error;
    if (!LoadPath(std::string(TERVALON_RESOURCE_DIR) + "/library/host", false, &error))
        HostEmu::Log("host library not loaded: " + error);
    loading = false;
}

void ResetDefaults()
{
    // The defaults are built from loaded parts, so the host library has to be in place first.
    // Defaults already changed are lost, because the table is cleared and rebuilt.
    EnsureHostLibrary();
    auto& d = S().defaults;
    d.clear();
    d[API_ObjectID] = DefaultFor(API_ObjectID, APILib_ObjectID);
    d[API_LampID] = DefaultFor(API_LampID, APILib_LampID);
    d[API_WindowID] = DefaultFor(API_WindowID, APILib_WindowID);
    d[API_DoorID] = DefaultFor(API_DoorID, APILib_DoorID);
    // Skylights have no part type of their own here and start with the first window part.
    d[API_SkylightID] = DefaultFor(API_SkylightID, APILib_WindowID);
    d[API_ZoneID] = DefaultFor(API_ZoneID, APILib_RoomID);
    for (API_ElemTypeID t : {API_WallID, API_ColumnID, API_BeamID, API_SlabID, API_RoofID, API_MeshID, API_DimensionID,
                             API_TextID, API_HatchID, API_LineID, API_PolyLineID, API_ArcID, API_SplineID, API_HotspotID,
                             API_CutPlaneID, API_MorphID}) {
        ElementRecord r;
        r.elem.header.typeID = t;
        r.elem.header.layer = 1;
        if (t == API_MeshID) r.elem.mesh.mat = 1;
        if (t == API_SlabID) r.elem.slab.thickness = 0.3;
        if (t == API_HatchID) r.elem.hatch.contPen.penIndex = 1;
        if (t == API_LineID) r.elem.line.linePen = 1;
        if (t == API_PolyLineID) r.elem.polyLine.linePen = 1;
        if (t == API_ArcID) r.elem.arc.linePen = 1;
        if (t == API_SplineID) r.elem.spline.linePen = 1;
        d[t] = r;
    }
}

// Returns a new list with one value changed and leaves the given list untouched for its other
// holders. On an error the result is the given list itself, with the reason in err. Only the
// pointer that fits the parameter's type is used, text or real. The indices count from 1 and
// matter for arrays alone.
ParamListPtr SetParamValue(const ParamListPtr& params, Int32 index, const double* real, const char16_t* text,
                           Int32 ind1, Int32 ind2, GSErrCode* err)
{
    *err = NoError;
    if (!params || index < 0 || static_cast<size_t>(index) >= params->heads.size()) {
        *err = APIERR_BADINDEX;
        return params;
    }
    // Room for what a text value or a rebuilt column of texts appends, so the values are copied once.
    const ParamHead& old = params->heads[static_cast<size_t>(index)];
    // A text array is written out again in full, so the room is its old bytes plus the new text
    // with its terminator. For an array of 40 bytes and the text "AB" that is 40 + 2 * 3 = 46.
    const size_t appended = text != nullptr ? old.arrayLen + 2 * (std::char_traits<char16_t>::length(text) + 1) : 0;
    auto list = CopyForWrite(*params, appended);
    ParamHead& p = list->heads[static_cast<size_t>(index)];
    if (p.typeMod == API_ParArray) {
        if (ind1 < 1) {
            *err = APIERR_BADPARS;
            return params;
        }
        Int32 cols = std::max(p.dim2, 1);
        // A column below 1 means the first column, so a one-column list can be addressed by its
        // row alone. A row below 1 was refused above. The row is checked against the declared
        // count, so a list declared with 0 rows takes no write.
        Int32 r = ind1 - 1, c = std::max(ind2, 1) - 1;
        if (r >= p.dim1 || c >= cols) {
            *err = APIERR_BADINDEX;
            return params;
        }
        // Cells lie row by row, as ParseParameter stored them. With two columns, ind1 = 3 and ind2
        // = 2 give r = 2, c = 1 and cell 2 * 2 + 1 = 5.
        size_t cell = static_cast<size_t>(r) * static_cast<size_t>(cols) + static_cast<size_t>(c);
        if (IsTextType(p.typeID)) {
            if (!text) {
                *err = APIERR_BADPARS;
                return params;
            }
            // rebuild the texts with the one cell replaced
            std::vector<std::u16string> cells;
            // The cells are split at their terminating zeros. The six units A B 0 0 C 0 give "AB",
            // an empty text and "C": an empty cell is a zero alone and must be kept, or the
            // following cells would move up.
            const char16_t* u = reinterpret_cast<const char16_t*>(list->ArrayBytes(p));
            size_t n = p.arrayLen / 2, pos = 0;
            while (pos < n) {
                size_t e = pos;
                while (e < n && u[e] != 0) ++e;
                cells.emplace_back(u + pos, e - pos);
                pos = e + 1;
            }
            // The stored texts may be fewer than the declared cells. The gap is filled with empty
            // texts so that the new one lands in its own cell.
            if (cell >= cells.size()) cells.resize(cell + 1);
            cells[cell] = text;
            std::string units;
            for (const auto& s : cells) AppendText(units, s, true);
            if (!PutArrayBytes(*list, p, false, units.data(), units.size())) {
                *err = APIERR_MEMFULL;
                return params;
            }
        } else {
            // The check uses the bytes really stored, not only the dims, so a write can't run past
            // a short array. Cell 5 needs (5 + 1) * 8 = 48 bytes.
            if (!real || (cell + 1) * sizeof(double) > p.arrayLen) {
                *err = APIERR_BADPARS;
                return params;
            }
            if (const ValueBlockPtr* shared = list->ArrayBlock(p)) {
                // The block other versions of the list share is copied before its one cell changes.
                std::shared_ptr<ValueBlock> own = ValueBlock::Make((*shared)->Size());
                if (own == nullptr) {
                    *err = APIERR_MEMFULL;
                    return params;
                }
                std::memcpy(own->Fill(), (*shared)->Data(), (*shared)->Size());
                std::memcpy(own->Fill() + cell * sizeof(double), real, sizeof(double));
                PutArrayBlock(*list, p, false, std::move(own));
            } else {
                // Values in the blob can be changed in place, because CopyForWrite has already
                // given this list its own copy of it.
                std::memcpy(&list->blob[p.arrayOff + cell * sizeof(double)], real, sizeof(double));
            }
        }
    } else if (IsTextType(p.typeID)) {
        if (!text) {
            *err = APIERR_BADPARS;
            return params;
        }
        std::u16string s(text);
        if (s.size() >= static_cast<size_t>(API_UAddParStrLen)) s.resize(API_UAddParStrLen - 1);
        // The new text goes to the end of the blob and the head is pointed at it. Writing over the
        // old text could run into the next value, and moving values would break the offsets in
        // other heads. The old bytes stay behind unused.
        p.textOff = static_cast<UInt32>(list->blob.size());
        p.textLen = static_cast<UInt32>(s.size());
        AppendText(list->blob, s, false);
    } else {
        if (!real) {
            *err = APIERR_BADPARS;
            return params;
        }
        p.real = *real;
    }
    list->heads.Share();
    return list;
}

// Puts the name of the chosen category into categoryName and remembers it in prevCategoryName.
// With keepCarriedName the present categoryName stands and only prevCategoryName follows it. When
// nothing changes, the result is the same pointer that came in, which RunParScript uses to detect
// that there is nothing to write.
ParamListPtr RunScript(const LibPart& part, const ParamListPtr& params, bool keepCarriedName)
{
    if (part.script != "category" || !params) return params;
    // Names are interned for good: the script's three are found by their ids.
    static const Int32 category = InternParamName("iCategory");
    static const Int32 categoryName = InternParamName("categoryName");
    static const Int32 previousName = InternParamName("prevCategoryName");
    Int32 iCat = -1, iName = -1, iPrev = -1;
    for (size_t i = 0; i < params->heads.size(); ++i) {
        const Int32 id = params->heads[i].nameId;
        Int32* found = id == category ? &iCat : id == categoryName ? &iName : id == previousName ? &iPrev : nullptr;
        if (found != nullptr && *found < 0) *found = static_cast<Int32>(i);
    }
    // Without a categoryName parameter the script has nothing to work on, so the list goes back
    // unchanged.
    if (iName < 0) return params;
    // A single text value takes a new text; other parameters keep theirs.
    auto takesText = [&](Int32 i) {
        const ParamHead& p = params->heads[static_cast<size_t>(i)];
        return p.typeMod != API_ParArray && IsTextType(p.typeID);
    };
    // The single text of a parameter, read in place.
    auto textOf = [&](Int32 i) {
        const ParamHead& p = params->heads[static_cast<size_t>(i)];
        return std::u16string_view(reinterpret_cast<const char16_t*>(params->blob.data() + p.textOff), p.textLen);
    };
    std::u16string name(textOf(iName));
    // The texts the script writes (at most two), all into one copy of the list.
    std::pair<Int32, std::u16string> writes[2];
    int count = 0;
    if (!keepCarriedName) {
        // The name starts empty, so a missing or non-finite iCategory, or one without a known
        // name, clears categoryName.
        name.clear();
        if (iCat >= 0) {
            double v = ParamReal(*params, iCat);
            if (std::isfinite(v)) {
                // The parameter counts categories from 1 and the name table from 0. A value of 3.0
                // rounds to 3 and looks up id 2.
                auto id = static_cast<Int32>(std::lround(v)) - 1;
                auto it = S().categoryNames.find(id);
                if (it != S().categoryNames.end()) name = it->second;
            }
        }
        if (textOf(iName) != name && takesText(iName)) writes[count++] = {iName, name};
    }
    // An empty name is not copied, so prevCategoryName keeps the last real one. If "Office" is
    // dropped from the table, categoryName becomes empty on the next run and prevCategoryName
    // still says "Office".
    if (iPrev >= 0 && !name.empty() && textOf(iPrev) != name && takesText(iPrev)) writes[count++] = {iPrev, name};
    if (count == 0) return params;
    size_t appended = 0;
    for (int k = 0; k < count; ++k) {
        std::u16string& text = writes[k].second;
        // Shortened before the sizes are added up, so the room reserved matches what is appended,
        // at two bytes a unit.
        if (text.size() >= static_cast<size_t>(API_UAddParStrLen)) text.resize(API_UAddParStrLen - 1);
        appended += 2 * text.size();
    }
    // The new heads are made in a buffer kept from one run to the next: the lists of one part mostly
    // come out with heads that lists already share, which the new list then takes without a copy.
    static std::vector<ParamHead>& heads = *new std::vector<ParamHead>();
    // One buffer serves all runs, so two runs must not overlap. It is allocated and never freed,
    // which also keeps it out of the destruction of static objects at exit.
    heads.assign(params->heads.begin(), params->heads.end());
    // The list's values besides its large arrays, which the new list shares.
    std::shared_ptr<ParamList> list = NewParamList(params->blob.size() + appended);
    list->blob.append(params->blob);
    list->blocks = params->blocks;
    for (int k = 0; k < count; ++k) {
        ParamHead& p = heads[static_cast<size_t>(writes[k].first)];
        // The offset is read just before each append, so a second text starts right behind the
        // first. The list's old bytes were copied in first, which keeps the offsets of the
        // untouched heads valid.
        p.textOff = static_cast<UInt32>(list->blob.size());
        p.textLen = static_cast<UInt32>(writes[k].second.size());
        AppendText(list->blob, writes[k].second, false);
    }
    list->heads.Share(heads);
    return list;
}

}  // namespace World::Impl

namespace World::Impl {

// Where the part index is kept depends on the element type; doors, windows and skylights share the
// opening's field. Null means either a type without a library part or a part that is no longer
// loaded.
LibPart* PartOf(const ElementRecord& r)
{
    API_AttributeIndex ind = 0;
    switch (r.elem.header.typeID) {
        case API_ObjectID:
        case API_LampID: ind = r.elem.object.libInd; break;
        case API_WindowID:
        case API_DoorID:
        case API_SkylightID: ind = r.elem.window.openingBase.libInd; break;
        case API_ZoneID: ind = r.elem.zone.libInd; break;
        default: return nullptr;
    }
    return GetLibPart(ind);
}

}  // namespace World::Impl

std::string World::LibPartUnId(const ElementRecord& r)
{
    LibPart* p = PartOf(r);
    return p ? p->unid : std::string();
}

// ---- emulator control ------------------------------------------------------------------------------

namespace HostWorld {

bool LoadLibrary(const std::string& path, std::string* error)
{
    // The order matters: the host library is loaded only while the list is empty, so adding other
    // parts first would keep it out.
    EnsureHostLibrary();
    return LoadPath(path, false, error);
}

bool LoadBuiltInLibrary(std::string* error)
{
    EnsureHostLibrary();
    // Once a built-in part has been unloaded, the files are read again on a later call. AddParts
    // skips what is still loaded, so just the missing parts are added.
    bool complete = S().builtInLoaded;
    for (const LibPart& p : S().lib)
        if (p.builtIn && p.unloaded) complete = false;  // an unloaded part comes back as a new index
    if (complete) return true;
    if (!LoadPath(std::string(TERVALON_RESOURCE_DIR) + "/library/tervalon", true, error)) return false;
    S().builtInLoaded = true;
    return true;
}

Int32 FindLibPart(const std::string& id)
{
    EnsureHostLibrary();
    for (const LibPart& p : S().lib) {
        if (p.unloaded) continue;
        // Accepts the full id or the 38-character main GUID alone, which matches any revision. The
        // first loaded match in index order wins. The 0 returned for no match is not a valid
        // index, and GetLibPart answers it with null.
        if (p.unid == id || (id.size() == 38 && p.unid.compare(0, 38, id) == 0)) return p.index;
    }
    return 0;
}

bool UnloadLibPart(Int32 libInd)
{
    LibPart* p = GetLibPart(libInd);
    if (!p) return false;
    // The entry is only marked, so all other indices keep their meaning. A second unload of the
    // same index returns false, because GetLibPart no longer finds it.
    p->unloaded = true;
    return true;
}

std::string ElementLibPartUnId(const API_Guid& guid)
{
    const ElementRecord* r = World::Find(guid);
    return r ? World::LibPartUnId(*r) : std::string();
}

bool ReplaceLibPart(Int32 libInd, const std::string& jsonPath, std::string* error)
{
    LibPart* p = GetLibPart(libInd);
    if (!p) {
        if (error) *error = "no library part " + std::to_string(libInd);
        return false;
    }
    std::vector<LibPart> parts;
    std::string err;
    // The file is parsed completely before the old part is touched, so a failure leaves it in use.
    // The error text is empty when the file was readable but held a number of parts other than
    // one.
    if (!ParseFile(jsonPath, &parts, &err) || parts.size() != 1) {
        if (error) *error = err.empty() ? jsonPath + ": expected one part" : err;
        return false;
    }
    LibPart next = std::move(parts[0]);
    // The index and built-in mark stay with the slot, so elements that refer to the index now get
    // the new part. Everything else comes from the file, the unique id included, and a refusal set
    // by RefuseGetParams is gone.
    next.index = p->index;
    next.builtIn = p->builtIn;
    *p = std::move(next);
    return true;
}

void RefuseGetParams(Int32 libInd, bool refuse)
{
    // While this is set, ACAPI_LibPart_GetParams answers with APIERR_REFUSEDCMD. An unknown index
    // is ignored.
    if (LibPart* p = GetLibPart(libInd)) p->refuseParams = refuse;
}

void ClearCategoryNames() { S().categoryNames.clear(); }
// Ids count from 0, one below the value of iCategory: the name set for id 2 is shown for iCategory
// 3. Parameters pick up a new name when the script next runs.
void SetCategoryName(Int32 id, const std::u16string& name) { S().categoryNames[id] = name; }

}  // namespace HostWorld

// ---- interface calls ----------------------------------------------------------------------------

GSErrCode ACAPI_LibPart_Search(API_LibPart* libPart, bool, bool onlyPlaceable)
{
    AddOnCallScope scope;
    TraceCall("ACAPI_LibPart_Search");
    if (libPart == nullptr) return APIERR_BADPARS;
    EnsureHostLibrary();
    // Both search keys are copied out first, because a hit overwrites the caller's structure. The
    // lengths are bounded by the field sizes, so a field without a terminator is read no further
    // than its end.
    std::string unid(libPart->ownUnID, strnlen(libPart->ownUnID, sizeof libPart->ownUnID));
    std::u16string name;
    for (size_t i = 0; i < static_cast<size_t>(API_UAddParStrLen) && libPart->docu_UName[i]; ++i)
        name += libPart->docu_UName[i];
    for (const LibPart& p : S().lib) {
        if (p.unloaded || (onlyPlaceable && !p.placeable)) continue;
        // A unique id takes precedence, and the name is compared only when no id is given. If both
        // are empty, nothing matches and the call ends with APIERR_BADNAME.
        bool hit = !unid.empty() ? p.unid == unid : (!name.empty() && p.docName == name);
        if (hit) {
            FillLibPart(p, libPart);
            return NoError;
        }
    }
    libPart->index = 0;
    return APIERR_BADNAME;
}

GSErrCode ACAPI_LibPart_Get(API_LibPart* libPart)
{
    AddOnCallScope scope;
    TraceCall("ACAPI_LibPart_Get");
    if (libPart == nullptr) return APIERR_BADPARS;
    LibPart* p = GetLibPart(libPart->index);
    if (!p) return APIERR_BADINDEX;
    FillLibPart(*p, libPart);
    return NoError;
}

GSErrCode ACAPI_LibPart_GetNum(Int32* count)
{
    if (count == nullptr) return APIERR_BADPARS;
    // The count includes unloaded parts, so it is also the highest index. A caller running from 1
    // to the count must expect APIERR_BADINDEX for some of them.
    EnsureHostLibrary();
    *count = static_cast<Int32>(S().lib.size());
    return NoError;
}

GSErrCode ACAPI_LibPart_GetParams(Int32 libInd, double* a, double* b, Int32* addParNum, API_AddParType*** addPars)
{
    AddOnCallScope scope;
    TraceCall("ACAPI_LibPart_GetParams");
    // The outputs are reset before anything can fail, so after an error the caller finds a null
    // handle and a count of 0.
    if (addPars) *addPars = nullptr;
    if (addParNum) *addParNum = 0;
    if (GSErrCode err = TakeInjectedFailure("ACAPI_LibPart_GetParams")) return err;
    LibPart* p = GetLibPart(libInd);
    if (!p) return APIERR_BADINDEX;
    if (p->refuseParams) return APIERR_REFUSEDCMD;
    if (a) *a = p->a;
    if (b) *b = p->b;
    if (addParNum) *addParNum = p->params ? static_cast<Int32>(p->params->heads.size()) : 0;
    if (addPars) {
        *addPars = ParamsToHandle(p->params.get());
        // A null handle is an error only if there were parameters to copy; a part without any
        // succeeds with null.
        if (*addPars == nullptr && p->params && !p->params->heads.empty()) return APIERR_MEMFULL;
    }
    return NoError;
}

GSErrCode ACAPI_LibPart_Register(API_LibPart* libPart)
{
    AddOnCallScope scope;
    TraceCall("ACAPI_LibPart_Register");
    if (libPart == nullptr) return APIERR_BADPARS;
    EnsureHostLibrary();
    if (libPart->typeID != APILib_PictureID) return APIERR_NOTSUPPORTED;
    std::string path(libPart->filePath, strnlen(libPart->filePath, sizeof libPart->filePath));
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return APIERR_BADPARS;
    // Registering the same path again returns the existing entry. The ids below are newly
    // generated, so without this check one picture would collect several entries under different
    // ids.
    for (const LibPart& p : S().lib)
        if (!p.unloaded && p.filePath == path && p.type == APILib_PictureID) {
            FillLibPart(p, libPart);
            return NoError;
        }
    LibPart part;
    part.type = APILib_PictureID;
    part.unid = GuidText(APINewGuid()) + "-" + GuidText(APINewGuid());
    part.docName = Utf16(std::filesystem::path(path).filename().string());
    part.filePath = path;
    // A search limited to placeable parts passes over pictures because of this.
    part.placeable = false;
    part.index = static_cast<Int32>(S().lib.size()) + 1;
    S().lib.push_back(part);
    FillLibPart(S().lib.back(), libPart);
    return NoError;
}

GSErrCode ACAPI_Register_BuiltInLibrary()
{
    TraceCall("ACAPI_Register_BuiltInLibrary");
    HostServices::RecordRegistration("Register_BuiltInLibrary");
    std::string error;
    if (!HostWorld::LoadBuiltInLibrary(&error)) {
        HostEmu::Log("built-in library: " + error);
        return APIERR_GENERAL;
    }
    return NoError;
}

// ---- parameter goodies ----------------------------------------------------------------------------

namespace {

GSErrCode GetElemLibPartUnId(void* par1, void* par2, void*, void*)
{
    auto* head = static_cast<const API_Elem_Head*>(par1);
    auto* out = static_cast<char*>(par2);
    if (!head || !out) return APIERR_BADPARS;
    // The caller's buffer must hold 256 bytes. It is cleared before the element is checked, so it
    // reads as an empty text after an error or for an element without a part. At most 255 bytes
    // are copied, which leaves the terminator.
    std::memset(out, 0, 256);
    const ElementRecord* r = nullptr;
    if (GSErrCode err = CheckReadable(head->guid, 0, &r)) return err;
    if (const LibPart* part = PartOf(*r)) std::memcpy(out, part->unid.data(), std::min<size_t>(part->unid.size(), 255));
    return NoError;
}

// Starts an editing session on the parameters of an element or, with a null GUID, of a tool
// default. The session is put together in a local and stored at the end, so a failed call leaves
// the earlier one as it was. Changes affect the session's list and not the element or the default.
GSErrCode OpenParameters(void* par1, void*, void*, void*)
{
    auto* owner = static_cast<const API_ParamOwnerType*>(par1);
    if (!owner) return APIERR_BADPARS;
    Editing ed;
    ed.open = true;
    ed.guid = owner->guid;
    if (!IsNullGuid(owner->guid)) {
        const ElementRecord* r = nullptr;
        if (GSErrCode err = CheckReadable(owner->guid, 0, &r)) return err;
        std::string unid = LibPartUnId(*r);
        if (unid.empty() || !r->params) return APIERR_BADPARS;
        ed.libInd = HostWorld::FindLibPart(unid);
        ed.typeID = r->elem.header.typeID;
        ed.params = r->params;
    } else {
        // Defaults can be opened for objects and lamps alone, because the code below reads the
        // part index from the object fields.
        if (owner->typeID != API_ObjectID && owner->typeID != API_LampID) return APIERR_BADPARS;
        auto it = S().defaults.find(owner->typeID);
        if (it == S().defaults.end()) {
            ResetDefaults();
            it = S().defaults.find(owner->typeID);
        }
        const ElementRecord& d = it->second;
        Int32 libInd = owner->libInd > 0 ? owner->libInd : d.elem.object.libInd;
        LibPart* part = GetLibPart(libInd);
        if (!part) return APIERR_BADINDEX;
        ed.libInd = libInd;
        ed.typeID = owner->typeID;
        // The default's own values belong to the default's part. If the caller names another part,
        // its list would not fit, so that part's initial parameters are used.
        ed.params = (libInd == d.elem.object.libInd && d.params) ? d.params : part->params;
    }
    S().editing = ed;
    return NoError;
}

GSErrCode GetActParameters(void* par1, void*, void*, void*)
{
    auto* out = static_cast<API_GetParamsType*>(par1);
    if (!out) return APIERR_BADPARS;
    if (!S().editing.open) return APIERR_REFUSEDCMD;
    const ParamListPtr& params = S().editing.params;
    out->params = ParamsToHandle(params.get());
    if (out->params == nullptr && params && !params->heads.empty()) return APIERR_MEMFULL;
    // As in ParsePart, a size is 1.0 when the list has no A or B. The values come from the
    // session, so earlier changes show.
    out->a = 1.0;
    out->b = 1.0;
    if (params) {
        Int32 ia = FindParam(*params, "A"), ib = FindParam(*params, "B");
        if (ia >= 0) out->a = ParamReal(*params, ia);
        if (ib >= 0) out->b = ParamReal(*params, ib);
    }
    return NoError;
}

GSErrCode CloseParameters(void*, void*, void*, void*)
{
    // Drops the session with its changes. Closing when nothing is open also succeeds.
    S().editing = Editing{};
    return NoError;
}

GSErrCode ChangeAParameter(void* par1, void*, void*, void*)
{
    auto* chg = static_cast<const API_ChangeParamType*>(par1);
    if (!chg) return APIERR_BADPARS;
    Editing& ed = S().editing;
    if (!ed.open || !ed.params) return APIERR_REFUSEDCMD;
    std::string name(chg->name, strnlen(chg->name, API_NameLen));
    // A name takes precedence over the index, which is used only when the name is empty and counts
    // from 0, unlike the cell indices ind1 and ind2.
    Int32 idx = name.empty() ? chg->index : FindParam(*ed.params, name.c_str());
    if (idx < 0 || static_cast<size_t>(idx) >= ed.params->heads.size()) return APIERR_BADNAME;
    const ParamHead& p = ed.params->heads[static_cast<size_t>(idx)];
    GSErrCode err = NoError;
    ParamListPtr next = IsTextType(p.typeID) ? SetParamValue(ed.params, idx, nullptr, chg->uStrValue, chg->ind1, chg->ind2, &err)
                                             : SetParamValue(ed.params, idx, &chg->realValue, nullptr, chg->ind1, chg->ind2, &err);
    if (err) return err;
    // The script runs after each change, so the session stays consistent: setting iCategory to 3
    // also puts the name of id 2 into categoryName at once. The session takes the new list only
    // after this, and a failed change leaves it as it was.
    if (LibPart* part = GetLibPart(ed.libInd)) next = RunScript(*part, next, false);
    ed.params = next;
    return NoError;
}

GSErrCode RunParScript(void* par1, void*, void*, void*)
{
    auto* head = static_cast<const API_Elem_Head*>(par1);
    if (!head) return APIERR_BADPARS;
    if (GSErrCode err = RequireStep("ACAPI_Goodies RPAS")) return err;
    const ElementRecord* r = nullptr;
    if (GSErrCode err = CheckReadable(head->guid, 0, &r)) return err;
    // The library holds one loaded part per unique id: the element's own part is the one its id finds.
    LibPart* part = PartOf(*r);
    if (!part) return APIERR_BADPARS;
    ParamListPtr next = RunScript(*part, r->params, r->carriedCategoryName);
    // Comparing the pointers is enough, because RunScript returns its input when nothing changes.
    // A carried name still needs the write below to clear its flag. This run keeps that name, and
    // the next one takes it from the category table.
    if (next == r->params && !r->carriedCategoryName) return NoError;
    FireBefore(ChangeKind::Change, head->guid);
    // The record is looked up again for writing after FireBefore and Touch, and r is not used from
    // here on. The new values are in place before FireAfter reports the change.
    Int32 slot = SlotOf(head->guid);
    Touch(static_cast<UInt32>(slot));
    ElementRecord& rec = *S().slots[slot];
    rec.params = next;
    rec.carriedCategoryName = false;
    FireAfter(ChangeKind::Change, head->guid);
    return NoError;
}

}  // namespace

namespace World::Impl {

// Makes the handlers above reachable through the goodies dispatcher. The parameter calls form a
// sequence: open, then read or change as often as needed, then close. Reading or changing without
// an open session is refused.
void RegisterLibraryGoodies()
{
    RegisterFourCC(Dispatcher::Goodies, APIAny_GetElemLibPartUnIdID, GetElemLibPartUnId);
    RegisterFourCC(Dispatcher::Goodies, APIAny_OpenParametersID, OpenParameters);
    RegisterFourCC(Dispatcher::Goodies, APIAny_GetActParametersID, GetActParameters);
    RegisterFourCC(Dispatcher::Goodies, APIAny_CloseParametersID, CloseParameters);
    RegisterFourCC(Dispatcher::Goodies, APIAny_ChangeAParameterID, ChangeAParameter);
    RegisterFourCC(Dispatcher::Goodies, APIAny_RunGDLParScriptID, RunParScript);
}

}  // namespace World::Impl
