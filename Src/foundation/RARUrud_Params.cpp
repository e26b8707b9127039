// RARUrud: parameter utilities. Lookups by name, array values, copies and comparisons of parameter
// lists, bringing stored lists up to the loaded library, library-part identity, and running a library
// part's parameter script through the object tool's default.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "IO/Location.hpp"
#include "foundation/RARUrud.hpp"

// Reads, compares, copies and rebuilds library part parameter lists held in memory handles, and
// runs a library part's parameter script by way of the object tool's default settings. List
// lengths and array bounds are mostly taken from handle sizes, with the small helpers in the
// unnamed namespaces doing the conversion between handles and vectors. When a stored list no
// longer matches its library part, a fresh library list is fetched, stored values are moved into
// it by name, and it replaces the stored one. The static members hold one tool default between
// StoreDefaultElem and RestoreDefaultElem, and UpdateParameters2 checks that store before deciding
// whether to save the default itself.
bool RARUrud::defElemInitialized = false;
// True from a successful StoreDefaultElem until RestoreDefaultElem; while it is set, defElemMemo
// owns handles that still have to be released.
bool RARUrud::defElemStored = false;
API_Element RARUrud::defElem;
API_Element RARUrud::defElemMask;
API_ElementMemo RARUrud::defElemMemo{};

namespace {

constexpr double kValueEps = 0.00001;

// The length comes from the byte size of the handle, so it holds even where no separate count is
// at hand. A null list counts as empty, which lets callers loop over it without a check of their
// own.
Int32 Count(const API_AddParType* const* params)
{
    if (params == nullptr) return 0;
    return BMGetHandleSize(reinterpret_cast<GSHandle>(const_cast<API_AddParType**>(params))) /
           static_cast<GSSize>(sizeof(API_AddParType));
}

// The name field may be filled to its last byte without a terminator, so the read is bounded by
// API_NameLen.
std::string NameOf(const API_AddParType& p) { return std::string(p.name, strnlen(p.name, API_NameLen)); }

// Case matters here, as it does in the index lookups; list comparison and value transfer into a
// library list use SameNameNoCase instead.
bool SameName(const char* name, const API_AddParType& p)
{
    return name != nullptr && NameOf(p) == name;
}

bool SameNameNoCase(const API_AddParType& a, const API_AddParType& b)
{
    return CHCompareCStrings(NameOf(a).c_str(), NameOf(b).c_str(), CS_CaseInsensitive) == 0;
}

bool IsTextKind(API_AddParID type) { return type == APIParT_CString || type == APIParT_Title; }

bool IsNumericKind(API_AddParID type)
{
    // Both ranges depend on the order of the API's enumerators. A type lying between the two
    // ranges is not numeric for this file.
    return (type >= APIParT_Integer && type <= APIParT_RealNum) || (type >= APIParT_LineTyp && type <= APIParT_PenCol) ||
           type == APIParT_Boolean;
}

// A dim2 of 0 marks a one-dimensional array, which is laid out as a single column. Index
// arithmetic has to go through this function, or each row would start at element 0.
Int32 Columns(Int32 dim2) { return std::max(dim2, 1); }

Int64 Cells(const API_AddParType& p)
{
    if (p.dim1 < 1) return 0;
    // Widened before multiplying so that large dimensions do not overflow 32 bits.
    return static_cast<Int64>(p.dim1) * Columns(p.dim2);
}

GSSize HandleSize(const void* handle)
{
    if (handle == nullptr) return 0;
    return BMGetHandleSize(reinterpret_cast<GSHandle>(const_cast<void*>(handle)));
}

// The texts of a text array handle, at most `limit` of them; texts the handle does not hold are empty.
std::vector<std::u16string> ReadTexts(GSHandle handle, Int64 limit)
{
    std::vector<std::u16string> out;
    const GSSize units = HandleSize(handle) / 2;
    const char16_t* u = handle ? reinterpret_cast<const char16_t*>(*handle) : nullptr;
    GSSize pos = 0;
    // The loop runs to the limit even after the data has ended, so the result has exactly that
    // many entries and callers can index it by row and column. The units a, 0, b, c, 0 with a
    // limit of 3 give "a", "bc" and an empty text.
    for (Int64 k = 0; k < limit; ++k) {
        std::u16string s;
        while (pos < units && u[pos] != 0) s.push_back(u[pos++]);
        if (pos < units) ++pos;  // the terminator
        out.push_back(std::move(s));
    }
    return out;
}

// The doubles of a numeric array handle.
std::vector<double> ReadReals(GSHandle handle)
{
    // Sized by the handle and not by the dimensions of the parameter, so the result can be shorter
    // than rows times columns. Callers must check the index; leftover bytes that do not fill a
    // double are dropped.
    std::vector<double> out(static_cast<size_t>(HandleSize(handle)) / sizeof(double));
    if (!out.empty()) std::memcpy(out.data(), *handle, out.size() * sizeof(double));
    return out;
}

// A handle of `count` elements of `size` bytes; null when that is more than a handle holds.
GSHandle AllocateElements(std::size_t count, std::size_t size)
{
    GSSize bytes = 0;
    return RARUrud::HandleBytes(count, size, &bytes) ? BMAllocateHandle(bytes) : nullptr;
}

// Packs the texts one after another, each closed by a zero unit, in the layout ReadTexts takes
// apart. "a" and "bc" need 2 + 3 = 5 units. The first pass measures, the second writes.
GSHandle TextsToHandle(const std::vector<std::u16string>& texts)
{
    size_t units = 0;
    for (const auto& t : texts) units += t.size() + 1;
    GSHandle h = AllocateElements(units, sizeof(char16_t));
    if (h == nullptr) return nullptr;
    char16_t* dst = reinterpret_cast<char16_t*>(*h);
    for (const auto& t : texts) {
        std::copy(t.begin(), t.end(), dst);
        dst += t.size();
        *dst++ = 0;
    }
    return h;
}

GSHandle RealsToHandle(const std::vector<double>& values)
{
    GSHandle h = AllocateElements(values.size(), sizeof(double));
    if (h != nullptr && !values.empty()) std::memcpy(*h, values.data(), values.size() * sizeof(double));
    return h;
}

// Call it for array parameters only: value shares its storage between the number, the text and the
// handle, so a single number would be released as if it were a handle.
void KillValue(API_AddParType& p)
{
    if (p.value.array != nullptr) BMKillHandle(&p.value.array);
}

void KillDescriptions(API_AddParType& p)
{
    if (p.arrayDescriptions != nullptr) BMKillHandle(reinterpret_cast<GSHandle*>(&p.arrayDescriptions));
}

// A null source gives null without counting as a failure. The flag is set on error but not cleared
// on success, so several copies can share one flag that is checked once at the end.
GSHandle CopyHandle(GSHandle source, bool* failed)
{
    if (source == nullptr) return nullptr;
    GSHandle copy = nullptr;
    if (BMHandleToHandle(source, &copy) != NoError) {
        *failed = true;
        return nullptr;
    }
    return copy;
}

std::u16string FixedText(const char16_t* units, size_t capacity)
{
    size_t n = 0;
    while (n < capacity && units[n] != 0) ++n;
    // At most capacity - 1 units are kept, so a field filled to the end without a terminator loses
    // its last unit, just as if it had been terminated there.
    return std::u16string(units, std::min(n, capacity - 1));
}

}  // namespace

// ---- lookups ------------------------------------------------------------------------------------------

Int32 RARUrud::GetParamIndex(const char* name, const API_ElementMemo& memo, Int32 count)
{
    if (memo.params == nullptr) return -1;
    // A count larger than the list is cut down to the real length, so the caller's number cannot
    // push the search past the handle.
    count = std::min(count, Count(memo.params));
    for (Int32 i = 0; i < count; ++i)
        if (SameName(name, (*memo.params)[i])) return i;
    return -1;
}

Int32 RARUrud::GetParamIndex(const char* name, const API_ElementMemo& memo)
{
    return GetParamIndex(name, static_cast<const API_AddParType* const*>(memo.params));
}

Int32 RARUrud::GetParamIndex(const char* name, const API_ElementMemo* memo)
{
    return memo == nullptr ? -1 : GetParamIndex(name, *memo);
}

Int32 RARUrud::GetParamIndex(const char* name, API_AddParType** params)
{
    // The cast selects the const overload. Without it the call would resolve to this same function
    // and recurse without end.
    return GetParamIndex(name, static_cast<const API_AddParType* const*>(params));
}

// Returns the first exact match, so with duplicate names the later ones cannot be reached by this
// lookup. A null name or list gives -1.
Int32 RARUrud::GetParamIndex(const char* name, const API_AddParType* const* params)
{
    const Int32 n = Count(params);
    for (Int32 i = 0; i < n; ++i)
        if (SameName(name, (*params)[i])) return i;
    return -1;
}

// Resolves many names in one pass over the parameters. Each parameter fills at most one open slot,
// so a name asked for twice gets the first and second parameter of that name: with "A" at 0 and 4,
// asking for A, A yields 0 and 4. Names that are empty or not found keep -1.
void RARUrud::GetParamIndexes(const GS::Array<GS::UniString>& names, GS::Array<int>& indexes,
                              const API_AddParType* const* params)
{
    indexes.Clear();
    for (UInt32 k = 0; k < names.GetSize(); ++k) indexes.Push(-1);
    const Int32 n = Count(params);
    for (Int32 i = 0; i < n; ++i) {
        const GS::UniString parName = GS::UniString::FromUtf8(NameOf((*params)[i]));
        bool anyOpen = false;
        for (UInt32 k = 0; k < names.GetSize(); ++k) {
            if (names[k].IsEmpty() || indexes[k] >= 0) continue;
            anyOpen = true;
            if (names[k] == parName) {
                indexes[k] = i;
                break;
            }
        }
        // No name was still waiting when this parameter was examined, so the rest of the list need
        // not be read.
        if (!anyOpen) return;
    }
}

// Follows the same matching rules as the array form, for a plain table of fixed-length names. The
// indexes buffer must have room for count entries; nothing is written to it when count is below 1.
void RARUrud::GetParamIndexes(const char (*names)[API_NameLen], Int32 count, Int32* indexes,
                              const API_AddParType* const* params)
{
    if (names == nullptr || indexes == nullptr || count < 1) return;
    for (Int32 k = 0; k < count; ++k) indexes[k] = -1;
    const Int32 n = Count(params);
    for (Int32 i = 0; i < n; ++i) {
        const std::string parName = NameOf((*params)[i]);
        bool anyOpen = false;
        for (Int32 k = 0; k < count; ++k) {
            // A name in the table may also fill its row without a terminator, hence the bounded
            // length.
            const std::string name(names[k], strnlen(names[k], API_NameLen));
            if (name.empty() || indexes[k] >= 0) continue;
            anyOpen = true;
            if (name == parName) {
                indexes[k] = i;
                break;
            }
        }
        if (!anyOpen) return;
    }
}

// Fetches the whole list just for its count and releases it again. -1 means that the library part
// could not be read, as opposed to 0 for one without parameters.
Int32 RARUrud::GetParamsNum(Int32 libInd)
{
    double a = 0.0, b = 0.0;
    Int32 n = 0;
    API_AddParType** params = nullptr;
    if (ACAPI_LibPart_GetParams(libInd, &a, &b, &n, &params) != NoError) {
        ACAPI_DisposeAddParHdl(&params);
        return -1;
    }
    ACAPI_DisposeAddParHdl(&params);
    return n;
}

// Compares with column 0 of an entry when byKey is set, otherwise with column 1. Entries too short
// to have that column are passed over.
Int32 RARUrud::GetAutoTextIndex(const GS::Array<GS::ArrayFB<GS::UniString, 3u>>& entries, const char* text, bool byKey)
{
    if (text == nullptr) return -1;
    const GS::UniString wanted(text);
    const UInt32 column = byKey ? 0 : 1;
    for (UInt32 i = 0; i < entries.GetSize(); ++i)
        if (entries[i].GetSize() > column && entries[i][column] == wanted) return static_cast<Int32>(i);
    return -1;
}

// ---- array values ---------------------------------------------------------------------------------------

void RARUrud::GetParamArray(const API_AddParType& param, GS::PagedArray<GS::UniString, 8u>& texts)
{
    // The results are appended to texts, so a caller that reuses the array has to clear it first.
    // Numeric cells the handle does not cover come out as the text of 0.0, which keeps the number
    // of results equal to rows times columns.
    const Int64 cells = Cells(param);
    if (cells < 1 || param.value.array == nullptr) return;
    if (IsTextKind(param.typeID)) {
        for (auto& t : ReadTexts(param.value.array, cells)) texts.Push(GS::UniString(t));
    } else {
        std::vector<double> reals = ReadReals(param.value.array);
        for (Int64 k = 0; k < cells; ++k)
            texts.Push(GS::ValueToUniString(k < static_cast<Int64>(reals.size()) ? reals[static_cast<size_t>(k)] : 0.0));
    }
}

namespace {

// Steps 1 and 4 of both SetParamArray forms; returns the number of trailing empty elements. A column
// count below 1 counts as 1 for the division and the padding.
Int64 PrepareArray(API_AddParType& param, Int64 count, Int32 columns, Int32 sourceColumns, Int32* effectiveColumns)
{
    // A column count of 0 means that the parameter keeps its present dim2.
    if (columns == 0) columns = param.dim2;
    param.dim2 = columns;
    const Int32 cols = Columns(columns);
    // An empty list still gets one row of empty elements, so the new handle is not of zero size.
    Int64 padding = count == 0 ? cols : 0;
    if (sourceColumns > 0 && sourceColumns < cols) padding += (count / sourceColumns) * (cols - sourceColumns);
    *effectiveColumns = cols;
    return padding;
}

}  // namespace

void RARUrud::SetParamArray(API_AddParType& param, const GS::PagedArray<GS::UniString, 8u>& texts, Int32 columns,
                            Int32 sourceColumns)
{
    const Int64 count = texts.GetSize();
    // A shallow copy that shares the old array handle. It only serves to work out the new dim2, so
    // param stays untouched until the new handle exists.
    API_AddParType next = param;
    Int32 cols = 1;
    const Int64 padding = PrepareArray(next, count, columns, sourceColumns, &cols);
    GSSize least = 0;  // every element takes at least its terminator
    // Rejects sizes no handle can hold before the vector below reserves memory for them. The exact
    // size, which depends on the text lengths, is checked again in TextsToHandle.
    if (!HandleBytes(static_cast<std::size_t>(count + padding), sizeof(char16_t), &least)) return;
    std::vector<std::u16string> all;
    all.reserve(static_cast<size_t>(count + padding));
    for (UInt32 i = 0; i < texts.GetSize(); ++i) all.push_back(texts[i].Std());
    all.resize(static_cast<size_t>(count + padding));
    GSHandle h = TextsToHandle(all);
    if (h == nullptr) return;  // nothing changed
    // The old array is released only once its replacement has been built; from here on nothing can
    // fail, so dimensions and handle change together.
    KillValue(param);
    param.dim2 = next.dim2;
    param.dim1 = static_cast<Int32>(count / cols);
    param.value.array = h;
}

void RARUrud::SetParamArray(API_AddParType& param, const GS::PagedArray<double, 8u>& values, Int32 columns,
                            Int32 sourceColumns)
{
    const Int64 count = values.GetSize();
    API_AddParType next = param;
    Int32 cols = 1;
    const Int64 padding = PrepareArray(next, count, columns, sourceColumns, &cols);
    GSSize bytes = 0;
    // Here the check is exact, since each element takes the same number of bytes.
    if (!HandleBytes(static_cast<std::size_t>(count + padding), sizeof(double), &bytes)) return;
    std::vector<double> all;
    all.reserve(static_cast<size_t>(count + padding));
    for (UInt32 i = 0; i < values.GetSize(); ++i) all.push_back(values[i]);
    all.resize(static_cast<size_t>(count + padding), 0.0);
    GSHandle h = RealsToHandle(all);
    if (h == nullptr) return;
    KillValue(param);
    param.dim2 = next.dim2;
    param.dim1 = static_cast<Int32>(count / cols);
    param.value.array = h;
}

bool RARUrud::HandleBytes(std::size_t count, std::size_t size, GSSize* bytes)
{
    constexpr std::size_t kLargest = static_cast<std::size_t>(std::numeric_limits<GSSize>::max());
    // Dividing the limit avoids the overflow that multiplying first could cause. If the largest
    // size were 100 and an element took 8 bytes, 100 / 8 = 12, so 12 elements (96 bytes) pass and
    // 13 are refused.
    if (size != 0 && count > kLargest / size) return false;
    *bytes = static_cast<GSSize>(count * size);
    return true;
}

// Cells are stored row by row. With dim2 = 3, row 2 and column 1 lead to k = 2 * 3 + 1 = 7, and
// the handle must hold at least 64 bytes for that cell to be read. Input outside the handle gives
// 0.0, which cannot be told apart from a stored zero.
double RARUrud::GetDimReal(const API_AddParType& param, Int32 row, Int32 column)
{
    if (param.value.array == nullptr || row < 0 || column < 0) return 0.0;
    const Int64 k = static_cast<Int64>(row) * Columns(param.dim2) + column;
    if ((k + 1) * static_cast<Int64>(sizeof(double)) > HandleSize(param.value.array)) return 0.0;
    double v = 0.0;
    std::memcpy(&v, *param.value.array + k * sizeof(double), sizeof v);
    return v;
}

// The output buffer must have room for API_UAddParStrLen units. It is emptied first, so the early
// returns leave an empty text in it.
void RARUrud::GetDimText(const API_AddParType& param, Int32 row, Int32 column, char16_t* output)
{
    if (output == nullptr) return;
    output[0] = 0;
    if (param.value.array == nullptr || row < 0 || column < 0 || row >= param.dim1 || column >= Columns(param.dim2))
        return;
    const Int64 k = static_cast<Int64>(row) * Columns(param.dim2) + column;
    const GSSize units = HandleSize(param.value.array) / 2;
    const char16_t* u = reinterpret_cast<const char16_t*>(*param.value.array);
    GSSize pos = 0;
    // Texts vary in length, so the cell cannot be addressed directly: the walk passes k
    // terminators to reach it. With two columns, row 1 and column 1 give k = 3, the fourth text.
    for (Int64 i = 0; i < k; ++i) {
        while (pos < units && u[pos] != 0) ++pos;
        if (pos >= units) return;  // the walk ran off the value
        ++pos;
    }
    if (pos >= units) return;
    Int32 n = 0;
    // Stopping at API_UAddParStrLen - 1 keeps a unit free for the terminator; longer texts are
    // cut.
    while (pos + n < units && u[pos + n] != 0 && n < API_UAddParStrLen - 1) {
        output[n] = u[pos + n];
        ++n;
    }
    output[n] = 0;
}

// ---- copies and comparisons -------------------------------------------------------------------------------

GSErrCode RARUrud::BMAddParHandleToAddParHandle(const API_AddParType* const* source, API_AddParType*** target)
{
    if (target == nullptr) return APIERR_BADPARS;
    if (source == nullptr) {
        *target = nullptr;
        return NoError;
    }
    GSHandle copy = nullptr;
    if (GSErrCode err = BMHandleToHandle(reinterpret_cast<GSHandle>(const_cast<API_AddParType**>(source)), &copy))
        return err;
    auto** list = reinterpret_cast<API_AddParType**>(copy);
    const Int32 n = Count(list);
    // First detach every nested handle so that a failure below never releases the source's.
    for (Int32 i = 0; i < n; ++i) {
        API_AddParType& p = (*list)[i];
        p.arrayDescriptions = nullptr;
        // For other parameters the value sits inside the struct and has already been copied along
        // with it, so it must not be cleared.
        if (p.typeMod == API_ParArray) p.value.array = nullptr;
    }
    bool failed = false;
    for (Int32 i = 0; i < n && !failed; ++i) {
        const API_AddParType& s = (*source)[i];
        API_AddParType& p = (*list)[i];
        if (s.typeMod == API_ParArray) p.value.array = CopyHandle(s.value.array, &failed);
        p.arrayDescriptions =
            reinterpret_cast<char16_t**>(CopyHandle(reinterpret_cast<GSHandle>(s.arrayDescriptions), &failed));
    }
    if (failed) {
        // Every nested handle in the list is by now either a copy of its own or null, so disposing
        // of the list leaves the source intact.
        ACAPI_DisposeAddParHdl(&list);
        return APIERR_MEMFULL;
    }
    *target = list;
    return NoError;
}

void RARUrud::SetParamValue(API_AddParType& target, const API_AddParType& source, bool withFlags)
{
    // A value is only meaningful in a parameter of the same type and shape: a single value copied
    // into an array (or back) would hand a number over as a handle.
    if (target.typeID != source.typeID || target.typeMod != source.typeMod) return;
    if (withFlags) target.flags = source.flags;
    if (target.typeMod != API_ParArray) {
        if (IsTextKind(target.typeID)) std::memcpy(target.value.uStr, source.value.uStr, sizeof target.value.uStr);
        else target.value.real = source.value.real;
    } else if (source.value.array != nullptr) {
        bool failed = false;
        GSHandle value = CopyHandle(source.value.array, &failed);
        GSHandle desc = CopyHandle(reinterpret_cast<GSHandle>(source.arrayDescriptions), &failed);
        // Both copies are made before the target is touched, so running out of memory costs the
        // target neither its old array nor its descriptions.
        if (failed) {
            if (value) BMKillHandle(&value);
            if (desc) BMKillHandle(&desc);
            return;
        }
        target.dim1 = source.dim1;
        target.dim2 = source.dim2;
        KillValue(target);
        KillDescriptions(target);
        target.value.array = value;
        target.arrayDescriptions = reinterpret_cast<char16_t**>(desc);
    }
    std::memcpy(target.valueDescription, source.valueDescription, sizeof target.valueDescription);
}

// Compares structure, not values: position by position, the index, type, mode, column count and
// name must agree. The row count dim1 is left out, so arrays that merely differ in length still
// count as the same list.
bool RARUrud::IsSameAddParams(const API_AddParType* const* a, const API_AddParType* const* b)
{
    const Int32 n = Count(a);
    if (n != Count(b)) return false;
    for (Int32 i = 0; i < n; ++i) {
        const API_AddParType& p = (*a)[i];
        const API_AddParType& q = (*b)[i];
        if (p.index != q.index || p.typeID != q.typeID || p.typeMod != q.typeMod || p.dim2 != q.dim2 ||
            !SameNameNoCase(p, q))
            return false;
    }
    return true;
}

bool RARUrud::IsSameParamValue(const API_AddParType& a, const API_AddParType& b, bool anyColumns)
{
    const bool text = IsTextKind(a.typeID);
    if (a.typeMod != API_ParArray || b.typeMod != API_ParArray) {
        if (a.typeMod != b.typeMod) return false;
        // Compared through FixedText because units after the terminator may differ between equal
        // texts.
        if (text) return FixedText(a.value.uStr, API_UAddParStrLen) == FixedText(b.value.uStr, API_UAddParStrLen);
        return std::fabs(b.value.real - a.value.real) < kValueEps;
    }
    if (a.dim2 != b.dim2 && !anyColumns) return false;
    if (a.dim1 != b.dim1) return false;
    const Int32 ca = Columns(a.dim2), cb = Columns(b.dim2);
    // When differing column counts are allowed, only the shared columns are compared, but each
    // side keeps its own row stride. With 2 and 3 columns, row 1 starts at element 2 in a and at
    // element 3 in b, and b's third column is ignored.
    const Int32 common = std::min(ca, cb);
    const Int32 rows = std::max(a.dim1, 0);
    if (text) {
        std::vector<std::u16string> ta = ReadTexts(a.value.array, Cells(a));
        std::vector<std::u16string> tb = ReadTexts(b.value.array, Cells(b));
        for (Int32 r = 0; r < rows; ++r)
            for (Int32 c = 0; c < common; ++c)
                if (ta[static_cast<size_t>(r) * ca + c] != tb[static_cast<size_t>(r) * cb + c]) return false;
        return true;
    }
    std::vector<double> ra = ReadReals(a.value.array), rb = ReadReals(b.value.array);
    // A cell the handle does not reach reads as 0.0, so a short array equals one that stores those
    // zeros explicitly.
    auto cell = [](const std::vector<double>& v, size_t k) { return k < v.size() ? v[k] : 0.0; };
    for (Int32 r = 0; r < rows; ++r)
        for (Int32 c = 0; c < common; ++c) {
            const double x = cell(ra, static_cast<size_t>(r) * ca + c);
            const double y = cell(rb, static_cast<size_t>(r) * cb + c);
            // Written as a negated "less than" so that a NaN, for which any comparison is false,
            // counts as a difference.
            if (!(std::fabs(y - x) < kValueEps)) return false;
        }
    return true;
}

bool RARUrud::TransferParameters(const API_AddParType* const* source, API_AddParType** target, bool all,
                                 bool withArrays)
{
    const Int32 n = Count(source);
    if (n == 0 || target == nullptr) return false;
    GS::Array<GS::UniString> names;
    // Grows in step with names: entry k is the position in source of the k-th name. It is needed
    // because skipped separators and titles shift the numbering.
    std::vector<Int32> sourcePos;
    for (Int32 i = 0; i < n; ++i) {
        const API_AddParType& s = (*source)[i];
        if (s.typeID == APIParT_Separator || s.typeID == APIParT_Title) continue;
        names.Push(GS::UniString::FromUtf8(NameOf(s)));
        sourcePos.push_back(i);
    }
    GS::Array<int> found;
    // One pass matches all the names; parameters that share a name are paired in order, the first
    // in source with the first in target.
    GetParamIndexes(names, found, target);
    bool changed = false;
    for (UInt32 k = 0; k < found.GetSize(); ++k) {
        if (found[k] < 0) continue;
        const API_AddParType& s = (*source)[sourcePos[k]];
        API_AddParType& t = (*target)[found[k]];
        // Unless all is set, parameters flagged as fixed in the source are not transferred.
        if (!all && (s.flags & API_ParFlg_Fixed)) continue;
        if (s.typeMod == API_ParArray && !withArrays) continue;
        // Mode and type must agree before the value is read, since they decide whether the shared
        // storage holds a number, a text or a handle.
        if (s.typeMod != t.typeMod || s.typeID != t.typeID) continue;
        if (s.typeMod == API_ParArray) {
            bool failed = false;
            GSHandle value = CopyHandle(s.value.array, &failed);
            if (failed) continue;
            // Released after the copy has succeeded, so a failed copy leaves the old array in
            // place.
            KillValue(t);
            t.value.array = value;
            t.dim1 = s.dim1;
            t.dim2 = s.dim2;
        } else if (s.typeID == APIParT_CString) {
            if (FixedText(s.value.uStr, API_UAddParStrLen) != FixedText(t.value.uStr, API_UAddParStrLen)) {
                std::memcpy(t.value.uStr, s.value.uStr, sizeof t.value.uStr);
                changed = true;
            }
        } else if (!(std::fabs(s.value.real - t.value.real) < kValueEps)) {
            t.value.real = s.value.real;
            changed = true;
        }
    }
    return changed;
}

// Looks for the parameter by name, ignoring case, from start onwards, and returns the position
// where the value was put. -1 means no such name, a different type or mode, or no memory; the list
// is then unchanged.
Int32 RARUrud::SetParamValToParams(API_AddParType** params, const API_AddParType& param, Int32 start)
{
    const Int32 n = Count(params);
    if (start < 0) start = 0;
    Int32 pos = -1;
    for (Int32 i = start; i < n; ++i)
        if (SameNameNoCase((*params)[i], param)) {
            pos = i;
            break;
        }
    if (pos < 0) return -1;
    API_AddParType& found = (*params)[pos];
    if (found.typeID != param.typeID || found.typeMod != param.typeMod) return -1;

    const bool array = param.typeMod == API_ParArray;
    const Int32 rows = std::max(param.dim1, 0);
    // The column count of the list being filled stays as it is, while the row count comes from
    // param. Going from 2 columns to 3, row 1 column 1 moves from element 1 * 2 + 1 = 3 to element
    // 1 * 3 + 1 = 4, and the third column stays empty or zero. Going the other way, surplus
    // columns are dropped.
    const Int32 own = Columns(found.dim2), given = Columns(param.dim2);
    const Int32 common = std::min(own, given);
    if (IsNumericKind(param.typeID) && array) {
        std::vector<double> out(static_cast<size_t>(rows) * own, 0.0);
        std::vector<double> in = ReadReals(param.value.array);
        bool stop = in.empty();
        for (Int32 r = 0; r < rows && !stop; ++r)
            for (Int32 c = 0; c < common; ++c) {
                const size_t k = static_cast<size_t>(r) * given + c;
                if (k >= in.size()) {
                    // The incoming array ends before its stated dimensions do; the cells not
                    // reached keep the 0.0 they were created with.
                    stop = true;
                    break;
                }
                out[static_cast<size_t>(r) * own + c] = in[k];
            }
        GSHandle value = RealsToHandle(out);
        // Descriptions are renewed together with the numbers, one unit per element, because the
        // old ones were laid out for the previous row count.
        GSHandle desc = AllocateElements(out.size(), sizeof(char16_t));
        if (value == nullptr || desc == nullptr) {
            if (value) BMKillHandle(&value);
            if (desc) BMKillHandle(&desc);
            return -1;
        }
        KillValue(found);
        KillDescriptions(found);
        found.dim1 = param.dim1;
        found.value.array = value;
        found.arrayDescriptions = reinterpret_cast<char16_t**>(desc);
    } else if (IsNumericKind(param.typeID)) {
        found.value.real = param.value.real;
    } else if (IsTextKind(param.typeID) && array) {
        std::vector<std::u16string> in = ReadTexts(param.value.array, static_cast<Int64>(rows) * given);
        std::vector<std::u16string> out(static_cast<size_t>(rows) * own);
        for (Int32 r = 0; r < rows; ++r)
            for (Int32 c = 0; c < common; ++c) out[static_cast<size_t>(r) * own + c] = in[static_cast<size_t>(r) * given + c];
        GSHandle value = TextsToHandle(out);
        if (value == nullptr) return -1;
        KillValue(found);
        found.dim1 = param.dim1;
        found.value.array = value;
    } else if (IsTextKind(param.typeID)) {
        std::memcpy(found.value.bytes, param.value.bytes, sizeof found.value.bytes);
    }
    return pos;
}

// On success params either keeps its list with refreshed display names or receives a new list, so
// pointers into the old list must not be used afterwards. On failure the list is left as it was.
bool RARUrud::UpdateParamsToActualLibrary(Int32 libInd, API_AddParType*** params, bool keepArrayDefaults)
{
    if (params == nullptr) return false;
    double a = 0.0, b = 0.0;
    Int32 n = 0;
    API_AddParType** lib = nullptr;
    if (ACAPI_LibPart_GetParams(libInd, &a, &b, &n, &lib) != NoError) {
        ACAPI_DisposeAddParHdl(&lib);
        return false;
    }
    if (IsSameAddParams(*params, lib)) {
        const Int32 count = Count(lib);
        for (Int32 i = 0; i < count; ++i) {
            char16_t* dst = (**params)[i].uDescname;
            const char16_t* src = (*lib)[i].uDescname;
            // The last unit is set separately, which guarantees a terminator even when the
            // library's text fills the field.
            std::memcpy(dst, src, (API_UAddParStrLen - 1) * sizeof(char16_t));
            dst[API_UAddParStrLen - 1] = 0;
        }
        ACAPI_DisposeAddParHdl(&lib);
        return true;
    }
    // Everything before start has been matched one after another, so a later duplicate name cannot
    // land on an earlier parameter again.
    Int32 start = 0;
    const Int32 stored = Count(*params);
    for (Int32 i = 0; i < stored; ++i) {
        const API_AddParType& p = (**params)[i];
        if (keepArrayDefaults && p.typeMod == API_ParArray) continue;
        // start moves on only when the match is exactly there. With library parameters A, B, C, D
        // and stored A, B, D, it goes 0, 1, 2; D is then found at 3 and start stays at 2, so C can
        // still be matched. A result of -1 never equals start, so parameters the library dropped
        // are passed over.
        if (SetParamValToParams(lib, p, start) == start) ++start;
    }
    // The values have been copied into lib, so the old list can go, and lib passes to the caller
    // instead of being disposed of here.
    ACAPI_DisposeAddParHdl(params);
    *params = lib;
    return true;
}

// A numeric array should have one zero-terminated description per cell, so the number of zero
// units must equal rows times columns: 2 rows of 3 columns need 6. Where the count is off, the
// descriptions are replaced and their old texts are lost.
void RARUrud::FixArrayDescriptions(API_AddParType*** params)
{
    if (params == nullptr) return;
    const Int32 n = Count(*params);
    for (Int32 i = 0; i < n; ++i) {
        API_AddParType& p = (**params)[i];
        if (p.typeMod != API_ParArray || !IsNumericKind(p.typeID)) continue;
        const GSSize units = HandleSize(p.arrayDescriptions) / 2;
        Int64 zeros = 0;
        for (GSSize k = 0; k < units; ++k)
            if ((*p.arrayDescriptions)[k] == 0) ++zeros;
        const Int64 cells = Cells(p);
        if (zeros == cells) continue;
        GSHandle fresh = AllocateElements(static_cast<std::size_t>(cells), sizeof(char16_t));
        if (fresh == nullptr) continue;
        KillDescriptions(p);
        p.arrayDescriptions = reinterpret_cast<char16_t**>(fresh);
    }
}

// Copies display names strictly by position without comparing parameter names, so the list must
// already have the library's order. Surplus entries on either side are ignored.
void RARUrud::FillDescription(Int32 libInd, API_AddParType** params)
{
    double a = 0.0, b = 0.0;
    Int32 n = 0;
    API_AddParType** lib = nullptr;
    if (ACAPI_LibPart_GetParams(libInd, &a, &b, &n, &lib) != NoError) {
        ACAPI_DisposeAddParHdl(&lib);
        return;
    }
    const Int32 count = std::min(Count(lib), Count(params));
    for (Int32 i = 0; i < count; ++i)
        std::memcpy((*params)[i].uDescname, (*lib)[i].uDescname, sizeof((*lib)[i].uDescname));
    ACAPI_DisposeAddParHdl(&lib);
}

// ---- library parts ------------------------------------------------------------------------------------------

Int32 RARUrud::GetLibraryIndex(const API_Element& element)
{
    switch (element.header.typeID) {
        case API_WindowID:
        case API_DoorID:
        case API_SkylightID: return element.window.openingBase.libInd;
        case API_ObjectID:
        case API_LampID: return element.object.libInd;
        case API_ZoneID: return element.zone.libInd;
        default: return -1;
    }
}

// Reports failure as 0, whereas the overload for elements uses -1, so callers need a different
// test for each.
Int32 RARUrud::GetLibraryIndex(const GS::UniString* name)
{
    if (name == nullptr || name->IsEmpty()) return 0;
    API_LibPart part;
    std::memset(static_cast<void*>(&part), 0, sizeof part);
    const std::u16string& units = name->Std();
    // Copies at most one unit less than the limit; the terminator is supplied by the zeroed
    // struct.
    std::copy_n(units.data(), std::min<size_t>(units.size(), API_UAddParStrLen - 1), part.docu_UName);
    const GSErrCode err = ACAPI_LibPart_Search(&part, false, false);
    // The search may have allocated a location, which belongs to the caller. It is released
    // whether or not the part was found.
    if (part.location != nullptr) {
        delete part.location;
        part.location = nullptr;
    }
    return err == NoError ? part.index : 0;
}

GSErrCode RARUrud::GetLibPartUnID(const API_Elem_Head& header, char* output, std::size_t outputSize)
{
    if (output == nullptr || outputSize == 0) return APIERR_BADPARS;
    output[0] = 0;
    API_DatabaseInfo saved;
    std::memset(static_cast<void*>(&saved), 0, sizeof saved);
    bool switched = false;
    // The query is made with the floor plan as the current database. If another one is active, it
    // is remembered and switched back to right after the call, before the result is evaluated.
    if (ACAPI_Database(APIDb_GetCurrentDatabaseID, &saved) == NoError && saved.typeID != APIWind_FloorPlanID) {
        API_DatabaseInfo plan;
        std::memset(static_cast<void*>(&plan), 0, sizeof plan);
        plan.typeID = APIWind_FloorPlanID;
        switched = ACAPI_Database(APIDb_ChangeCurrentDatabaseID, &plan) == NoError;
    }
    char buffer[256] = {};
    // The API call takes a pointer it may write through, so it gets a copy in place of the
    // caller's const header.
    API_Elem_Head head = header;
    const GSErrCode err = ACAPI_Goodies(APIAny_GetElemLibPartUnIdID, &head, buffer);
    if (switched) ACAPI_Database(APIDb_ChangeCurrentDatabaseID, &saved);
    // The length is limited by both the caller's buffer and the 256-byte source. On an error
    // output keeps the empty string set at the start.
    if (err == NoError) CHTruncate(buffer, output, static_cast<Int32>(std::min<std::size_t>(outputSize, 256)));
    return err;
}

bool RARUrud::HasParameters(API_ElemTypeID typeID)
{
    return typeID == API_WindowID || typeID == API_DoorID || typeID == API_ObjectID || typeID == API_LampID ||
           typeID == API_ZoneID;
}

API_LibTypeID RARUrud::GetLibType(API_ElemTypeID typeID)
{
    switch (typeID) {
        case API_WindowID: return APILib_WindowID;
        case API_DoorID: return APILib_DoorID;
        case API_ObjectID: return APILib_ObjectID;
        case API_LampID: return APILib_LampID;
        case API_ZoneID: return APILib_RoomID;
        // 0 stands for an element type without a library part type here.
        default: return 0;
    }
}

// ---- parameter script and tool defaults ---------------------------------------------------------------------

namespace {

void InitDefaultStore()
{
    // Runs its setup once. Clearing the memo again later would lose handles it still owns without
    // releasing them.
    if (RARUrud::defElemInitialized) return;
    RARUrud::defElemInitialized = true;
    ACAPI_ELEMENT_MASK_SETFULL(RARUrud::defElemMask);
    RARUrud::defElem = API_Element();
    std::memset(static_cast<void*>(&RARUrud::defElemMemo), 0, sizeof RARUrud::defElemMemo);
}

// Tells whether value.real may be read: in an array parameter or a text the same storage holds
// something else.
bool SingleNumber(const API_AddParType& p)
{
    return p.typeMod != API_ParArray && IsNumericKind(p.typeID);
}

}  // namespace

// Makes the library part the object tool's default, opens that default for parameter editing,
// optionally changes one parameter so that the script runs, and takes the resulting list. The
// element type passed in is ignored. True means params now holds the list returned by the script;
// on false it may still have been brought up to the library by the first step.
bool RARUrud::UpdateParameters2(Int32 libInd, API_ElemTypeID, API_AddParType*** params, const char* name,
                                const double* newNumber, const char16_t* newText)
{
    if (params == nullptr) return false;
    UpdateParamsToActualLibrary(libInd, params, false);

    API_Element saved;
    API_ElementMemo savedMemo{};
    bool restore = false;
    // With a default already held by StoreDefaultElem, nothing is saved here and the tool default
    // is left changed on return; putting settings back is then up to the caller through
    // RestoreDefaultElem.
    if (!defElemStored) {
        saved.header.typeID = API_ObjectID;
        restore = ACAPI_Element_GetDefaults(&saved, &savedMemo) == NoError;
    }

    API_Element def;
    def.header.typeID = API_ObjectID;
    def.header.variationID = APIVarId_Symb;
    def.header.layer = 1;
    def.object.pen = 1;
    def.object.ltypeInd = 1;
    def.object.mat = 1;
    def.object.sectContPen = 1;
    def.object.sectBackPen = 1;
    def.object.useObjPens = true;
    def.object.useObjLtypes = true;
    def.object.useObjMaterials = true;
    def.object.libInd = libInd;
    def.object.xRatio = 1.0;
    def.object.yRatio = 1.0;
    // A and B are declared first by every library part; anything else there is not a size.
    const Int32 count = Count(*params);
    if (count > 0 && SingleNumber((**params)[0])) def.object.xRatio = (**params)[0].value.real;
    if (count > 1 && SingleNumber((**params)[1])) def.object.yRatio = (**params)[1].value.real;
    API_ElementMemo memo{};
    // The memo only borrows the caller's list. It must not be disposed of, or params would be
    // released twice.
    memo.params = *params;
    API_Element fullMask;
    ACAPI_ELEMENT_MASK_SETFULL(fullMask);

    bool result = false;
    if (ACAPI_Element_ChangeDefaults(&def, &memo, &fullMask) == NoError) {
        API_ParamOwnerType owner{};
        // With no library index and a null GUID, the call opens the default settings of the given
        // tool, which were set just above.
        owner.libInd = 0;
        owner.typeID = API_ObjectID;
        owner.guid = APINULLGuid;
        if (ACAPI_Goodies(APIAny_OpenParametersID, &owner) == NoError) {
            // Looked up after the list was brought up to the library, so the position fits the
            // part that is now the default.
            const Int32 pos = name != nullptr ? GetParamIndex(name, static_cast<const API_AddParType* const*>(*params)) : -1;
            if (pos >= 0 && (**params)[pos].typeMod != API_ParArray) {
                const API_AddParType& p = (**params)[pos];
                API_ChangeParamType change{};
                change.index = pos;
                std::memcpy(change.name, p.name, API_NameLen);
                change.name[API_NameLen - 1] = 0;
                // Declared outside the branch because change.uStrValue may point to it until the
                // change call has been made.
                char16_t current[API_UAddParStrLen] = {};
                if (IsTextKind(p.typeID)) {
                    if (newText == nullptr) {
                        std::memcpy(current, p.value.uStr, sizeof current);
                        current[API_UAddParStrLen - 1] = 0;
                    }
                    change.uStrValue = newText != nullptr ? const_cast<char16_t*>(newText) : current;
                } else {
                    // Without a new number the present value is sent again, so naming a parameter
                    // is enough to request a change event for it.
                    change.realValue = newNumber != nullptr ? *newNumber : p.value.real;
                }
                ACAPI_Goodies(APIAny_ChangeAParameterID, &change);
            }
            API_GetParamsType got{};
            if (ACAPI_Goodies(APIAny_GetActParametersID, &got) == NoError) {
                // The new list replaces the old one and belongs to the caller, who releases it as
                // before.
                ACAPI_DisposeAddParHdl(params);
                *params = got.params;
                result = true;
            }
            // Has to follow every successful open, including when fetching the parameters failed.
            ACAPI_Goodies(APIAny_CloseParametersID);
        }
    }
    if (restore) {
        // Done even when changing the defaults failed above, so the user's object settings are
        // back in place on each path that saved them.
        ACAPI_Element_ChangeDefaults(&saved, &savedMemo, &fullMask);
        ACAPI_DisposeElemMemoHdls(&savedMemo);
    }
    return result;
}

void RARUrud::StoreDefaultElem(API_ElemTypeID typeID)
{
    InitDefaultStore();
    // There is room for one default only. A second call discards what was stored before, so each
    // store should be followed by its restore.
    ACAPI_DisposeElemMemoHdls(&defElemMemo);
    defElem = API_Element();
    defElem.header.typeID = typeID;
    if (ACAPI_Element_GetDefaults(&defElem, &defElemMemo) == NoError) {
        defElemStored = true;
    } else {
        // Releases whatever a failed call may have filled in and leaves the store empty, so
        // RestoreDefaultElem then does nothing.
        ACAPI_DisposeElemMemoHdls(&defElemMemo);
        defElem.header.typeID = 0;
        defElemStored = false;
    }
}

void RARUrud::RestoreDefaultElem()
{
    InitDefaultStore();
    // A restore without a stored default has no effect, and since the store is emptied below,
    // calling it twice applies the settings once.
    if (!defElemStored) return;
    ACAPI_Element_ChangeDefaults(&defElem, &defElemMemo, &defElemMask);
    ACAPI_DisposeElemMemoHdls(&defElemMemo);
    defElem.header.typeID = 0;
    defElemStored = false;
}
