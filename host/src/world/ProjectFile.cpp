// The element world's sections of the project file. Every list is written in a fixed order (creation
// order, index order) and every record field by name, so equal state gives equal bytes. Loading checks
// every value; a bad section fails the open (the host then answers with an empty project).
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <stdexcept>
#include <tuple>

#include <nlohmann/json.hpp>

#include "HostApiInterface.hpp"
#include "RecordFields.hpp"
#include "WorldImpl.hpp"

using namespace World;
using namespace World::Impl;
using nlohmann::json;

namespace {

// Raised for a value that the reading code refuses. Prepared catches it through std::exception
// together with the JSON library's own errors, so its text becomes the reason the open reports.
struct BadData : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Being noreturn, it lets each check stand as a one-line guard: the code after a failed check is
// not reached, so later lines may rely on what was checked above them.
[[noreturn]] void Bad(const std::string& what) { throw BadData(what); }

// Lower case only, matching what HexDigit accepts. Changing the case here without changing it
// there would make newly saved blocks unreadable.
const char* kHex = "0123456789abcdef";

// Writes two digits per byte, high half first, so the byte 63 becomes "3f". Zero bytes give an
// empty string, which is still a value in the file and differs from a block left out.
std::string Hex(const char* data, size_t n)
{
    std::string s;
    s.resize(n * 2);
    for (size_t i = 0; i < n; ++i) {
        // The unsigned cast matters where char is signed: the byte 0xF0 would otherwise be
        // negative, and its shifted value would index in front of kHex.
        auto b = static_cast<unsigned char>(data[i]);
        s[2 * i] = kHex[b >> 4];
        s[2 * i + 1] = kHex[b & 15];
    }
    return s;
}

// Gives 0 to 15, or -1 for any other character, upper-case A to F included. Callers must test for
// -1 before they shift or combine the result.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reverses Hex: "3f" gives hi 3 and lo 15, and (3 << 4) | 15 is 63. An empty string is accepted
// and gives an empty block; an odd length is refused because the last byte would lack half its
// digits.
std::vector<char> Unhex(const json& j)
{
    if (!j.is_string()) Bad("expected a hex string");
    const std::string& s = j.get_ref<const std::string&>();
    if (s.size() % 2) Bad("odd hex length");
    // Every block becomes one handle, whose size is a GSSize.
    if (s.size() / 2 > static_cast<size_t>(std::numeric_limits<GSSize>::max())) Bad("a block larger than a handle holds");
    std::vector<char> out(s.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) {
        int hi = HexDigit(s[2 * i]), lo = HexDigit(s[2 * i + 1]);
        // Both halves are tested before they are combined, since a -1 shifted into the byte would
        // store a wrong value without any error.
        if (hi < 0 || lo < 0) Bad("bad hex digit");
        out[i] = static_cast<char>((hi << 4) | lo);
    }
    return out;
}

// A null result is accepted only when the text is the null guid written out in full, so other text
// that parses to null is refused. Callers for which null itself is wrong, such as ReadRecord with
// its element guid, test for it afterwards.
API_Guid ReadGuid(const json& j)
{
    if (!j.is_string()) Bad("expected a guid");
    API_Guid g = GuidFromText(j.get<std::string>());
    if (IsNullGuid(g) && j.get<std::string>() != "{00000000-0000-0000-0000-000000000000}") Bad("bad guid");
    return g;
}

// The bounds are inclusive and must fit T. They are compared in the wide type before the cast, so
// 40000 for an Int16 is refused instead of wrapping to a negative number. A JSON number with a
// fraction part, even 3.0, does not count as an integer here.
template <class T>
T ReadInt(const json& j, long long lo, long long hi)
{
    if (!j.is_number_integer()) Bad("expected an integer");
    long long v = j.get<long long>();
    if (v < lo || v > hi) Bad("integer out of range");
    return static_cast<T>(v);
}

// Takes whole numbers as well as fractions, so 5 and 5.0 read alike. Infinity and not-a-number are
// refused here, which spares the callers a check of their own.
double ReadReal(const json& j)
{
    if (!j.is_number()) Bad("expected a number");
    double v = j.get<double>();
    if (!std::isfinite(v)) Bad("number not finite");
    return v;
}

// ---- record fields --------------------------------------------------------------------------------

void WriteField(json& out, const API_Element& e, const FieldDesc& f)
{
    // The field is reached by its byte offset, so the descriptor's offset, kind and count must
    // describe the record's real layout; nothing here can detect a mismatch.
    const char* base = reinterpret_cast<const char*>(&e) + f.offset;
    if (f.kind == FieldKind::Chars) {
        // The search for the end stops at the array's size, so a text that fills the whole array
        // without a terminating zero is not read past its end.
        size_t n = strnlen(base, static_cast<size_t>(f.count));
        if (n) out[f.name] = std::string(base, n);
        return;
    }
    size_t size = FieldSize(f.kind);
    // A field whose bytes are all zero is left out, and the reader then leaves that field as the
    // new record has it. The test is on bytes, not values: a double of -0.0 has its sign bit set
    // and is therefore written. An array is judged as a whole, so 0, 0, 5 is written with its two
    // leading zeros.
    bool zero = true;
    for (size_t i = 0; i < size * static_cast<size_t>(f.count); ++i)
        if (base[i]) zero = false;
    if (zero) return;
    // Converts one entry. The bytes are copied into a variable of the exact type rather than read
    // through a cast pointer, which would break the language's aliasing rules. ReadField's
    // counterpart must handle the same kinds with the same widths.
    auto one = [&](const char* p) -> json {
        switch (f.kind) {
            case FieldKind::I16: { Int16 v; std::memcpy(&v, p, 2); return v; }
            case FieldKind::I32: { Int32 v; std::memcpy(&v, p, 4); return v; }
            case FieldKind::U32: { UInt32 v; std::memcpy(&v, p, 4); return v; }
            case FieldKind::F64: { double v; std::memcpy(&v, p, 8); return v; }
            case FieldKind::B: return *p != 0;
            case FieldKind::U8: return static_cast<unsigned>(static_cast<unsigned char>(*p));
            case FieldKind::G: { API_Guid g; std::memcpy(static_cast<void*>(&g), p, 16); return GuidText(g); }
            default: return nullptr;
        }
    };
    // A single entry is written as a bare value and several as a list. ReadField makes the same
    // choice from the same count, so changing a field's count between 1 and more changes its form
    // in the file.
    if (f.count == 1) {
        out[f.name] = one(base);
    } else {
        json arr = json::array();
        for (int i = 0; i < f.count; ++i) arr.push_back(one(base + static_cast<size_t>(i) * size));
        out[f.name] = arr;
    }
}

// Stores one JSON value at the field's offset, the reverse of WriteField. It is called only for
// names present in the file, so the record passed in must already hold the values meant for absent
// fields.
void ReadField(const json& in, API_Element& e, const FieldDesc& f)
{
    char* base = reinterpret_cast<char*>(&e) + f.offset;
    if (f.kind == FieldKind::Chars) {
        if (!in.is_string()) Bad(std::string(f.name) + ": expected text");
        const std::string& s = in.get_ref<const std::string&>();
        // The text must be strictly shorter than the array: with a count of 256, at most 255 bytes
        // are taken, which leaves room for the terminating zero.
        if (s.size() >= static_cast<size_t>(f.count)) Bad(std::string(f.name) + ": text too long");
        // Only the text's own bytes are copied. The terminating zero has to be in the array
        // already, so this must run on a newly made record and not over an older, longer text.
        std::memcpy(base, s.data(), s.size());
        return;
    }
    // Each case passes the limits of the stored type to ReadInt, so the later copy of 2, 4 or 8
    // bytes cannot cut a value short.
    auto one = [&](const json& j, char* p) {
        switch (f.kind) {
            case FieldKind::I16: { auto v = ReadInt<Int16>(j, INT16_MIN, INT16_MAX); std::memcpy(p, &v, 2); break; }
            case FieldKind::I32: { auto v = ReadInt<Int32>(j, INT32_MIN, INT32_MAX); std::memcpy(p, &v, 4); break; }
            case FieldKind::U32: { auto v = ReadInt<UInt32>(j, 0, UINT32_MAX); std::memcpy(p, &v, 4); break; }
            case FieldKind::F64: { double v = ReadReal(j); std::memcpy(p, &v, 8); break; }
            case FieldKind::B:
                if (!j.is_boolean()) Bad(std::string(f.name) + ": expected true/false");
                *p = j.get<bool>() ? 1 : 0;
                break;
            case FieldKind::U8: { auto v = ReadInt<UInt8>(j, 0, 255); *p = static_cast<char>(v); break; }
            case FieldKind::G: { API_Guid g = ReadGuid(j); std::memcpy(p, static_cast<const void*>(&g), 16); break; }
            default: break;
        }
    };
    if (f.count == 1) {
        one(in, base);
    } else {
        // The list must have exactly as many entries as the field. A shorter one would leave the
        // tail unset, and a longer one would run into the next field.
        if (!in.is_array() || in.size() != static_cast<size_t>(f.count)) Bad(std::string(f.name) + ": bad list");
        for (int i = 0; i < f.count; ++i) one(in[static_cast<size_t>(i)], base + static_cast<size_t>(i) * FieldSize(f.kind));
    }
}

// The type in the header selects the second table, so it must be right before the call. A JSON
// object of this library keeps its keys sorted, so the fields appear in the file by name and not
// in table order.
json WriteElementFields(const API_Element& e)
{
    json out = json::object();
    for (const FieldDesc& f : HeaderFields()) WriteField(out, e, f);
    for (const FieldDesc& f : TypeFields(e.header.typeID)) WriteField(out, e, f);
    return out;
}

// The caller must have set the header's type first, because it selects which names are known. The
// work is driven by the file's keys rather than by the tables, which is how an unknown name comes
// to light.
void ReadElementFields(const json& in, API_Element& e)
{
    if (!in.is_object()) Bad("fields must be an object");
    for (auto it = in.begin(); it != in.end(); ++it) {
        // The type's table is searched after the header's without stopping at the first match, so
        // for a name found in both the type's field is used.
        const FieldDesc* hit = nullptr;
        for (const FieldDesc& f : HeaderFields())
            if (it.key() == f.name) hit = &f;
        for (const FieldDesc& f : TypeFields(e.header.typeID))
            if (it.key() == f.name) hit = &f;
        // An unknown name fails the open. Skipping it would drop that value without notice, and
        // the next save would lose it for good.
        if (!hit) Bad("unknown field " + it.key());
        ReadField(it.value(), e, *hit);
    }
}

// ---- memo, parameters, user data ------------------------------------------------------------------

struct MemoBlob {
    // The key in the file. Renaming one makes ReadMemo refuse files written under the former name.
    const char* name;
    // A pointer to the member, which lets WriteMemo and ReadMemo work from one table and so agree
    // on which key belongs to which part.
    Blob MemoParts::*blob;
};
// A memo part is saved and loaded only if it has a line here.
const MemoBlob kMemoBlobs[] = {
    {"coords", &MemoParts::coords},
    {"pends", &MemoParts::pends},
    {"parcs", &MemoParts::parcs},
    {"vertexIDs", &MemoParts::vertexIDs},
    {"edgeIDs", &MemoParts::edgeIDs},
    {"bezierDirs", &MemoParts::bezierDirs},
    {"meshPolyZ", &MemoParts::meshPolyZ},
    {"meshLevelCoords", &MemoParts::meshLevelCoords},
    {"meshLevelEnds", &MemoParts::meshLevelEnds},
    {"gables", &MemoParts::gables},
    {"sectionSegments", &MemoParts::sectionSegments},
    {"sectionMainCoords", &MemoParts::sectionMainCoords},
    {"sectionDistCoords", &MemoParts::sectionDistCoords},
};

// The result may be an empty object when the memo exists but no part is present. ReadMemo turns
// that back into a memo without parts, which is not the same as an element without a memo.
json WriteMemo(const MemoParts& m)
{
    json out = json::object();
    for (const MemoBlob& b : kMemoBlobs) {
        const Blob& blob = m.*b.blob;
        // Presence decides, not size: a part that is present with no bytes is written as an empty
        // string and comes back present and empty.
        if (blob.present) out[b.name] = Hex(blob.bytes.data(), blob.bytes.size());
    }
    return out;
}

// Starts with the parts a new MemoParts holds, fills the ones the file names and only then judges
// them together. The result is handed out as const, so the records that hold it do not change it.
std::shared_ptr<const MemoParts> ReadMemo(const json& in)
{
    if (!in.is_object()) Bad("memo must be an object");
    auto m = std::make_shared<MemoParts>();
    for (auto it = in.begin(); it != in.end(); ++it) {
        const MemoBlob* hit = nullptr;
        for (const MemoBlob& b : kMemoBlobs)
            if (it.key() == b.name) hit = &b;
        if (!hit) Bad("unknown memo part " + it.key());
        // The arrow binds tighter than the member-pointer operator, so this picks the member of *m
        // that the table line points to.
        Blob& blob = (*m).*hit->blob;
        blob.present = true;
        blob.bytes = Unhex(it.value());
    }
    // An empty string means that no problem was found. The check must follow the loop, because it
    // takes the memo as a whole and the keys arrive one at a time.
    if (std::string why = MemoPartsProblem(*m); !why.empty()) Bad(why);
    return m;
}

// Decides how a plain value is stored, as UTF-16 text in the list's blob or as a number in the
// head. WriteParams and ReadParams must both ask this function, or a value would be read in the
// wrong form.
bool IsText(API_AddParID t) { return t == APIParT_CString || t == APIParT_Title; }

// Puts an array value (or its descriptions) into the list, where it is found by 32-bit offset and length.
void AppendBlock(ParamList& list, ParamHead& p, bool desc, const std::vector<char>& bytes)
{
    // The room left is compared instead of adding the sizes, which keeps the sum out of the test.
    // With 4294967290 bytes in the blob and 10 more to add, the limit is 4294967285 and the block
    // is refused.
    if (list.blob.size() > std::numeric_limits<UInt32>::max() - bytes.size()) Bad("parameter values too large");
    // Failure is reported as lack of memory. Prepared catches std::bad_alloc like the other
    // exceptions, so it too ends in a refused file and not in a crash.
    if (!PutArrayBytes(list, p, desc, bytes.data(), bytes.size())) throw std::bad_alloc();
}

// Parameter lists are written as a layout (names, types, descriptions: shared by every element of a
// library part, so stored once per section) and the element's values.
struct ParamLayouts {
    // The layouts as they go into the file. A layout's position in this list is the id that the
    // elements' parameters name.
    json table = json::array();
    // Finds the position in table for a LayoutKey, so a layout that occurs again is not written
    // twice.
    std::unordered_map<std::string, Int32> ids;   // writing
    // The layouts in the order of the file's list, so the same id that was written serves as the
    // index here.
    std::vector<std::vector<ParamHead>> read;     // reading
};

// Two lists get the same key exactly when all nine layout fields of all their parameters agree;
// values play no part. Each parameter adds nine Int32, 36 bytes, so the key of one list cannot
// blur into that of a longer one. A field added to the layout must be added here, in LayoutId and
// in ReadLayouts, or lists that differ in it would share one layout.
std::string LayoutKey(const ParamList& list)
{
    std::string key;
    for (const ParamHead& p : list.heads) {
        // Everything is widened to Int32 in an array rather than taken straight from the struct,
        // because padding bytes in a struct have no defined value and could make equal layouts
        // look different.
        Int32 v[] = {p.nameId, p.typeID, p.index, p.typeMod, p.flags, p.reserved16, p.reserved32, p.descId, p.valueDescId};
        key.append(reinterpret_cast<const char*>(v), sizeof v);
    }
    return key;
}

// Ids follow the order in which layouts are first met. If three elements use layouts A, B and A,
// they get 0, 1 and 0, and the table ends up with two entries.
Int32 LayoutId(const ParamList& list, ParamLayouts& layouts)
{
    std::string key = LayoutKey(list);
    auto it = layouts.ids.find(key);
    if (it != layouts.ids.end()) return it->second;
    json layout = json::array();
    for (const ParamHead& p : list.heads) {
        json j = json::object();
        // The file holds the text behind the interned id and not the id, since ReadLayouts interns
        // the text again and may be given another number for it.
        j["name"] = InternedName(p.nameId);
        j["type"] = p.typeID;
        j["index"] = p.index;
        // Fields that are zero are left out from here on, and ReadLayouts puts 0 or an empty text
        // in place of a missing key.
        if (p.typeMod) j["mod"] = p.typeMod;
        if (p.flags) j["flags"] = p.flags;
        if (p.reserved16) j["r16"] = p.reserved16;
        if (p.reserved32) j["r32"] = p.reserved32;
        if (p.descId) j["desc"] = Utf8(InternedText(p.descId));
        if (p.valueDescId) j["valueDesc"] = Utf8(InternedText(p.valueDescId));
        layout.push_back(std::move(j));
    }
    // Taken before the push, when the size of the table is the position the new layout is about to
    // get.
    Int32 id = static_cast<Int32>(layouts.table.size());
    layouts.table.push_back(std::move(layout));
    layouts.ids.emplace(std::move(key), id);
    return id;
}

// Gives the pair of layout id and values, with one value per head in the order of the heads. The
// value carries no name or type, so it can be read only alongside its layout.
json WriteParams(const ParamList& list, ParamLayouts& layouts)
{
    json values = json::array();
    for (const ParamHead& p : list.heads) {
        // The array test comes before the text test because an array of texts has a text type as
        // well. ReadParams tests in the same order; swapping the two in one place would break such
        // lists.
        if (p.typeMod == API_ParArray) {
            json a = json::array({p.dim1, p.dim2});
            // A missing block is null and an empty one is an empty string, so the reader can
            // restore hasArray as it was.
            a.push_back(p.hasArray ? json(Hex(list.ArrayBytes(p), p.arrayLen)) : json(nullptr));
            a.push_back(p.hasDesc ? json(Hex(list.DescBytes(p), p.descLen)) : json(nullptr));
            values.push_back(std::move(a));
        } else if (IsText(p.typeID)) {
            // textOff counts bytes while textLen counts UTF-16 units. The file has the text as
            // UTF-8, so its length there may differ from both.
            values.push_back(Utf8(std::u16string(reinterpret_cast<const char16_t*>(list.blob.data() + p.textOff), p.textLen)));
        } else {
            values.push_back(p.real);
        }
    }
    // LayoutId may add to the table, so the table can be written out only after the last list that
    // uses it has passed through here.
    return json::array({LayoutId(list, layouts), std::move(values)});
}

// Must run before ReadParams for any element of the section. Each layout is appended in file
// order, which makes its index equal to the id used in the file.
void ReadLayouts(const json& table, ParamLayouts& layouts)
{
    if (!table.is_array()) Bad("parameter layouts must be a list");
    for (const json& layout : table) {
        if (!layout.is_array()) Bad("parameter layout must be a list");
        std::vector<ParamHead> heads;
        for (const json& j : layout) {
            if (!j.is_object()) Bad("parameter must be an object");
            ParamHead p;
            std::string name = j.at("name").get<std::string>();
            if (name.size() >= static_cast<size_t>(API_NameLen)) Bad("parameter name too long");
            // JSON can carry a zero character as an escape. It is refused because code that treats
            // the name as a C string would see it end there.
            if (name.find('\0') != std::string::npos) Bad("parameter name with a zero character");
            p.nameId = InternParamName(name);
            p.typeID = ReadInt<Int32>(j.at("type"), 0, 1000);
            p.index = ReadInt<Int16>(j.at("index"), INT16_MIN, INT16_MAX);
            // The key is looked for first because indexing a const JSON object with a key it lacks
            // is undefined behaviour in this library, whereas at() throws.
            p.typeMod = j.contains("mod") ? ReadInt<Int16>(j["mod"], INT16_MIN, INT16_MAX) : 0;
            p.flags = j.contains("flags") ? ReadInt<Int16>(j["flags"], INT16_MIN, INT16_MAX) : 0;
            p.reserved16 = j.contains("r16") ? ReadInt<Int16>(j["r16"], INT16_MIN, INT16_MAX) : 0;
            p.reserved32 = j.contains("r32") ? ReadInt<Int32>(j["r32"], INT32_MIN, INT32_MAX) : 0;
            // Reads an optional text, with a missing key giving an empty one. The length is tested
            // after the conversion because the limit counts UTF-16 units: two-byte UTF-8 letters
            // would otherwise count double.
            auto text16 = [&](const char* key) {
                std::string utf8 = j.contains(key) ? j[key].get<std::string>() : std::string();
                if (utf8.find('\0') != std::string::npos) Bad(std::string(key) + " with a zero character");
                std::u16string s = Utf16(utf8);
                if (s.size() >= static_cast<size_t>(API_UAddParStrLen)) Bad(std::string(key) + " too long");
                return s;
            };
            p.descId = InternParamText(text16("desc"));
            p.valueDescId = InternParamText(text16("valueDesc"));
            heads.push_back(p);
        }
        layouts.read.push_back(std::move(heads));
    }
}

// Rebuilds an element's list by copying the layout's heads and then filling in the values. Each
// element gets its own copy, so the layout stays unchanged for the next element that names it.
ParamListPtr ReadParams(const json& in, const ParamLayouts& layouts)
{
    if (!in.is_array() || in.size() != 2) Bad("parameters must be [layout, values]");
    // With no layouts at all the upper bound is -1, below the lower bound of 0, so every id is
    // refused and the index below stays within the list.
    Int32 id = ReadInt<Int32>(in[0], 0, static_cast<long long>(layouts.read.size()) - 1);
    const json& values = in[1];
    const std::vector<ParamHead>& heads = layouts.read[static_cast<size_t>(id)];
    // Values are matched to heads by position alone, so a differing count means that they cannot
    // be assigned.
    if (!values.is_array() || values.size() != heads.size()) Bad("parameter values do not fit the layout");
    auto list = std::make_shared<ParamList>();
    list->heads = heads;
    for (size_t i = 0; i < heads.size(); ++i) {
        ParamHead& p = list->heads[i];
        const json& v = values[i];
        if (p.typeMod == API_ParArray) {
            if (!v.is_array() || v.size() != 4) Bad("bad array value");
            p.dim1 = ReadInt<Int32>(v[0], INT32_MIN, INT32_MAX);
            p.dim2 = ReadInt<Int32>(v[1], INT32_MIN, INT32_MAX);
            if (!v[2].is_null()) {
                std::vector<char> bytes = Unhex(v[2]);
                // Earlier files kept a list declared with no rows as no bytes at all; such a list
                // holds one row of empty cells, as every array does.
                if (bytes.empty() && p.dim1 < 1 && p.dim2 > 100000) Bad("bad array dimensions");
                // Builds that one row with two zero bytes per text cell, a lone terminator, or
                // eight per number. With dim1 0 and dim2 3, a numeric list gets 24 bytes and a
                // text list 6; with dim2 0 or less, one cell is still made. The limit on dim2 in
                // the line above keeps a bad file from asking for a huge block.
                if (bytes.empty() && p.dim1 < 1) bytes.assign(static_cast<size_t>(std::max(p.dim2, 1)) * (IsText(p.typeID) ? 2 : 8), '\0');
                p.hasArray = true;
                AppendBlock(*list, p, false, bytes);
            }
            // Descriptions are stored in the same blob as the values, in a block of their own.
            // Their presence is kept separately, so an array may have either one without the
            // other.
            if (!v[3].is_null()) {
                p.hasDesc = true;
                AppendBlock(*list, p, true, Unhex(v[3]));
            }
        } else if (IsText(p.typeID)) {
            if (!v.is_string()) Bad("expected a text value");
            const std::string& utf8 = v.get_ref<const std::string&>();
            if (utf8.find('\0') != std::string::npos) Bad("text value with a zero character");
            std::u16string s = Utf16(utf8);
            if (s.size() >= static_cast<size_t>(API_UAddParStrLen)) Bad("text value too long");
            // Each UTF-16 unit takes two bytes of the blob, whose offsets are 32 bits wide.
            if (list->blob.size() > std::numeric_limits<UInt32>::max() - s.size() * 2) Bad("parameter values too large");
            // The offset has to be taken before the append. With 24 bytes in the blob, the text
            // "abc" gets textOff 24 and textLen 3, and the blob grows to 30 bytes.
            p.textOff = static_cast<UInt32>(list->blob.size());
            p.textLen = static_cast<UInt32>(s.size());
            list->blob.append(reinterpret_cast<const char*>(s.data()), s.size() * 2);
        } else {
            p.real = ReadReal(v);
        }
    }
    // Judges the finished list as a whole, since the offsets, lengths and dimensions can be
    // compared only once all values are in.
    if (std::string why = ParamListProblem(*list); !why.empty()) Bad(why);
    // Comes last because the loop above writes into the heads; from here on this function changes
    // them no more.
    list->heads.Share();
    return list;
}

// The three numbers are written even when zero, because ReadUserData requires them. Only the data
// block is optional, and its key being there is what marks it as present.
json WriteUserData(const UserDataBlock& u)
{
    json j = json::object();
    j["version"] = u.version;
    j["platformSign"] = u.platformSign;
    j["flags"] = u.flags;
    if (u.data.present) j["data"] = Hex(u.data.bytes.data(), u.data.bytes.size());
    return j;
}

// A missing required key makes at() throw the JSON library's own exception, which Prepared reports
// in the same way as BadData.
std::shared_ptr<const UserDataBlock> ReadUserData(const json& j)
{
    if (!j.is_object()) Bad("user data must be an object");
    auto u = std::make_shared<UserDataBlock>();
    u->version = ReadInt<Int16>(j.at("version"), INT16_MIN, INT16_MAX);
    u->platformSign = ReadInt<UInt16>(j.at("platformSign"), 0, UINT16_MAX);
    u->flags = ReadInt<UInt32>(j.at("flags"), 0, UINT32_MAX);
    if (j.contains("data")) {
        u->data.present = true;
        u->data.bytes = Unhex(j["data"]);
    }
    return u;
}

// ---- whole records --------------------------------------------------------------------------------

json WriteRecord(const ElementRecord& r, bool withGuid, ParamLayouts& layouts)
{
    // Optional parts are left out when absent, and ReadRecord treats a missing key as the state of
    // a new record. Tool defaults are written without a guid, as their type is their key.
    json j = json::object();
    if (withGuid) j["guid"] = GuidText(r.elem.header.guid);
    j["type"] = r.elem.header.typeID;
    std::string unid = LibPartUnId(r);
    // When the element has no loaded part, the name kept by ResolvePartLate is written instead, so
    // the reference survives opening and saving on a host that lacks the library.
    if (unid.empty()) unid = r.missingLibPart;
    if (!unid.empty()) j["libPart"] = unid;
    // An element in the default database carries no key, and the reader then leaves the record's
    // database as constructed.
    if (!(r.db == DatabaseRef{})) j["database"] = json::array({r.db.typeID, GuidText(r.db.guid)});
    j["fields"] = WriteElementFields(r.elem);
    if (r.memo) j["memo"] = WriteMemo(*r.memo);
    if (r.params) j["params"] = WriteParams(*r.params, layouts);
    if (r.userData) j["userData"] = WriteUserData(*r.userData);
    // Written whenever there is an observer, even with flags of 0, because the key itself tells
    // the reader that one exists.
    if (r.hasObserver) j["observer"] = r.observerFlags;
    if (r.carriedCategoryName) j["carriedCategoryName"] = true;
    return j;
}

// The index lies in a different member for each family of types. Doors and skylights are reached
// through the window member, which requires openingBase to lie at the same place in all three. For
// other types nothing is stored, so a part named on them has no effect.
void SetLibInd(API_Element& e, API_AttributeIndex ind)
{
    switch (e.header.typeID) {
        case API_ObjectID:
        case API_LampID: e.object.libInd = ind; break;
        case API_WindowID:
        case API_DoorID:
        case API_SkylightID: e.window.openingBase.libInd = ind; break;
        case API_ZoneID: e.zone.libInd = ind; break;
        default: break;
    }
}

// The index of a loaded library part; another revision of the same part is still that part.
Int32 FindPart(const std::string& unid)
{
    // The full id is tried first. 38 characters is the length of one guid in braces, as in the
    // null guid text above, so the second try keeps just the leading guid and drops what follows
    // it. An id of 38 characters or fewer gets a single lookup, and 0 means not found.
    Int32 ind = HostWorld::FindLibPart(unid);
    if (ind == 0 && unid.size() > 38) ind = HostWorld::FindLibPart(unid.substr(0, 38));
    return ind;
}

// The library parts that an open found in no loaded library, with the number of elements and tool
// defaults naming each: told to the user once when the open is complete.
std::map<std::string, size_t>& UnresolvedParts()
{
    // Allocated once and deliberately not freed, so it stays usable while other static objects are
    // destroyed. The map sorts by id, which puts the report lines in a fixed order.
    static auto* parts = new std::map<std::string, size_t>();
    return *parts;
}

// Gives the element the part when the built-in library, loaded now, has it; a part that is still not
// there leaves the element without one (never another part's index), keeping the reference to save.
void ResolvePartLate(ElementRecord& r, const std::string& unid)
{
    // Has to come before the lookup: the part was missing when the file was read, and only a
    // library loaded since then can change the answer.
    HostWorld::LoadBuiltInLibrary(nullptr);
    const Int32 ind = FindPart(unid);
    // Stored even when it is 0, so an element whose part is still missing ends with no index at
    // all.
    SetLibInd(r.elem, ind);
    // Cleared before the early return, so that a part found now leaves no missing name behind on
    // the record.
    r.missingLibPart.clear();
    if (ind != 0) return;
    HostEmu::Log("project file: library part " + unid + " is not loaded");
    r.missingLibPart = unid;
    // A first mention creates the entry with a count of 0, which is then raised to 1.
    ++UnresolvedParts()[unid];
}

// One report line per library part the open could not find (the elements keep their reference).
void ReportUnresolvedParts()
{
    // The counts come from ResolvePartLate, so this must run after both the tool defaults and the
    // elements have been resolved.
    for (const auto& [unid, count] : UnresolvedParts())
        ACAPI_WriteReport("Library part " + unid + " was not found: " + std::to_string(count) +
                              (count == 1 ? " element refers" : " elements refer") + " to it and keep the reference.",
                          false);
    // Without this the next open would report these parts again and add to their counts.
    UnresolvedParts().clear();
}

// Reads one element record. A library part the loaded libraries lack is named in *missingPart: it is
// looked up again, with the built-in library loaded, when the file is installed (ResolvePartLate), so
// that reading a file never changes the host, even when the file is refused.
ElementRecord ReadRecord(const json& j, bool withGuid, const ParamLayouts& layouts, std::string* missingPart)
{
    if (!j.is_object()) Bad("element must be an object");
    ElementRecord r;
    // Read before everything else because the type selects the field tables, the place of the
    // library index and the polygon check.
    r.elem.header.typeID = ReadInt<Int32>(j.at("type"), 0, 1000);
    // A type without fields of its own counts as unknown. Columns and beams are exempt, so they
    // are accepted whatever their table holds.
    if (TypeFields(r.elem.header.typeID).count == 0 && r.elem.header.typeID != API_ColumnID &&
        r.elem.header.typeID != API_BeamID)
        Bad("unknown element type " + std::to_string(r.elem.header.typeID));
    if (withGuid) {
        r.elem.header.guid = ReadGuid(j.at("guid"));
        if (IsNullGuid(r.elem.header.guid)) Bad("null element guid");
    }
    if (j.contains("fields")) ReadElementFields(j["fields"], r.elem);
    if (j.contains("database")) {
        const json& d = j["database"];
        if (!d.is_array() || d.size() != 2) Bad("bad database");
        r.db.typeID = ReadInt<Int32>(d[0], 0, 1000);
        r.db.guid = ReadGuid(d[1]);
    }
    if (j.contains("libPart")) {
        // Only the libraries already loaded are asked here. The index is set after the fields have
        // been read, so the one found now is the one that remains, or 0 until ResolvePartLate
        // runs.
        std::string unid = j["libPart"].get<std::string>();
        const Int32 ind = FindPart(unid);
        if (ind == 0) *missingPart = unid;
        SetLibInd(r.elem, ind);
    }
    if (j.contains("memo")) r.memo = ReadMemo(j["memo"]);
    if (j.contains("params")) r.params = ReadParams(j["params"], layouts);
    if (j.contains("userData")) r.userData = ReadUserData(j["userData"]);
    if (j.contains("observer")) {
        r.hasObserver = true;
        r.observerFlags = ReadInt<Int32>(j["observer"], INT32_MIN, INT32_MAX);
    }
    // A missing key gives false, while a value that is not a boolean throws and so fails the
    // section.
    r.carriedCategoryName = j.value("carriedCategoryName", false);
    // Stands at the end because it needs both the fields and the memo. The memo may be missing, in
    // which case a null pointer is passed. Tool defaults, read without a guid, are not tested for
    // a polygon.
    if (HasPolygonMemo(r.elem.header.typeID) && withGuid)
        if (ValidateGeometry(r.elem, r.memo.get()) != NoError) Bad("element " + GuidText(r.elem.header.guid) + ": bad polygon");
    return r;
}

// ---- sections -------------------------------------------------------------------------------------

using Install = std::function<void()>;

// Runs a section's reading: `read` checks everything and returns what installs it; bad data of any
// kind gives an empty function and the reason.
template <class F>
Install Prepared(std::string* error, F read)
{
    // The reading happens right here and not in the returned function, so everything that can be
    // refused is refused before any section is installed.
    try {
        return read();
    } catch (const std::exception& e) {  // BadData, the JSON library's errors, out of memory, ...
        if (error) *error = e.what();
        // An empty function means failure. A section that is merely absent returns a callable that
        // does nothing, so the two must not be mixed up.
        return nullptr;
    }
}

// What the sections read so far tell the sections read after them. Sections are read in name order
// (attributes, databases, defaults, elements, links, offset, stories), each one sets what it stages
// before anything else, and a section absent from the file stages what the empty project holds.
struct Staged {
    // Index 0 stays false, since layers are numbered from 1.
    std::vector<bool> layers;                          // attributes: index -> the file keeps that layer
    std::vector<DatabaseRef> databases;                // databases: the current database and window
    std::shared_ptr<std::unordered_set<API_Guid>> elements;  // elements: their guids, for the links
    std::set<Int16> stories;                           // elements: the stories of floor-plan elements
};

// One object shared by the prepare functions, reached through a function so that it exists on
// first use. The install functions take what they need by capture and do not read it.
Staged& Stage()
{
    static auto* staged = new Staged();
    return *staged;
}

// For these types the database guid is the guid of a cut plane element, which CheckDatabase then
// looks up.
bool IsCutPlaneDatabase(API_DatabaseTypeID type)
{
    return type == APIWind_SectionID || type == APIWind_ElevationID || type == APIWind_InteriorElevationID;
}

// The databases the host can switch to: a section or elevation names one of the file's cut planes.
void CheckDatabase(const DatabaseRef& db, const std::unordered_map<API_Guid, API_ElemTypeID>& types, const std::string& whose)
{
    // For these four types the guid is not looked at.
    switch (db.typeID) {
        case APIWind_FloorPlanID:
        case APIWind_DetailID:
        case APIWind_3DModelID:
        case APIWind_LayoutID: return;
        default: break;
    }
    if (!IsCutPlaneDatabase(db.typeID)) Bad(whose + ": unknown database type " + std::to_string(db.typeID));
    // The guid has to belong to a cut plane; an element of another type with that guid is refused
    // as well. The map must therefore hold all elements of the file before the first call.
    auto it = types.find(db.guid);
    if (it == types.end() || it->second != API_CutPlaneID)
        Bad(whose + ": database names an unknown cut plane " + GuidText(db.guid));
}

// Writes a JSON value laid out at depth 0 with each nested line indented by `indent` spaces more (the
// text of a value has no line breaks of its own: its strings escape them).
void WriteIndented(std::ostream& out, const std::string& text, int indent)
{
    // The first line gets no indent because the caller has already placed it. With indent 2, a
    // line that dump began with one space ends up with three, and the closing bracket with two.
    std::size_t from = 0;
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', from)) {
        out.write(text.data() + from, static_cast<std::streamsize>(at + 1 - from));
        for (int i = 0; i < indent; ++i) out.put(' ');
        from = at + 1;
    }
    // Writes what follows the last line break, or the whole text when there is none.
    out.write(text.data() + from, static_cast<std::streamsize>(text.size() - from));
}

// The elements are written one by one as the file is written, so that saving a large project holds one
// element's JSON at a time; the parameter layouts they name follow them in the file.
void SaveElements(json& out)
{
    // Held by both writers below, which run after this function has returned. The elements' writer
    // fills the table that the other one writes, so it must run first. The JSON object's sorted
    // keys give that order, "elements" before "paramLayouts", and renaming either could turn it
    // around.
    auto layouts = std::make_shared<ParamLayouts>();
    out["elements"] = HostEmu::DeferredValue([layouts](std::ostream& o, int indent) {
        bool first = true;
        for (const auto& slot : S().slots) {
            // Empty slots are skipped, so a project opened again has its elements packed together
            // in the same order.
            if (!slot) continue;
            o << (first ? "[\n" : ",\n");
            first = false;
            // Writes indent + 1 spaces, one level deeper than the list itself, to match the single
            // space per level of dump(1).
            for (int i = 0; i <= indent; ++i) o.put(' ');
            WriteIndented(o, WriteRecord(*slot, true, *layouts).dump(1), indent + 1);
        }
        // No element was written, so the opening bracket is still missing; the empty list is
        // written as dump would write it.
        if (first) {
            o << "[]";
            return;
        }
        o.put('\n');
        for (int i = 0; i < indent; ++i) o.put(' ');
        o.put(']');
    });
    // The table is moved out here, so this value can be written only once per save.
    out["paramLayouts"] = HostEmu::DeferredValue(
        [layouts](std::ostream& o, int indent) { WriteIndented(o, json(std::move(layouts->table)).dump(1), indent); });
}

Install PrepareElements(const json& in, std::string* error)
{
    // The staging is reset outside Prepared, so the links and stories do not see the elements of
    // an earlier open, even when this section is absent or refused.
    Staged& staged = Stage();
    staged.elements = std::make_shared<std::unordered_set<API_Guid>>();
    staged.stories.clear();
    return Prepared(error, [&]() -> Install {
        std::unordered_map<API_Guid, API_ElemTypeID> types;
        auto records = std::make_shared<std::vector<std::unique_ptr<ElementRecord>>>();
        // Pairs of a position in records and the part's id, for the lookup that is put off until
        // the install.
        auto missingParts = std::make_shared<std::vector<std::pair<size_t, std::string>>>();
        if (!in.is_null()) {
            if (!in.is_object()) Bad("the section must be an object");
            const json& list = in.at("elements");
            if (!list.is_array()) Bad("elements must be a list");
            ParamLayouts layouts;
            ReadLayouts(in.at("paramLayouts"), layouts);
            records->reserve(list.size());
            for (const json& j : list) {
                std::string missingPart;
                auto r = std::make_unique<ElementRecord>(ReadRecord(j, true, layouts, &missingPart));
                const API_Elem_Head& head = r->elem.header;
                const std::string name = "element " + GuidText(head.guid);
                // The map serves twice: a failed insertion reveals a repeated guid, and the stored
                // types later show which guids are cut planes.
                if (!types.emplace(head.guid, head.typeID).second) Bad(name + " twice");
                // As the live calls: an element lies on a layer the project has, never on layer 0.
                if (head.layer == 0) Bad(name + " on layer 0");
                // The sign is tested first because the cast would turn -1 into a huge index. Being
                // within the list is not enough, as a deleted layer leaves a gap: with layers 1
                // and 3 kept, 2 is refused.
                if (head.layer < 0 || static_cast<size_t>(head.layer) >= staged.layers.size() || !staged.layers[static_cast<size_t>(head.layer)])
                    Bad(name + " on layer " + std::to_string(head.layer) + ", which the project does not have");
                // Only floor-plan elements are held to the project's stories, so floorInd of the
                // others is not collected.
                if (r->db.typeID == APIWind_FloorPlanID) staged.stories.insert(head.floorInd);
                // Runs before the push below, while the size of records is still the position this
                // record will get.
                if (!missingPart.empty()) missingParts->emplace_back(records->size(), std::move(missingPart));
                records->push_back(std::move(r));
            }
        }
        // A second pass is needed because an element may name a cut plane that comes later in the
        // list. With the section absent the map is empty, so a current window on a section or
        // elevation is refused too.
        for (const auto& r : *records) CheckDatabase(r->db, types, "element " + GuidText(r->elem.header.guid));
        for (const DatabaseRef& db : staged.databases) CheckDatabase(db, types, "the current window");
        for (const auto& [guid, type] : types) staged.elements->insert(guid);
        // The tool defaults, installed before the elements, have named their missing parts by now.
        if (in.is_null()) return [] { ReportUnresolvedParts(); };
        // The records are held through a shared pointer because std::function must be copyable,
        // which a lambda owning unique pointers directly would not be.
        return [records, missingParts] {
            // Must come before the loop that moves the records into the slots, since it finds them
            // by their position in this list.
            for (const auto& [at, unid] : *missingParts) ResolvePartLate(*(*records)[at], unid);
            ReportUnresolvedParts();
            State& s = S();
            for (auto& r : *records) {
                // The guid is tied to the size of the slot list before the push, which is the
                // index the record gets on the next line. A guid that already has a slot keeps its
                // entry.
                if (SlotOf(r->elem.header.guid) < 0) SetSlot(r->elem.header.guid, static_cast<UInt32>(s.slots.size()));
                s.slots.push_back(std::move(r));
            }
            records->clear();
        };
    });
}

void SaveLinks(json& out)
{
    // Each entry is a triple of from, to and flag. Walking the slots, and not the link table,
    // gives the list the creation order of the elements and leaves out links from guids without an
    // element.
    json list = json::array();
    std::unordered_set<API_Guid> seen;
    auto emit = [&](const API_Guid& from) {
        const std::vector<LinkOut>* links = LinksFrom(from);
        // Remembers the guids already handled, so the links of one guid are written once even if
        // it turned up in two slots.
        if (links == nullptr || !seen.insert(from).second) return;
        for (const LinkOut& l : *links) list.push_back(json::array({GuidText(from), GuidText(l.to), l.flag}));
    };
    for (const auto& slot : S().slots)
        if (slot) emit(slot->elem.header.guid);
    out["links"] = std::move(list);
}

// Relies on the guids staged by the elements section, so that one must have been read before. Both
// ends of a link must be among them.
Install PrepareLinks(const json& in, std::string* error)
{
    return Prepared(error, [&]() -> Install {
        if (in.is_null()) return [] {};
        if (!in.is_object()) Bad("the section must be an object");
        const json& list = in.at("links");
        if (!list.is_array()) Bad("links must be a list");
        const auto elements = Stage().elements;
        auto links = std::make_shared<std::vector<std::tuple<API_Guid, API_Guid, GSFlags>>>();
        // Holds the pairs met so far. Without it a repeated link would reach AddLink twice.
        std::unordered_set<GuidPair, GuidPairHash> pairs;
        for (const json& l : list) {
            if (!l.is_array() || l.size() != 3) Bad("bad link");
            API_Guid from = ReadGuid(l[0]), to = ReadGuid(l[1]);
            GSFlags flag = ReadInt<Int32>(l[2], INT32_MIN, INT32_MAX);
            if (!elements || !elements->count(from) || !elements->count(to)) Bad("link between unknown elements");
            if (from == to) Bad("link from " + GuidText(from) + " to itself");
            if (!pairs.insert(GuidPair{from, to}).second) Bad("link " + GuidText(from) + " -> " + GuidText(to) + " twice");
            links->emplace_back(from, to, flag);
        }
        // Links are added in file order, which is the order SaveLinks took them in, so a list of
        // links keeps its sequence.
        return [links] {
            for (const auto& [from, to, flag] : *links) AddLink(from, to, flag);
        };
    });
}

// The type is not part of the object, because SaveAttributes uses it as the key of the whole list.
// Types without a case below, such as line types, are stored with their header alone.
json WriteAttribute(const API_Attribute& a)
{
    json j = json::object();
    j["index"] = a.header.index;
    j["name"] = std::string(a.header.name, strnlen(a.header.name, sizeof a.header.name));
    j["guid"] = GuidText(a.header.guid);
    if (a.header.flags) j["flags"] = a.header.flags;
    switch (a.header.typeID) {
        case API_PenID:
            j["rgb"] = json::array({a.pen.rgb.f_red, a.pen.rgb.f_green, a.pen.rgb.f_blue});
            j["width"] = a.pen.width;
            break;
        case API_LayerID: j["conClassId"] = a.layer.conClassId; break;
        case API_FilltypeID: j["subType"] = a.filltype.subType; break;
        case API_MaterialID: {
            const API_MaterialType& m = a.material;
            j["mtype"] = m.mtype;
            j["rgb"] = json::array({m.surfaceRGB.f_red, m.surfaceRGB.f_green, m.surfaceRGB.f_blue});
            // The five numbers have no names in the file, so their order is part of the format and
            // must match the positions used in ReadAttribute.
            j["pc"] = json::array({m.ambientPc, m.diffusePc, m.specularPc, m.transpPc, m.shine});
            std::string tex(m.texture.fileLoc, strnlen(m.texture.fileLoc, sizeof m.texture.fileLoc));
            // A texture with neither file nor status is left out as a whole, its size and rotation
            // included.
            if (!tex.empty() || m.texture.status)
                j["texture"] = json::object({{"file", tex},
                                             {"status", m.texture.status},
                                             {"size", json::array({m.texture.xSize, m.texture.ySize})},
                                             {"rotation", m.texture.rotAng}});
            break;
        }
        default: break;
    }
    return j;
}

// The type comes from the caller, which took it from the list's key, and selects which further
// keys are required.
API_Attribute ReadAttribute(API_AttrTypeID type, const json& j)
{
    API_Attribute a;
    a.header.typeID = type;
    a.header.index = ReadInt<Int32>(j.at("index"), 1, INT32_MAX);
    std::string name = j.at("name").get<std::string>();
    // The name must be strictly shorter than its array, so at least one byte after it is left
    // untouched by the copy.
    if (name.empty() || name.size() >= sizeof a.header.name) Bad("bad attribute name");
    std::memcpy(a.header.name, name.data(), name.size());
    a.header.guid = ReadGuid(j.at("guid"));
    a.header.flags = j.contains("flags") ? ReadInt<Int32>(j["flags"], INT32_MIN, INT32_MAX) : 0;
    // Shared by pens and materials. It asks for three finite numbers and sets no limits on their
    // size.
    auto rgb = [&](const json& v) {
        if (!v.is_array() || v.size() != 3) Bad("bad colour");
        return API_RGBColor{ReadReal(v[0]), ReadReal(v[1]), ReadReal(v[2])};
    };
    switch (type) {
        case API_PenID:
            a.pen.rgb = rgb(j.at("rgb"));
            a.pen.width = ReadReal(j.at("width"));
            break;
        case API_LayerID: a.layer.conClassId = ReadInt<Int32>(j.at("conClassId"), INT32_MIN, INT32_MAX); break;
        case API_FilltypeID: a.filltype.subType = ReadInt<Int32>(j.at("subType"), INT32_MIN, INT32_MAX); break;
        case API_MaterialID: {
            API_MaterialType& m = a.material;
            m.mtype = ReadInt<Int32>(j.at("mtype"), INT32_MIN, INT32_MAX);
            m.surfaceRGB = rgb(j.at("rgb"));
            const json& pc = j.at("pc");
            if (!pc.is_array() || pc.size() != 5) Bad("bad material percentages");
            m.ambientPc = ReadInt<Int16>(pc[0], INT16_MIN, INT16_MAX);
            m.diffusePc = ReadInt<Int16>(pc[1], INT16_MIN, INT16_MAX);
            m.specularPc = ReadInt<Int16>(pc[2], INT16_MIN, INT16_MAX);
            m.transpPc = ReadInt<Int16>(pc[3], INT16_MIN, INT16_MAX);
            m.shine = ReadInt<Int16>(pc[4], INT16_MIN, INT16_MAX);
            if (j.contains("texture")) {
                const json& t = j["texture"];
                std::string file = t.at("file").get<std::string>();
                if (file.size() >= sizeof m.texture.fileLoc) Bad("texture path too long");
                std::memcpy(m.texture.fileLoc, file.data(), file.size());
                m.texture.status = ReadInt<Int32>(t.at("status"), INT32_MIN, INT32_MAX);
                const json& size = t.at("size");
                if (!size.is_array() || size.size() != 2) Bad("bad texture size");
                m.texture.xSize = ReadReal(size[0]);
                m.texture.ySize = ReadReal(size[1]);
                m.texture.rotAng = ReadReal(t.at("rotation"));
            }
            break;
        }
        default: break;
    }
    return a;
}

void SaveAttributes(json& out)
{
    for (auto& [type, vec] : S().attrs) {
        json list = json::array();
        // Starts at 1 because index 0 is unused. A gap is written as null to keep later entries in
        // place: with 1 and 3 in use the list is the first attribute, null, the third.
        for (size_t i = 1; i < vec.size(); ++i) list.push_back(vec[i] ? WriteAttribute(vec[i]->attr) : json(nullptr));
        out[std::to_string(type)] = std::move(list);
    }
}

Install PrepareAttributes(const json& in, std::string* error)
{
    // Without the section the project keeps layer 1 alone, as a new one does.
    Stage().layers.assign(2, true);
    // The assignment above set both entries; clearing this one leaves index 1 as the only layer.
    Stage().layers[0] = false;
    return Prepared(error, [&]() -> Install {
        if (in.is_null()) return [] {};
        if (!in.is_object()) Bad("attributes must be an object");
        auto attrs = std::make_shared<std::map<Int32, std::vector<std::unique_ptr<AttrRecord>>>>();
        for (auto it = in.begin(); it != in.end(); ++it) {
            // The key is compared with the number's own text and not parsed, so a spelling such as
            // "01" is refused.
            API_AttrTypeID type = 0;
            if (it.key() == std::to_string(API_PenID)) type = API_PenID;
            else if (it.key() == std::to_string(API_LayerID)) type = API_LayerID;
            else if (it.key() == std::to_string(API_LinetypeID)) type = API_LinetypeID;
            else if (it.key() == std::to_string(API_FilltypeID)) type = API_FilltypeID;
            else if (it.key() == std::to_string(API_MaterialID)) type = API_MaterialID;
            else Bad("unknown attribute type " + it.key());
            if (!it.value().is_array()) Bad("attribute list expected");
            auto& vec = (*attrs)[type];
            // Puts an empty entry at index 0, so that from here on the size of the list is the
            // index the next entry must have.
            vec.resize(1);
            for (const json& j : it.value()) {
                if (j.is_null()) {
                    // A null keeps the place of a missing attribute, so the ones after it keep
                    // their index.
                    vec.emplace_back();
                    continue;
                }
                API_Attribute a = ReadAttribute(type, j);
                // The stored index must agree with the position. After two entries the size is 3,
                // so the third one has to say 3.
                if (a.header.index != static_cast<Int32>(vec.size())) Bad("attribute index out of order");
                auto rec = std::make_unique<AttrRecord>();
                rec->attr = a;
                vec.push_back(std::move(rec));
            }
        }
        // If the file has no layer list, this access creates an empty one, whose size of 0 then
        // fails the test below.
        auto& layers = (*attrs)[API_LayerID];
        if (layers.size() < 2 || !layers[1]) Bad("layer 1 missing");
        // The staged layers are replaced only now, with all lists read, so the elements section
        // does not see a half-read set.
        Stage().layers.assign(layers.size(), false);
        for (size_t i = 1; i < layers.size(); ++i) Stage().layers[i] = layers[i] != nullptr;
        // Replaces the whole map, so attribute types that the file does not list are gone after
        // the install.
        return [attrs] { S().attrs = std::move(*attrs); };
    });
}

// Stories carry no number of their own: the first number plus the position in the list gives it,
// which is why the order must be kept.
void SaveStories(json& out)
{
    out["first"] = S().firstStory;
    out["active"] = S().actStory;
    out["numberFromOne"] = S().numberFromOne;
    json list = json::array();
    for (const StoryRec& st : S().stories) list.push_back(json::object({{"level", st.level}, {"name", Utf8(st.name)}}));
    out["stories"] = std::move(list);
}

// Floor-plan elements stand on the project's stories (an empty project has story 0 alone).
void CheckElementStories(Int16 first, size_t count)
{
    // The range includes first and excludes first + count. With first -1 and three stories, -1, 0
    // and 1 pass and 2 is refused.
    for (Int16 story : Stage().stories)
        if (story < first || story >= first + static_cast<Int32>(count))
            Bad("an element stands on story " + std::to_string(story) + ", outside the project's stories");
}

// Must follow the elements section, which has collected the stories in use by then.
Install PrepareStories(const json& in, std::string* error)
{
    return Prepared(error, [&]() -> Install {
        if (in.is_null()) {
            CheckElementStories(0, 1);
            return [] {};
        }
        if (!in.is_object()) Bad("the section must be an object");
        auto stories = std::make_shared<std::vector<HostWorld::Story>>();
        const json& list = in.at("stories");
        // At least one story is required. Together with the limit of 500 on the first number, the
        // highest story is 500 + 999 = 1499, which fits an Int16.
        if (!list.is_array() || list.empty() || list.size() > 1000) Bad("bad story list");
        for (const json& j : list) {
            if (!j.is_object()) Bad("bad story");
            HostWorld::Story st;
            st.level = ReadReal(j.at("level"));
            st.name = j.at("name").get<std::string>();
            stories->push_back(st);
        }
        Int16 first = ReadInt<Int16>(in.at("first"), -500, 500);
        Int16 active = ReadInt<Int16>(in.at("active"), INT16_MIN, INT16_MAX);
        // The active story is a story number and not a position, so it is compared with the same
        // range as the elements.
        if (active < first || active >= first + static_cast<Int32>(stories->size())) Bad("active story out of range");
        CheckElementStories(first, stories->size());
        bool numberFromOne = in.at("numberFromOne").get<bool>();
        // The captures are copies, the list through its shared pointer, because the JSON and the
        // local variables are gone when this runs.
        return [=] { HostWorld::SetStories(first, *stories, active, numberFromOne); };
    });
}

void SaveOffset(json& out)
{
    out["x"] = S().offset.x;
    out["y"] = S().offset.y;
}

Install PrepareOffset(const json& in, std::string* error)
{
    return Prepared(error, [&]() -> Install {
        if (in.is_null()) return [] {};
        if (!in.is_object()) Bad("the section must be an object");
        // Both coordinates are read and found finite before the install function exists, so a bad
        // y cannot leave a new x behind.
        API_Coord offset{ReadReal(in.at("x")), ReadReal(in.at("y"))};
        return [offset] { S().offset = offset; };
    });
}

void SaveDatabases(json& out)
{
    // Written as a type and a guid, the same form that a record's own database has.
    out["database"] = json::array({S().curDb.typeID, GuidText(S().curDb.guid)});
    out["window"] = json::array({S().curWin.typeID, GuidText(S().curWin.databaseUnId)});
}

Install PrepareDatabases(const json& in, std::string* error)
{
    // Checked against the cut planes by the elements section, read next but one.
    Stage().databases.clear();
    return Prepared(error, [&]() -> Install {
        if (in.is_null()) return [] {};
        if (!in.is_object()) Bad("the section must be an object");
        const json& d = in.at("database");
        const json& w = in.at("window");
        if (!d.is_array() || d.size() != 2 || !w.is_array() || w.size() != 2) Bad("bad database");
        DatabaseRef db;
        db.typeID = ReadInt<Int32>(d[0], 0, 1000);
        db.guid = ReadGuid(d[1]);
        Int32 winType = ReadInt<Int32>(w[0], 0, 1000);
        API_Guid winGuid = ReadGuid(w[1]);
        // Staged only after all values have been read. The window is put into the same form as a
        // database, so that the elements section can apply one check to both.
        Stage().databases = {db, DatabaseRef{winType, winGuid}};
        return [=] {
            S().curDb = db;
            S().curWin.typeID = winType;
            S().curWin.databaseUnId = winGuid;
        };
    });
}

void SaveDefaults(json& out)
{
    ParamLayouts layouts;
    json tools = json::object();
    // Fills the layouts while writing, so the table may be moved out only after this loop. These
    // layouts are separate from those of the elements, and the ids of one section mean nothing in
    // the other.
    for (auto& [type, rec] : S().defaults) tools[std::to_string(type)] = WriteRecord(rec, false, layouts);
    out["paramLayouts"] = std::move(layouts.table);
    out["tools"] = std::move(tools);
}

Install PrepareDefaults(const json& in, std::string* error)
{
    return Prepared(error, [&]() -> Install {
        if (in.is_null()) return [] {};
        if (!in.is_object()) Bad("the section must be an object");
        ParamLayouts layouts;
        // Has to come before the records, whose parameters refer to these layouts by position.
        ReadLayouts(in.at("paramLayouts"), layouts);
        const json& tools = in.at("tools");
        if (!tools.is_object()) Bad("defaults must be an object");
        auto defaults = std::make_shared<std::map<API_ElemTypeID, ElementRecord>>();
        auto missingParts = std::make_shared<std::vector<std::pair<API_ElemTypeID, std::string>>>();
        for (auto it = tools.begin(); it != tools.end(); ++it) {
            std::string missingPart;
            ElementRecord r = ReadRecord(it.value(), false, layouts, &missingPart);
            if (!missingPart.empty()) missingParts->emplace_back(r.elem.header.typeID, std::move(missingPart));
            // The key must be the record's own type, so "3" holding a record of type 5 is refused.
            // This also rules out two records for one type.
            if (std::to_string(r.elem.header.typeID) != it.key()) Bad("default of the wrong type");
            (*defaults)[r.elem.header.typeID] = std::move(r);
        }
        return [defaults, missingParts] {
            // Comes before the loop that moves the records away. The parts still missing are
            // counted now and reported later by the install of the elements.
            for (const auto& [type, unid] : *missingParts) ResolvePartLate((*defaults)[type], unid);
            // Only the types in the file are replaced; defaults of other types stay as they are.
            for (auto& [type, r] : *defaults) S().defaults[type] = std::move(r);
        };
    });
}

// Its constructor makes the sections known to the host. It runs during static initialisation,
// which is one reason the shared state above is created on first use.
struct Registration {
    Registration()
    {
        auto section = [](const char* name, void (*save)(json&), Install (*prepare)(const json&, std::string*),
                          std::function<void()> reset) {
            HostEmu::ProjectSection sec;
            sec.name = name;
            sec.save = save;
            sec.prepare = prepare;
            sec.reset = std::move(reset);
            HostEmu::RegisterProjectSection(std::move(sec));
        };
        auto noReset = [] {};
        section("world.attributes", SaveAttributes, PrepareAttributes, noReset);
        section("world.databases", SaveDatabases, PrepareDatabases, noReset);
        section("world.defaults", SaveDefaults, PrepareDefaults, noReset);
        // The only section with a reset of its own: ResetWorld is called here, and the other
        // sections pass a function that does nothing.
        section("world.elements", SaveElements, PrepareElements, [] { ResetWorld(); });
        section("world.links", SaveLinks, PrepareLinks, noReset);
        section("world.offset", SaveOffset, PrepareOffset, noReset);
        section("world.stories", SaveStories, PrepareStories, noReset);
    }
};
const Registration kRegistration;

}  // namespace
