// Stream encodings of the host's element and parameter records.
//
// Element fields are named by their byte offset in the host's record layout; the host maps each offset
// to a named field of API_Element (API_FindRecordField). The tables below give, per record part, the
// stream order: the offset and the width the value has in the stream.
#include "foundation/HostRecordEncodings.hpp"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

using HostRecordEncoding::kCurrentElementVersion;
using HostRecordEncoding::kOldestElementVersion;

// Versions 0xEA and older keep widened indices in 16 bits; "older" is the larger signed byte.
constexpr Int8 kVersion16BitIndices = static_cast<Int8>(0xEA);
// Version bytes are compared as signed values and count downwards as the format gets newer: 0xEE
// is -18 and 0xEF is -17. A test with >= therefore means this version or an older one.
constexpr Int8 kVersionOldObject = static_cast<Int8>(0xEE);

// The host's only element variation beyond 0; the stored record keeps the low 16 bits of it.
constexpr Int32 kVariationSymb = static_cast<Int32>(FourCC("SYMB"));

// Parameter records of the stream hold at least this many bytes (a value-less record without marker).
constexpr UInt32 kSmallestParameterRecord = 32;
// Array cells a stored record may declare (descriptions are rebuilt per cell).
constexpr Int64 kMaxArrayCells = 10000000;

// Each code fixes both the width of a value in the stream and the type used to reach the field in
// memory. WriteItem and ReadItem must treat a code alike, since nothing in the stream marks where
// one value ends and the next begins.
enum class W {
    I16,          // int16
    I32,          // int32
    U32,          // uint32
    F64,          // double
    Bool,         // 1 byte, any non-zero is true
    Byte,         // 1 byte unchanged
    I32asI16,     // a 32-bit field as its low 16 bits, sign-extended on reading
    Widened,      // a 32-bit index: int32, int16 in versions 0xEA..0xEF
    Guid,
    Sub,          // a sub-record, by the host field's kind
    ZeroI16,      // written 0, skipped on reading
    ZeroByte,
    OldI32,       // only in version 0xEF records: read and dropped
    OldObjByte,   // only in versions 0xEE and 0xEF: read and dropped
    OldObjTexts,  // only in versions 0xEE and 0xEF: an 8-bit string and a guid, read and dropped
};

// Codes that stand for no host field carry the offset -1. Both WriteItem and ReadItem deal with
// those codes before they look a field up, so -1 never reaches the host.
struct Item {
    W w;
    Int32 offset;
};

// The order of the entries is the stored format, so moving, adding or dropping one makes existing
// records unreadable unless it is tied to a version. The first entry has to stay first: records
// without a version byte begin with that very byte, and the element reader skips this entry for
// them.
const Item kHeader[] = {
    {W::Byte, 81}, {W::I16, 72},     {W::Guid, 40}, {W::Guid, 16},    {W::Bool, 80},    {W::Guid, 56},     {W::OldI32, -1},
    {W::Widened, 76}, {W::I16, 84}, {W::Widened, 88}, {W::I32asI16, 0}, {W::I16, 82}, {W::I32asI16, 4},
};

// Entries follow the stream and not the memory layout: the double at 144 comes first, then a byte
// that only old records have, then the int16 at 142. The entries for old records must keep their
// places, because the reader drops those values exactly where they occur.
const Item kObject[] = {
    {W::F64, 144},  {W::OldObjByte, -1}, {W::I16, 142},    {W::OldObjTexts, -1}, {W::F64, 152},  {W::I32, 276},
    {W::F64, 224},  {W::F64, 216},       {W::F64, 208},    {W::Bool, 244},       {W::ZeroI16, -1}, {W::I16, 240},
    {W::Bool, 242}, {W::Widened, 120},   {W::F64, 176},    {W::F64, 184},        {W::Guid, 260}, {W::I32asI16, 256},
    {W::I16, 112},  {W::F64, 288},       {W::F64, 296},    {W::Bool, 139},       {W::I16, 130},  {W::I16, 132},
    {W::Widened, 124}, {W::I16, 128},    {W::Bool, 137},   {W::Bool, 138},       {W::Bool, 136}, {W::Bool, 141},
    {W::Bool, 140}, {W::Sub, 232},       {W::F64, 160},    {W::F64, 168},
};

// A Sub entry says nothing about its width. The kind the host reports for the offset selects the
// nested record, so that kind must be known to both WriteSub and ReadSub or the whole element
// fails.
const Item kDimension[] = {
    {W::I16, 112},  {W::I32asI16, 116}, {W::I32asI16, 120}, {W::I32asI16, 124}, {W::Bool, 128}, {W::Byte, 129},
    {W::ZeroByte, -1}, {W::Bool, 131},  {W::I32asI16, 132}, {W::F64, 136},      {W::Sub, 144},  {W::Sub, 440},
    {W::Byte, 456}, {W::Byte, 457},     {W::Bool, 458},     {W::Bool, 459},     {W::Bool, 460}, {W::Bool, 461},
    {W::Bool, 462}, {W::I32asI16, 464}, {W::F64, 488},      {W::F64, 496},      {W::Sub, 504},  {W::Sub, 520},
    {W::I32, 600},  {W::I32, 604},      {W::Sub, 608},      {W::Sub, 632},      {W::Sub, 656},
};

const Item kFill[] = {
    {W::Sub, 112},  {W::I32asI16, 116}, {W::U32, 120}, {W::Sub, 124}, {W::I16, 130}, {W::Widened, 132},
    {W::I32, 136},  {W::Widened, 140},  {W::Byte, 144}, {W::Bool, 149}, {W::I16, 150}, {W::F64, 176},
    {W::Sub, 192},  {W::Sub, 488},      {W::Sub, 560}, {W::Sub, 656}, {W::Sub, 704},
};

const Item kMorph[] = {
    {W::Bool, 128},    {W::Sub, 136},      {W::Sub, 144},     {W::Sub, 152},       {W::I32asI16, 156},
    {W::I32asI16, 160}, {W::Widened, 164}, {W::Sub, 168},     {W::Widened, 176},   {W::I16, 180},
    {W::Widened, 184}, {W::I16, 182},      {W::Widened, 188}, {W::I16, 192},       {W::Bool, 194},
    {W::Bool, 195},    {W::Widened, 196},  {W::I16, 200},     {W::I16, 202},       {W::Bool, 204},
    {W::Sub, 240},     {W::Bool, 312},     {W::Widened, 320}, {W::Bool, 324},      {W::I32asI16, 328},
    {W::Sub, 416},     {W::Sub, 440},      {W::Sub, 464},     {W::Sub, 488},       {W::F64, 512},
    {W::I32asI16, 520}, {W::I32asI16, 524}, {W::Bool, 528},   {W::Bool, 529},      {W::Sub, 608},
};

template <size_t N>
std::pair<const Item*, size_t> Part(const Item (&items)[N])
{
    return {items, N};
}

// A type without a table gives a count of 0, so the item loops do nothing and succeed. Such an
// element is stored and read back with its header fields alone.
std::pair<const Item*, size_t> TypePart(API_ElemTypeID type)
{
    switch (type) {
        case API_ObjectID: return Part(kObject);
        case API_DimensionID: return Part(kDimension);
        case API_HatchID: return Part(kFill);
        case API_MorphID: return Part(kMorph);
        default: return {nullptr, 0};
    }
}

// These three tests look at the version held by the recorder, which the element and parameter
// readers set before they read any versioned value. Because both readers refuse versions above the
// oldest one, the two >= tests have an upper end as well.
bool OldVersion(const CDataRecorder& r) { return r.recordVersion == kOldestElementVersion; }
bool OldObjectVersion(const CDataRecorder& r) { return r.recordVersion >= kVersionOldObject; }
bool ShortIndices(const CDataRecorder& r) { return r.recordVersion >= kVersion16BitIndices; }

// ---- small values ------------------------------------------------------------------------------------------

bool WriteBool(CDataRecorder& r, bool v) { return r << v; }
bool ReadBool(CDataRecorder& r, bool& v) { return r >> v; }

// Only values from -32768 to 32767 survive the round trip. -1 is stored as 0xFFFF and comes back
// as -1, but 40000 is stored as 0x9C40 and comes back as -25536.
bool WriteI32asI16(CDataRecorder& r, Int32 v) { return r << static_cast<short>(static_cast<UInt16>(static_cast<UInt32>(v) & 0xFFFF)); }
bool ReadI32asI16(CDataRecorder& r, Int32& v)
{
    short s = 0;
    if (!(r >> s)) return false;
    v = s;
    return true;
}

// Writing uses 32 bits whatever recordVersion says, while reading takes the width from it. The
// recorder must therefore carry the version of the record being read before ReadWidened is called,
// or all later values shift by two bytes.
bool WriteWidened(CDataRecorder& r, Int32 v) { return r << static_cast<int>(v); }
bool ReadWidened(CDataRecorder& r, Int32& v)
{
    if (ShortIndices(r)) return ReadI32asI16(r, v);
    int i = 0;
    if (!(r >> i)) return false;
    v = i;
    return true;
}

// With n equal to 0 the data pointer is not used, so it may be null.
bool WriteBytes(CDataRecorder& r, const void* data, UInt32 n) { return n == 0 || r.SaveData(data, n); }

// The 8-bit text of a fixed character array (cut before the end when it has no terminator).
bool WriteFixedChars(CDataRecorder& r, const char* chars, size_t capacity)
{
    // strnlen keeps the scan inside the array when no terminator is present. A full array of 32
    // characters is then cut to 31, so that the text and its terminator fit the buffer of the same
    // capacity on reading.
    std::string s(chars, strnlen(chars, capacity));
    if (s.size() >= capacity) s.resize(capacity - 1);
    return r << s.c_str();
}

// UTF-16 text of a fixed unit array, cut to capacity - 1 units.
bool WriteFixedUnits(CDataRecorder& r, const char16_t* units, size_t capacity)
{
    // The recorder is given only a pointer, so the units are copied and closed with a zero of
    // their own. This also covers an array that is filled to the end without a terminator.
    std::vector<unsigned short> s;
    for (size_t i = 0; i < capacity - 1 && units[i] != 0; ++i) s.push_back(units[i]);
    s.push_back(0);
    return r << s.data();
}

bool ReadFixedUnits(CDataRecorder& r, char16_t* units, size_t capacity)
{
    // The buffer starts zeroed and is copied over in full, so no units of an earlier, longer text
    // stay behind the new one. When the read fails, the target array is left as it was.
    std::vector<unsigned short> s(capacity, 0);
    if (!r.ReadString(s.data(), static_cast<Int32>(capacity))) return false;
    std::copy(s.begin(), s.end(), units);
    return true;
}

// Restores the stream position when a composite read fails.
class ReadGuard {
public:
    // The position is noted on construction, so the guard has to be created before the first read.
    // Nothing happens on destruction: a failing path must return through Fail(). Only the position
    // is put back; the recorder keeps the recordVersion set in the meantime.
    explicit ReadGuard(CDataRecorder& r) : r_(r), start_(r.GetPosition()) {}
    bool Fail()
    {
        r_.SetPosition(start_);
        return false;
    }

private:
    CDataRecorder& r_;
    UInt32 start_;
};

// ---- element fields ----------------------------------------------------------------------------------------------

template <class T>
T& At(API_Element& e, const API_RecordField* f)
{
    // The offset in the tables belongs to the host's record layout, while memberOffset is the
    // field's place within API_Element. The cast is unchecked, so T has to be the field's real
    // type, which is why the width codes in the tables must agree with the host's fields.
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(&e) + f->memberOffset);
}
template <class T>
const T& At(const API_Element& e, const API_RecordField* f)
{
    return *reinterpret_cast<const T*>(reinterpret_cast<const char*>(&e) + f->memberOffset);
}

// Maps the field's kind to the nested structure and hands it to that structure's own stream
// operator. A kind added here needs the same case in ReadSub. An unlisted kind fails and so stops
// the element.
bool WriteSub(CDataRecorder& r, const API_Element& e, const API_RecordField* f)
{
    using K = API_RecordFieldKind;
    switch (f->kind) {
        case K::StoryVisibility: return r << At<API_StoryVisibility>(e, f);
        case K::ExtendedPen: return r << At<API_ExtendedPenType>(e, f);
        case K::NoteType: return r << At<API_NoteType>(e, f);
        case K::MarkerData: return r << At<API_MarkerData>(e, f);
        case K::DimBase: return r << At<API_DimBase>(e, f);
        case K::Polygon: return r << At<API_Polygon>(e, f);
        case K::HatchOrientation: return r << At<API_HatchOrientation>(e, f);
        case K::RGBColor: return r << At<API_RGBColor>(e, f);
        case K::LinkToSettings: return r << At<API_LinkToSettings>(e, f);
        case K::PenOverride: return r << At<API_PenOverrideType>(e, f);
        case K::Coord: return r << At<API_Coord>(e, f);
        case K::Coord3D: return r << At<API_Coord3D>(e, f);
        case K::Tranmat: {
            // written as twelve doubles
            for (double d : At<API_Tranmat>(e, f).tmx)
                if (!(r << d)) return false;
            return true;
        }
        default: return false;
    }
}

bool ReadSub(CDataRecorder& r, API_Element& e, const API_RecordField* f)
{
    using K = API_RecordFieldKind;
    switch (f->kind) {
        case K::StoryVisibility: return r >> At<API_StoryVisibility>(e, f);
        case K::ExtendedPen: return r >> At<API_ExtendedPenType>(e, f);
        case K::NoteType: return r >> At<API_NoteType>(e, f);
        case K::MarkerData: return r >> At<API_MarkerData>(e, f);
        case K::DimBase: return r >> At<API_DimBase>(e, f);
        case K::Polygon: return r >> At<API_Polygon>(e, f);
        case K::HatchOrientation: return r >> At<API_HatchOrientation>(e, f);
        case K::RGBColor: return r >> At<API_RGBColor>(e, f);
        case K::LinkToSettings: return r >> At<API_LinkToSettings>(e, f);
        case K::PenOverride: return r >> At<API_PenOverrideType>(e, f);
        case K::Coord: return r >> At<API_Coord>(e, f);
        case K::Coord3D: return r >> At<API_Coord3D>(e, f);
        case K::Tranmat: return r >> At<API_Tranmat>(e, f);
        default: return false;
    }
}

// Record type 0 stands for the element header; the type parts are looked up under the element's
// type id.
const API_RecordField* Field(Int32 recordType, const Item& item) { return API_FindRecordField(recordType, item.offset); }

bool WriteItem(CDataRecorder& r, const API_Element& e, Int32 recordType, const Item& item)
{
    switch (item.w) {
        case W::ZeroI16: return r << static_cast<short>(0);
        case W::ZeroByte: return r << static_cast<unsigned char>(0);
        case W::OldI32:
        case W::OldObjByte:
        case W::OldObjTexts: return true;  // only in older records
        default: break;
    }
    const API_RecordField* f = Field(recordType, item);
    // An offset the host does not know makes the whole write fail. Values already written stay in
    // the stream, since there is no rewinding on the writing side.
    if (f == nullptr) return false;
    switch (item.w) {
        case W::I16: return r << static_cast<short>(At<Int16>(e, f));
        case W::I32: return r << static_cast<int>(At<Int32>(e, f));
        case W::U32: return r << static_cast<unsigned int>(At<UInt32>(e, f));
        case W::F64: return r << At<double>(e, f);
        case W::Bool: return WriteBool(r, At<bool>(e, f));
        case W::Byte: return r << At<unsigned char>(e, f);
        case W::I32asI16: return WriteI32asI16(r, At<Int32>(e, f));
        case W::Widened: return WriteWidened(r, At<Int32>(e, f));
        case W::Guid: return r << At<API_Guid>(e, f);
        case W::Sub: return WriteSub(r, e, f);
        default: return false;
    }
}

bool ReadItem(CDataRecorder& r, API_Element& e, Int32 recordType, const Item& item)
{
    switch (item.w) {
        case W::ZeroI16: {
            short s = 0;
            return r >> s;
        }
        case W::ZeroByte: {
            unsigned char b = 0;
            return r >> b;
        }
        case W::OldI32: {
            if (!OldVersion(r)) return true;
            int dropped = 0;
            return r >> dropped;
        }
        case W::OldObjByte: {
            if (!OldObjectVersion(r)) return true;
            unsigned char dropped = 0;
            return r >> dropped;
        }
        // These values still have to be consumed, or everything after them would be read from the
        // wrong place. The recorder returns the string in a buffer that is owned here and freed
        // with delete[].
        case W::OldObjTexts: {
            if (!OldObjectVersion(r)) return true;
            char* text = nullptr;
            if (!(r >> &text)) return false;
            delete[] text;
            API_Guid dropped;
            return r >> dropped;
        }
        default: break;
    }
    const API_RecordField* f = Field(recordType, item);
    if (f == nullptr) return false;
    switch (item.w) {
        // The value goes through a local of the recorder's own type and reaches the field only
        // after a successful read.
        case W::I16: {
            short v = 0;
            if (!(r >> v)) return false;
            At<Int16>(e, f) = v;
            return true;
        }
        case W::I32: {
            int v = 0;
            if (!(r >> v)) return false;
            At<Int32>(e, f) = v;
            return true;
        }
        case W::U32: {
            unsigned int v = 0;
            if (!(r >> v)) return false;
            At<UInt32>(e, f) = v;
            return true;
        }
        case W::F64: return r >> At<double>(e, f);
        case W::Bool: return ReadBool(r, At<bool>(e, f));
        case W::Byte: return r >> At<unsigned char>(e, f);
        // The restored code applies to the header field at offset 4 alone. The same low half in
        // any other field is kept as the plain sign-extended number.
        case W::I32asI16: {
            Int32 v = 0;
            if (!ReadI32asI16(r, v)) return false;
            // The variation keeps only its low half in the stream; the host's one code is restored.
            if (recordType == 0 && item.offset == 4 && v == static_cast<Int16>(kVariationSymb & 0xFFFF)) v = kVariationSymb;
            At<Int32>(e, f) = v;
            return true;
        }
        case W::Widened: return ReadWidened(r, At<Int32>(e, f));
        case W::Guid: return r >> At<API_Guid>(e, f);
        case W::Sub: return ReadSub(r, e, f);
        default: return false;
    }
}

bool WriteItems(CDataRecorder& r, const API_Element& e, Int32 recordType, const Item* items, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (!WriteItem(r, e, recordType, items[i])) return false;
    return true;
}

// Stops at the first failure and leaves e partly filled. The element reader therefore passes in a
// copy and not the caller's element.
bool ReadItems(CDataRecorder& r, API_Element& e, Int32 recordType, const Item* items, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (!ReadItem(r, e, recordType, items[i])) return false;
    return true;
}

// ---- parameter records ------------------------------------------------------------------------------------------------

GSSize HandleSize(const void* h) { return h ? BMGetHandleSize(reinterpret_cast<GSHandle>(const_cast<void*>(h))) : 0; }

// For arrays this decides the encoding: text cells are stored as raw bytes, cells of other kinds
// as one double after another.
bool IsTextKind(API_AddParID type) { return type == APIParT_CString || type == APIParT_Title; }

Int32 CountOf(const API_AddParType* const* params)
{
    return static_cast<Int32>(HandleSize(params) / static_cast<GSSize>(sizeof(API_AddParType)));
}

// Releases the nested handles of a record being read (it was filled by this reader only).
void ReleaseRead(API_AddParType& p)
{
    // The value holds a handle only for arrays; for single parameters the same member carries a
    // number or a text and must not be freed. The null tests rely on ReadParameter having zeroed
    // the record first.
    if (p.typeMod == API_ParArray && p.value.array != nullptr) BMKillHandle(&p.value.array);
    if (p.arrayDescriptions != nullptr) BMKillHandle(reinterpret_cast<GSHandle*>(&p.arrayDescriptions));
}

// On success the caller owns the handle. On failure it is freed here and *out is not touched. The
// caller checks n against the bytes left beforehand, so that a damaged length does not lead to a
// huge allocation.
bool ReadRawHandle(CDataRecorder& r, Int32 n, GSHandle* out)
{
    GSHandle h = BMAllocateHandle(n);
    if (h == nullptr) return false;
    if (!r.LoadData(*h, static_cast<UInt32>(n))) {
        BMKillHandle(&h);
        return false;
    }
    *out = h;
    return true;
}

bool ReadParameter(CDataRecorder& r, API_AddParType& p)
{
    // Zeroing comes before anything can fail, so that ReleaseRead finds null for each handle not
    // yet allocated.
    std::memset(static_cast<void*>(&p), 0, sizeof p);
    // Each parameter record states its own version, so the version of the previous record must not
    // carry over. The oldest one applies until a marker says otherwise.
    r.recordVersion = kOldestElementVersion;
    int first = 0;
    if (!(r >> first)) return false;
    bool marked = false;
    int type = first;
    // A negative first integer is a marker with the version in its low byte, followed by the type.
    // 0xFFFFFFEC has the low byte 0xEC, which is version -20. A first integer of 0 or more is
    // already the type of a record without a marker, so type ids cannot be negative.
    if (first < 0) {
        const Int8 version = static_cast<Int8>(static_cast<UInt32>(first) & 0xFF);
        if (version < kCurrentElementVersion || version > kOldestElementVersion) return false;  // unknown format
        r.recordVersion = version;
        marked = true;
        if (!(r >> type)) return false;
    }
    p.typeID = type;
    short index = 0, typeMod = 0, flags = 0, reserved16 = 0;
    int dim1 = 0, dim2 = 0, reserved32 = 0;
    if (!(r >> index) || !(r >> typeMod)) return false;
    p.index = index;
    p.typeMod = typeMod;
    if (!r.ReadString(p.name, API_NameLen)) return false;
    if (!ReadFixedUnits(r, p.uDescname, API_UAddParStrLen)) return false;
    if (!(r >> dim1) || !(r >> dim2) || !(r >> flags) || !(r >> reserved16) || !(r >> reserved32)) return false;
    p.dim1 = dim1;
    p.dim2 = dim2;
    p.flags = flags;
    p.reserved16 = reserved16;
    p.reserved32 = reserved32;
    const bool array = p.typeMod == API_ParArray;
    Int64 cells = 0;
    if (array) {
        if (dim1 < 0 || dim2 < 0) return false;
        // A second dimension of 0 counts as 1, so 5 by 0 is five cells and 3 by 4 is twelve. The
        // product is formed in 64 bits, since two large 32-bit dimensions would overflow before
        // the limit is checked.
        cells = static_cast<Int64>(dim1) * std::max(dim2, 1);
        if (cells > kMaxArrayCells) return false;
    }

    // Records without a marker, and marked ones of the oldest version, have neither the value
    // description nor the cell descriptions. Looking for them there would consume part of the
    // value.
    if (marked && r.recordVersion != kOldestElementVersion) {
        if (!ReadFixedUnits(r, p.valueDescription, API_UAddParStrLen)) return false;
        int n = 0;
        if (!(r >> n) || n < 0 || static_cast<UInt32>(n) > r.GetBytesLeft()) return false;
        if (n > 0) {
            GSHandle desc = nullptr;
            if (!ReadRawHandle(r, n, &desc)) return false;
            p.arrayDescriptions = reinterpret_cast<char16_t**>(desc);
            // One text per cell, each ended by a zero unit; anything else becomes empty texts.
            const GSSize units = n / 2;
            Int64 zeros = 0;
            for (GSSize k = 0; k < units; ++k)
                if ((*p.arrayDescriptions)[k] == 0) ++zeros;
            // Three cells holding "A", "" and "BC" take six units with three zeros, so the block
            // is kept. With only two zeros in six units it is replaced by a new block of 3 * 2 = 6
            // bytes, one unit for each cell.
            if (units != cells && zeros != cells) {
                GSHandle fresh = BMAllocateHandle(static_cast<GSSize>(cells * 2));
                BMKillHandle(&desc);
                // The old block is already gone, so the record is pointed at the new one even when
                // that is null. This must happen before the failure return.
                p.arrayDescriptions = reinterpret_cast<char16_t**>(fresh);
                if (fresh == nullptr && cells > 0) return false;
            }
        }
    }

    if (array) {
        int n = 0;
        // From here on the record may own a description block, so each failing path calls
        // ReleaseRead before it returns false.
        if (!(r >> n) || n < 0) return ReleaseRead(p), false;
        const bool text = IsTextKind(p.typeID);
        // Numeric arrays have only whole doubles in the stream: a stored size of 20 means 16 bytes
        // to read, although the handle is allocated with 20. The check against the bytes left
        // comes before the allocation.
        const UInt32 streamBytes = text ? static_cast<UInt32>(n) : static_cast<UInt32>(n / 8) * 8;
        if (streamBytes > r.GetBytesLeft()) return ReleaseRead(p), false;
        GSHandle value = BMAllocateHandle(n);
        if (value == nullptr) return ReleaseRead(p), false;
        // The handle is attached before its content is read, so that ReleaseRead frees it when a
        // later read fails.
        p.value.array = value;
        if (text) {
            if (!r.LoadData(*value, static_cast<UInt32>(n))) return ReleaseRead(p), false;
        } else {
            double* d = reinterpret_cast<double*>(*value);
            for (int k = 0; k < n / 8; ++k)
                if (!(r >> d[k])) return ReleaseRead(p), false;
        }
        return true;
    }
    switch (p.typeID) {
        case APIParT_Undefined:
        case APIParT_Separator: return true;
        case APIParT_CString:
        case APIParT_Title: {
            int c = 0;
            // The count is in 16-bit units. Doubling it in 64 bits keeps a large count from
            // wrapping round and passing the check.
            if (!(r >> c) || c < 0 || static_cast<UInt64>(c) * 2 > r.GetBytesLeft()) return ReleaseRead(p), false;
            std::vector<unsigned short> units(static_cast<size_t>(c));
            if (c > 0 && !r.LoadData(units.data(), static_cast<UInt32>(c) * 2)) return ReleaseRead(p), false;
            // All c units have been consumed even when the text is longer than the field. Only the
            // copy is cut, so the next record still starts at the right place.
            const int kept = std::min(c, API_UAddParStrLen - 1);
            for (int k = 0; k < kept; ++k) p.value.uStr[k] = units[static_cast<size_t>(k)];
            p.value.uStr[kept] = 0;
            return true;
        }
        default: return (r >> p.value.real) || (ReleaseRead(p), false);
    }
}

}  // namespace

// ---- element record -----------------------------------------------------------------------------------------------

bool operator<<(CDataRecorder& recorder, const API_Element& element)
{
    // The version goes into the recorder as well as the stream, because the version tests of this
    // file read it from the recorder.
    recorder.recordVersion = kCurrentElementVersion;
    if (!(recorder << static_cast<unsigned char>(static_cast<UInt8>(kCurrentElementVersion)))) return false;
    if (!WriteItems(recorder, element, 0, kHeader, std::size(kHeader))) return false;
    const auto part = TypePart(element.header.typeID);
    return WriteItems(recorder, element, element.header.typeID, part.first, part.second);
}

bool operator>>(CDataRecorder& recorder, API_Element& element)
{
    ReadGuard guard(recorder);
    // Reading starts from a copy of the caller's element, so fields that are not part of the
    // stream keep their values, and a failed read leaves the element unchanged.
    API_Element read = element;
    recorder.recordVersion = kOldestElementVersion;
    unsigned char firstByte = 0;
    if (!(recorder >> firstByte)) return guard.Fail();
    const Item* header = kHeader;
    size_t headerCount = std::size(kHeader);
    // The top bit of the first byte tells the formats apart. 0xEC is a version byte; 5 means a
    // record of the oldest version with no version byte, and 5 is already the value of the first
    // header field. That entry is then skipped, since its byte has been consumed.
    if (firstByte >= 0x80) {
        const Int8 version = static_cast<Int8>(firstByte);
        if (version < kCurrentElementVersion || version > kOldestElementVersion) return guard.Fail();
        recorder.recordVersion = version;
    } else {
        read.header.drwIndex = firstByte;  // field 2: no version byte
        ++header;
        --headerCount;
    }
    if (!ReadItems(recorder, read, 0, header, headerCount)) return guard.Fail();
    // The type comes from the header just read and not from the caller's element, so the header
    // has to be complete before this point.
    const auto part = TypePart(read.header.typeID);
    if (!ReadItems(recorder, read, read.header.typeID, part.first, part.second)) return guard.Fail();
    element = read;
    return true;
}

// ---- sub-records -------------------------------------------------------------------------------------------------------

bool operator<<(CDataRecorder& r, const API_StoryVisibility& v)
{
    // The && chain fixes the stream order and stops at the first failing write. The nested writers
    // below work the same way, and their readers take the values in the same order.
    return WriteBool(r, v.showOnHome) && WriteBool(r, v.showAllAbove) && WriteBool(r, v.showAllBelow) &&
           (r << static_cast<short>(v.showRelAbove)) && (r << static_cast<short>(v.showRelBelow));
}

bool operator>>(CDataRecorder& r, API_StoryVisibility& v)
{
    // The nested readers that read straight into fields use a copy and assign it at the end, so a
    // failure halfway leaves the caller's value whole.
    API_StoryVisibility t = v;
    short above = 0, below = 0;
    if (!ReadBool(r, t.showOnHome) || !ReadBool(r, t.showAllAbove) || !ReadBool(r, t.showAllBelow) || !(r >> above) ||
        !(r >> below))
        return false;
    t.showRelAbove = above;
    t.showRelBelow = below;
    v = t;
    return true;
}

bool operator<<(CDataRecorder& r, const API_DimBase& v)
{
    // The literal 0 puts a 32-bit zero after the guid. It has to remain an int, because the reader
    // takes four bytes at this place and drops them.
    return (r << v.guid) && (r << 0) && (r << static_cast<int>(v.inIndex)) && WriteBool(r, v.onHotspot) &&
           (r << static_cast<unsigned int>(v.line)) && (r << static_cast<short>(v.node_typ)) &&
           (r << static_cast<short>(v.node_status)) && (r << static_cast<unsigned char>(v.special)) &&
           WriteI32asI16(r, v.base) && (r << v.loc) && (r << v.loc3D);
}

bool operator>>(CDataRecorder& r, API_DimBase& v)
{
    API_DimBase t = v;
    int zero = 0, inIndex = 0;
    unsigned int line = 0;
    short typ = 0, status = 0;
    unsigned char special = 0;
    if (!(r >> t.guid) || !(r >> zero) || !(r >> inIndex) || !ReadBool(r, t.onHotspot) || !(r >> line) || !(r >> typ) ||
        !(r >> status) || !(r >> special) || !ReadI32asI16(r, t.base) || !(r >> t.loc) || !(r >> t.loc3D))
        return false;
    t.inIndex = inIndex;
    t.line = line;
    t.node_typ = typ;
    t.node_status = status;
    t.special = special;
    v = t;
    return true;
}

bool operator<<(CDataRecorder& r, const API_MarkerData& v)
{
    return WriteI32asI16(r, v.markerType) && (r << static_cast<short>(v.markerPen)) && (r << v.markerSize);
}

bool operator>>(CDataRecorder& r, API_MarkerData& v)
{
    API_MarkerData t = v;
    short pen = 0;
    if (!ReadI32asI16(r, t.markerType) || !(r >> pen) || !(r >> t.markerSize)) return false;
    t.markerPen = pen;
    v = t;
    return true;
}

bool operator<<(CDataRecorder& r, const API_NoteType& v)
{
    return (r << static_cast<short>(v.notePen)) && (r << static_cast<int>(v.noteFont)) &&
           (r << static_cast<short>(v.noteStyle)) && (r << v.noteSize) && (r << v.noteAngle) && (r << v.notePos) &&
           WriteFixedChars(r, v.noteText, sizeof v.noteText) && WriteI32asI16(r, v.noteAnchor) &&
           WriteBool(r, v.noteFixed) && (r << static_cast<short>(v.noteFrame)) && WriteBool(r, v.noteBackground) &&
           WriteBool(r, v.noteUseLeader) && (r << static_cast<short>(v.noteLeaderPen)) &&
           (r << static_cast<short>(v.noteLeaderShape));
}

bool operator>>(CDataRecorder& r, API_NoteType& v)
{
    API_NoteType t = v;
    short pen = 0, style = 0, frame = 0, leaderPen = 0, leaderShape = 0;
    int font = 0;
    char text[sizeof t.noteText] = {};
    if (!(r >> pen) || !(r >> font) || !(r >> style) || !(r >> t.noteSize) || !(r >> t.noteAngle) || !(r >> t.notePos) ||
        !r.ReadString(text, static_cast<Int32>(sizeof text)) || !ReadI32asI16(r, t.noteAnchor) ||
        !ReadBool(r, t.noteFixed) || !(r >> frame) || !ReadBool(r, t.noteBackground) || !ReadBool(r, t.noteUseLeader) ||
        !(r >> leaderPen) || !(r >> leaderShape))
        return false;
    t.notePen = pen;
    t.noteFont = font;
    t.noteStyle = style;
    // Copies the whole array, zeros included, so nothing of the previous text remains after a
    // shorter one.
    std::memcpy(t.noteText, text, sizeof text);
    t.noteFrame = frame;
    t.noteLeaderPen = leaderPen;
    t.noteLeaderShape = leaderShape;
    v = t;
    return true;
}

bool operator<<(CDataRecorder& r, const API_ExtendedPenType& v)
{
    // This record has no version dependence and no marker: two 16-bit values, read back into
    // locals and assigned only once both have arrived.
    return (r << static_cast<short>(v.penIndex)) && (r << static_cast<short>(v.colorOverridePen));
}

bool operator>>(CDataRecorder& r, API_ExtendedPenType& v)
{
    short a = 0, b = 0;
    if (!(r >> a) || !(r >> b)) return false;
    v.penIndex = a;
    v.colorOverridePen = b;
    return true;
}

bool operator<<(CDataRecorder& r, const API_Polygon& v)
{
    // Only the three counts are stored; the coordinates themselves are not part of this record.
    return (r << static_cast<int>(v.nCoords)) && (r << static_cast<int>(v.nSubPolys)) && (r << static_cast<int>(v.nArcs));
}

bool operator>>(CDataRecorder& r, API_Polygon& v)
{
    int a = 0, b = 0, c = 0;
    if (!(r >> a) || !(r >> b) || !(r >> c)) return false;
    v.nCoords = a;
    v.nSubPolys = b;
    v.nArcs = c;
    return true;
}

bool operator<<(CDataRecorder& r, const API_HatchOrientation& v)
{
    // the doubles at 40 and 48 change places in the stream
    return WriteI32asI16(r, v.type) && (r << static_cast<short>(v.flags)) && (r << static_cast<int>(v.kind)) &&
           (r << v.origo) && (r << v.matrix00) && (r << v.matrix10) && (r << v.matrix01) && (r << v.matrix11) &&
           (r << v.innerRadius);
}

bool operator>>(CDataRecorder& r, API_HatchOrientation& v)
{
    API_HatchOrientation t = v;
    short flags = 0;
    int kind = 0;
    // matrix10 comes before matrix01, as in the writer. Sorting the two into their usual order
    // here would transpose the matrix.
    if (!ReadI32asI16(r, t.type) || !(r >> flags) || !(r >> kind) || !(r >> t.origo) || !(r >> t.matrix00) ||
        !(r >> t.matrix10) || !(r >> t.matrix01) || !(r >> t.matrix11) || !(r >> t.innerRadius))
        return false;
    t.flags = flags;
    t.kind = kind;
    v = t;
    return true;
}

bool operator<<(CDataRecorder& r, const API_RGBColor& v) { return (r << v.f_red) && (r << v.f_green) && (r << v.f_blue); }

bool operator>>(CDataRecorder& r, API_RGBColor& v)
{
    API_RGBColor t = v;
    if (!(r >> t.f_red) || !(r >> t.f_green) || !(r >> t.f_blue)) return false;
    v = t;
    return true;
}

bool operator<<(CDataRecorder& r, const API_LinkToSettings& v)
{
    return (r << static_cast<short>(v.linkKind)) && WriteBool(r, v.linked);
}

bool operator>>(CDataRecorder& r, API_LinkToSettings& v)
{
    short kind = 0;
    bool linked = false;
    if (!(r >> kind) || !ReadBool(r, linked)) return false;
    v.linkKind = kind;
    v.linked = linked;
    return true;
}

bool operator<<(CDataRecorder& r, const API_PenOverrideType& v)
{
    return (r << static_cast<short>(v.cutFillPen)) && (r << static_cast<short>(v.cutFillBackgroundPen)) &&
           WriteBool(r, v.overrideCutFillPen) && WriteBool(r, v.overrideCutFillBackPen);
}

bool operator>>(CDataRecorder& r, API_PenOverrideType& v)
{
    API_PenOverrideType t = v;
    short a = 0, b = 0;
    if (!(r >> a) || !(r >> b) || !ReadBool(r, t.overrideCutFillPen) || !ReadBool(r, t.overrideCutFillBackPen)) return false;
    t.cutFillPen = a;
    t.cutFillBackgroundPen = b;
    v = t;
    return true;
}

bool operator<<(CDataRecorder& r, const API_OverriddenAttribute& v)
{
    // The index has no version of its own. When read back, its width follows the version the
    // recorder holds at that moment, so this record has to be read within, or directly after, a
    // record that sets it.
    return WriteWidened(r, v.attributeIndex) && WriteBool(r, v.overridden);
}

bool operator>>(CDataRecorder& r, API_OverriddenAttribute& v)
{
    API_OverriddenAttribute t = v;
    if (!ReadWidened(r, t.attributeIndex) || !ReadBool(r, t.overridden)) return false;
    v = t;
    return true;
}

bool operator<<(CDataRecorder& r, const API_Tranmat& v)
{
    for (double d : v.tmx)
        if (!(r << d)) return false;
    return true;
}

bool operator>>(CDataRecorder& r, API_Tranmat& v)
{
    API_Tranmat t = v;
    for (double& d : t.tmx)
        if (!(r >> d)) return false;
    v = t;
    return true;
}

// ---- parameter records and lists -----------------------------------------------------------------------------------------

bool operator<<(CDataRecorder& r, const API_AddParType& p)
{
    if (!(r << HostRecordEncoding::kParameterMarker) || !(r << static_cast<int>(p.typeID)) ||
        !(r << static_cast<short>(p.index)) || !(r << static_cast<short>(p.typeMod)) ||
        !WriteFixedChars(r, p.name, API_NameLen) || !WriteFixedUnits(r, p.uDescname, API_UAddParStrLen) ||
        !(r << static_cast<int>(p.dim1)) || !(r << static_cast<int>(p.dim2)) || !(r << static_cast<short>(p.flags)) ||
        !(r << static_cast<short>(p.reserved16)) || !(r << static_cast<int>(p.reserved32)) ||
        !WriteFixedUnits(r, p.valueDescription, API_UAddParStrLen))
        return false;
    // The size in bytes is always written, 0 for a null handle, because the reader expects a
    // length in every current record, array or not.
    const GSSize descBytes = HandleSize(p.arrayDescriptions);
    if (!(r << static_cast<int>(descBytes)) || (descBytes > 0 && !WriteBytes(r, *p.arrayDescriptions, static_cast<UInt32>(descBytes))))
        return false;
    if (p.typeMod == API_ParArray) {
        // The full handle size is written, but for numbers only n / 8 doubles follow, which
        // matches how ReadParameter works out the bytes to expect.
        const GSSize n = HandleSize(p.value.array);
        if (!(r << static_cast<int>(n))) return false;
        if (IsTextKind(p.typeID)) return n == 0 || WriteBytes(r, *p.value.array, static_cast<UInt32>(n));
        const double* d = n > 0 ? reinterpret_cast<const double*>(*p.value.array) : nullptr;
        for (GSSize k = 0; k < n / 8; ++k)
            if (!(r << d[k])) return false;
        return true;
    }
    // The cases must match the last switch of ReadParameter. Undefined and separator parameters
    // have no value in the stream, so writing one would shift every record behind them.
    switch (p.typeID) {
        case APIParT_Undefined:
        case APIParT_Separator: return true;
        case APIParT_CString:
        case APIParT_Title: return WriteFixedUnits(r, p.value.uStr, API_UAddParStrLen);
        default: return r << p.value.real;
    }
}

bool operator>>(CDataRecorder& r, API_AddParType& p)
{
    ReadGuard guard(r);
    API_AddParType read;
    if (!ReadParameter(r, read)) return guard.Fail();
    // A plain copy: p takes over the handles allocated while reading. Handles p held before are
    // not released here, so the caller deals with them first.
    p = read;
    return true;
}

bool operator<<(CDataRecorder& r, const API_AddParType* const* params)
{
    // The count comes from the size of the handle, so a null list is written as 0 and no records.
    const Int32 count = CountOf(params);
    if (!(r << static_cast<int>(count))) return false;
    for (Int32 i = 0; i < count; ++i)
        if (!(r << (*params)[i])) return false;
    return true;
}

bool operator<<(CDataRecorder& r, API_AddParType** params)
{
    return r << static_cast<const API_AddParType* const*>(params);
}

bool operator>>(CDataRecorder& r, API_AddParType*** params)
{
    if (params == nullptr) return false;
    ReadGuard guard(r);
    int count = 0;
    if (!(r >> count)) return guard.Fail();
    // An empty list allocates nothing and leaves *params as it was, so the caller should set it to
    // null beforehand.
    if (count == 0) return true;
    // The count is checked before the allocation. At 32 bytes or more for each record, a count of
    // 100 needs at least 3200 bytes left in the stream.
    if (count < 0 || count > HostRecordEncoding::kMaxParameterCount ||
        static_cast<UInt64>(count) * kSmallestParameterRecord > r.GetBytesLeft())
        return guard.Fail();
    auto** list = reinterpret_cast<API_AddParType**>(BMAllocateHandle(count * static_cast<GSSize>(sizeof(API_AddParType))));
    if (list == nullptr) return guard.Fail();
    for (int i = 0; i < count; ++i) {
        if (!ReadParameter(r, (*list)[i])) {
            ACAPI_DisposeAddParHdl(&list);
            return guard.Fail();
        }
    }
    *params = list;
    return true;
}
