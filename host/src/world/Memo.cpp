// Memo parts and parameter lists: conversions between the interface's handles and the stored forms,
// and the geometry checks of polygon-bearing elements.
#include <algorithm>
#include <cmath>
#include <new>
#include <unordered_map>

#include "WorldImpl.hpp"
#include "gs/MemoryInternal.hpp"

namespace World {

namespace {

struct Interner {
    std::vector<std::string> names{""};
    std::unordered_map<std::string, Int32> nameIds{{"", 0}};
    std::vector<std::u16string> texts{u""};
    std::unordered_map<std::u16string, Int32> textIds{{u"", 0}};
};
Interner& Pool()
{
    static Interner* pool = new Interner();
    return *pool;
}

template <class Str>
Int32 Intern(std::vector<Str>& values, std::unordered_map<Str, Int32>& ids, const Str& s)
{
    auto it = ids.find(s);
    if (it != ids.end()) return it->second;
    Int32 id = static_cast<Int32>(values.size());
    values.push_back(s);
    ids.emplace(s, id);
    return id;
}

Int32 InternName(const std::string& s) { return Intern(Pool().names, Pool().nameIds, s); }

Int32 InternText(const std::u16string& s) { return Intern(Pool().texts, Pool().textIds, s); }

// The units of a record's single text: up to its terminator, or what fits with one when it has none.
size_t TextUnits(const char16_t* units)
{
    size_t n = 0;
    while (n < static_cast<size_t>(API_UAddParStrLen) && units[n] != 0) ++n;
    return n == static_cast<size_t>(API_UAddParStrLen) ? n - 1 : n;
}

void CopyFixed(char16_t* dst, size_t capacity, const std::u16string& s)
{
    size_t n = std::min(s.size(), capacity - 1);
    std::copy(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n), dst);
    dst[n] = 0;
}

GSHandle BytesToHandle(const char* bytes, UInt32 len) { return HostMemory::AllocateCopy(bytes, static_cast<GSSize>(len)); }

// The heads that lists share, by their hash. An entry lives while some list holds its heads.
struct SharedHeadsPool {
    std::unordered_map<size_t, std::vector<std::weak_ptr<std::vector<ParamHead>>>> byHash;
    size_t entries = 0, sweepAt = 1024;
    // The heads shared last: lists made one after the other (an import, a script run on each element)
    // mostly come out with the same heads, found again without hashing them.
    std::weak_ptr<std::vector<ParamHead>> last;
};

bool SameHeads(const std::vector<ParamHead>& a, const std::vector<ParamHead>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(ParamHead)) == 0);
}
SharedHeadsPool& HeadsPool()
{
    static SharedHeadsPool* pool = new SharedHeadsPool();
    return *pool;
}

size_t HashHeads(const std::vector<ParamHead>& heads)
{
    size_t h = heads.size();
    auto mix = [&h](UInt64 v) { h = (h ^ static_cast<size_t>(v)) * 0x100000001B3ull + (h >> 29); };
    for (const ParamHead& p : heads) {
        UInt64 real = 0;
        std::memcpy(&real, &p.real, sizeof real);
        mix(static_cast<UInt64>(static_cast<UInt32>(p.typeID)) << 32 | static_cast<UInt16>(p.typeMod) << 16 | static_cast<UInt16>(p.index));
        mix(static_cast<UInt64>(static_cast<UInt32>(p.nameId)) << 32 | static_cast<UInt32>(p.descId));
        mix(static_cast<UInt64>(static_cast<UInt32>(p.dim1)) << 32 | static_cast<UInt32>(p.dim2));
        mix(real);
        mix(static_cast<UInt64>(p.textOff) << 32 | p.arrayOff);
        mix(static_cast<UInt64>(p.textLen) << 32 | p.arrayLen);
    }
    return h;
}

}  // namespace

bool ParamHead::operator==(const ParamHead& o) const
{
    // Every byte is a field (no padding) and every field is compared exactly, the number by its bits.
    return std::memcmp(this, &o, sizeof o) == 0;
}

const std::vector<ParamHead>& ParamHeads::View() const
{
    static const std::vector<ParamHead> none;
    return shared_ ? *shared_ : none;
}

std::vector<ParamHead>& ParamHeads::Own()
{
    if (!own_) {
        shared_ = shared_ ? std::make_shared<std::vector<ParamHead>>(*shared_) : std::make_shared<std::vector<ParamHead>>();
        own_ = true;
    }
    return *shared_;
}

ParamHeads& ParamHeads::operator=(std::vector<ParamHead> heads)
{
    shared_ = std::make_shared<std::vector<ParamHead>>(std::move(heads));
    own_ = true;
    return *this;
}

void ParamHeads::Share()
{
    if (!shared_ || !own_) return;
    const std::shared_ptr<std::vector<ParamHead>> mine = shared_;
    Share(*mine);
}

void ParamHeads::Share(const std::vector<ParamHead>& heads)
{
    own_ = false;
    if (heads.empty()) {
        shared_.reset();
        return;
    }
    SharedHeadsPool& pool = HeadsPool();
    if (std::shared_ptr<std::vector<ParamHead>> last = pool.last.lock(); last && SameHeads(*last, heads)) {
        shared_ = std::move(last);
        return;
    }
    if (pool.entries >= pool.sweepAt) {  // forget the heads no list holds any more
        pool.entries = 0;
        for (auto it = pool.byHash.begin(); it != pool.byHash.end();) {
            auto& same = it->second;
            same.erase(std::remove_if(same.begin(), same.end(), [](const auto& w) { return w.expired(); }), same.end());
            pool.entries += same.size();
            it = same.empty() ? pool.byHash.erase(it) : std::next(it);
        }
        pool.sweepAt = std::max<size_t>(1024, pool.entries * 2);
    }
    auto& same = pool.byHash[HashHeads(heads)];
    // Heads no list holds any more leave the pool as they are met: a list replaced right after it was
    // made (a script run, a changed value) leaves its heads behind once for each element.
    size_t kept = 0;
    for (size_t i = 0; i < same.size(); ++i) {
        std::shared_ptr<std::vector<ParamHead>> pooled = same[i].lock();
        if (!pooled) continue;
        if (SameHeads(*pooled, heads)) {
            if (kept != i) same.erase(same.begin() + static_cast<std::ptrdiff_t>(kept), same.begin() + static_cast<std::ptrdiff_t>(i));
            pool.entries -= i - kept;
            shared_ = std::move(pooled);
            pool.last = shared_;
            return;
        }
        if (kept != i) same[kept] = std::move(same[i]);
        ++kept;
    }
    pool.entries -= same.size() - kept;
    same.resize(kept);
    // Not made by make_shared, so that the pool's weak entry keeps no heads alive.
    shared_ = std::shared_ptr<std::vector<ParamHead>>(new std::vector<ParamHead>(heads));
    same.push_back(shared_);
    ++pool.entries;
    pool.last = shared_;
}

namespace {

// Value blocks of lists that went, kept for the next large list. A few only, the largest a surface's
// triangles fill: they are memory the process holds without using it.
constexpr size_t kKeptMinBytes = size_t(1) << 20;
constexpr size_t kKeptBlocks = 2;

std::vector<std::string>& KeptBlocks()
{
    static std::vector<std::string>* kept = new std::vector<std::string>();  // lists may outlive statics
    return *kept;
}

}  // namespace

ParamList::~ParamList()
{
    if (blob.capacity() < kKeptMinBytes) return;
    std::vector<std::string>& kept = KeptBlocks();
    if (kept.size() == kKeptBlocks) kept.erase(kept.begin());  // the oldest goes
    blob.clear();
    kept.push_back(std::move(blob));
}

std::shared_ptr<ParamList> NewParamList(size_t bytes)
{
    auto list = std::make_shared<ParamList>();
    if (bytes >= kKeptMinBytes) {
        // The smallest kept block that holds the values and is at most a quarter larger: a list lives on
        // in the history, and a block much larger than its values would hold memory for nothing.
        std::vector<std::string>& kept = KeptBlocks();
        size_t best = kept.size();
        for (size_t i = 0; i < kept.size(); ++i) {
            const size_t capacity = kept[i].capacity();
            if (capacity >= bytes && capacity - bytes <= bytes / 4 && (best == kept.size() || capacity < kept[best].capacity()))
                best = i;
        }
        if (best < kept.size()) {
            list->blob = std::move(kept[best]);
            kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(best));
        }
    }
    list->blob.reserve(bytes);
    return list;
}

void ReleaseKeptParamBlocks() { KeptBlocks().clear(); }

std::shared_ptr<ValueBlock> ValueBlock::Make(size_t size)
{
    std::shared_ptr<ValueBlock> block(new ValueBlock());
    block->size_ = size;
    if (size > HostMemory::kLargeAbove) block->region_ = HostMemory::NewRegion(size, &block->fill_);
    if (block->region_ == nullptr) {
        block->bytes_ = static_cast<char*>(std::malloc(std::max<size_t>(size, 1)));
        if (block->bytes_ == nullptr) return nullptr;
        block->fill_ = block->bytes_;
    }
    return block;
}

std::shared_ptr<const ValueBlock> ValueBlock::Take(GSHandle handle)
{
    HostMemory::Region* region = HostMemory::TakeRegion(handle);
    if (region == nullptr) return nullptr;
    std::shared_ptr<ValueBlock> block(new ValueBlock());
    block->region_ = region;
    block->size_ = HostMemory::RegionSize(region);
    return block;
}

ValueBlock::~ValueBlock()
{
    if (region_ != nullptr) HostMemory::ReleaseRegion(region_);
    else std::free(bytes_);
}

const char* ValueBlock::Data() const
{
    if (region_ == nullptr) return bytes_;
    const char* bytes = HostMemory::RegionBytes(region_);
    if (bytes == nullptr) throw std::bad_alloc();  // no address space left to map it
    return bytes;
}

GSHandle ValueBlock::ToHandle() const
{
    if (region_ != nullptr) return HostMemory::ViewHandle(region_);
    return HostMemory::AllocateCopy(bytes_, static_cast<GSSize>(size_));
}

void PutArrayBlock(ParamList& list, ParamHead& p, bool desc, ValueBlockPtr block)
{
    const Int16 bit = desc ? kDescApart : kValueApart;
    UInt32& off = desc ? p.descOff : p.arrayOff;
    UInt32& len = desc ? p.descLen : p.arrayLen;
    len = static_cast<UInt32>(block->Size());
    if ((p.apart & bit) != 0) {
        list.blocks[off] = std::move(block);
        return;
    }
    p.apart = static_cast<Int16>(p.apart | bit);
    off = static_cast<UInt32>(list.blocks.size());
    list.blocks.push_back(std::move(block));
}

bool PutArrayBytes(ParamList& list, ParamHead& p, bool desc, const char* bytes, size_t len)
{
    if (len >= kApartBytes) {
        std::shared_ptr<ValueBlock> block = ValueBlock::Make(len);
        if (block == nullptr) return false;
        std::memcpy(block->Fill(), bytes, len);
        PutArrayBlock(list, p, desc, std::move(block));
        return true;
    }
    const Int16 bit = desc ? kDescApart : kValueApart;
    UInt32& off = desc ? p.descOff : p.arrayOff;
    UInt32& size = desc ? p.descLen : p.arrayLen;
    // A block p held is left in the list's blocks, unused: lists are written once and then shared.
    p.apart = static_cast<Int16>(p.apart & ~bit);
    off = static_cast<UInt32>(list.blob.size());
    size = static_cast<UInt32>(len);
    list.blob.append(bytes, len);
    return true;
}

const std::string& InternedName(Int32 id) { return Pool().names.at(static_cast<size_t>(id)); }
const std::u16string& InternedText(Int32 id) { return Pool().texts.at(static_cast<size_t>(id)); }

Int32 InternParamName(const std::string& s) { return InternName(s); }
Int32 InternParamText(const std::u16string& s) { return InternText(s); }

// Why the host cannot keep the parameter as it is, its array value at `arrayBytes`; empty when it can.
std::string ParamProblem(const char* arrayBytes, const ParamHead& p)
{
    const std::string& name = InternedName(p.nameId);
    auto problem = [&](const std::string& what) { return "parameter \"" + name + "\": " + what; };
    if (p.typeID < APIParT_Undefined || p.typeID > APIParT_Title) return problem("unknown type " + std::to_string(p.typeID));
    if (p.typeMod != API_ParSimple && p.typeMod != API_ParArray)
        return problem("unknown type modifier " + std::to_string(p.typeMod));
    if (p.hasDesc && p.descLen % 2 != 0) return problem("array descriptions are not whole UTF-16 units");
    if (p.typeMod != API_ParArray || !p.hasArray) return {};
    // A dimension below 1 counts as 1: the value block holds every cell, row by row. The cell count
    // (below 2^62) is compared with the cells the block holds, never multiplied up to bytes, which
    // could wrap and let a block of a few bytes pass for billions of cells.
    const Int64 cells = static_cast<Int64>(std::max(p.dim1, 1)) * std::max(p.dim2, 1);
    if (p.typeID != APIParT_CString && p.typeID != APIParT_Title) {
        if (p.arrayLen % sizeof(double) != 0 || static_cast<Int64>(p.arrayLen / sizeof(double)) != cells)
            return problem(std::to_string(p.arrayLen) + " value bytes for " + std::to_string(cells) + " cells");
        return {};
    }
    // Texts: one zero-terminated UTF-16 text per cell, back to back, nothing after the last.
    if (p.arrayLen % 2 != 0) return problem("array texts are not whole UTF-16 units");
    const char* units = arrayBytes;
    Int64 texts = 0;
    for (UInt32 i = 0; i < p.arrayLen; i += 2)
        if (units[i] == 0 && units[i + 1] == 0) ++texts;
    bool terminated = p.arrayLen >= 2 && units[p.arrayLen - 2] == 0 && units[p.arrayLen - 1] == 0;
    if (texts != cells || !terminated)
        return problem(std::to_string(texts) + " texts for " + std::to_string(cells) + " cells");
    return {};
}

std::string ParamListProblem(const ParamList& list)
{
    for (const ParamHead& p : list.heads)
        if (std::string why = ParamProblem(p.hasArray ? list.ArrayBytes(p) : nullptr, p); !why.empty()) return why;
    return {};
}

namespace {

// The interned name and descriptions of a record at one place of the list read last.
struct RecordNames {
    std::string name;
    std::u16string desc, valueDesc;
    Int32 nameId = 0, descId = 0, valueDescId = 0;
};

// The interned text of a record's fixed text field, taken from `known` when the field holds that text.
Int32 InternKnown(const char16_t* units, std::u16string& known, Int32& knownId)
{
    // The known text (it holds no zero) followed by a terminator is that text: one compare of its
    // bytes, without counting the units first.
    const size_t k = known.size();
    if (k < static_cast<size_t>(API_UAddParStrLen) - 1 && units[k] == 0 &&
        std::memcmp(units, known.data(), k * sizeof(char16_t)) == 0)
        return knownId;
    const size_t n = TextUnits(units);
    if (n != known.size() || !std::equal(units, units + n, known.begin())) {
        known.assign(units, n);
        knownId = InternText(known);
    }
    return knownId;
}

}  // namespace

GSErrCode ParamsFromHandle(API_AddParType** handle, ParamListPtr* out, const ParamList* base)
{
    *out = nullptr;
    if (handle == nullptr) return NoError;
    GSHandle h = reinterpret_cast<GSHandle>(handle);
    const GSSize size = HostMemory::LiveSize(h);
    if (size < 0) {
        HostEmu::Violation("parameter list is not a live handle");
        return APIERR_BADPARS;
    }
    if (size % static_cast<GSSize>(sizeof(API_AddParType)) != 0) return APIERR_BADPARS;
    Int32 count = size / static_cast<GSSize>(sizeof(API_AddParType));
    const API_AddParType* recs = *handle;
    // The values go into the list's own block, sized first, so that each is copied once: the array
    // values and descriptions in the order of the records, then the single texts. Texts vary in length
    // from element to element; behind every other value, they leave the other values' places alike, so
    // that lists of one library part mostly share their heads. Large arrays lie in blocks apart.
    size_t total = 0;
    for (Int32 i = 0; i < count; ++i) {
        const API_AddParType& r = recs[i];
        auto live = [](GSHandle part) {
            const size_t n = static_cast<size_t>(std::max<GSSize>(HostMemory::LiveSize(part), 0));
            return n < kApartBytes ? n : 0;
        };
        total += live(reinterpret_cast<GSHandle>(r.arrayDescriptions));
        if (r.typeMod == API_ParArray) total += live(r.value.array);
        else if (r.typeID == APIParT_CString || r.typeID == APIParT_Title) total += 2 * TextUnits(r.value.uStr);
    }
    std::shared_ptr<ParamList> list = NewParamList(total);
    std::string& blob = list->blob;
    // Heads and texts are built in buffers kept from one list to the next.
    static std::vector<ParamHead>& heads = *new std::vector<ParamHead>();
    static std::u16string& texts = *new std::u16string();
    static std::vector<RecordNames>& names = *new std::vector<RecordNames>();
    heads.clear();
    texts.clear();
    // Puts the bytes of a handle into the list as the array value or descriptions of p, the i-th record:
    // 0, APIERR_BADPARS when the handle is not live, APIERR_MEMFULL. A large array that holds the bytes of
    // the base list's at the same record is not copied: the new list shares its block.
    auto putHandle = [&](GSHandle part, ParamHead& p, bool desc, Int32 i) -> GSErrCode {
        const GSSize n = HostMemory::LiveSize(part);
        if (n < 0) return APIERR_BADPARS;
        const size_t bytes = static_cast<size_t>(n);
        if (bytes < kApartBytes) return PutArrayBytes(*list, p, desc, *part, bytes) ? NoError : APIERR_MEMFULL;
        const ValueBlockPtr* kept = nullptr;
        if (base != nullptr && static_cast<size_t>(i) < base->heads.size()) {
            const ParamHead& q = base->heads[static_cast<size_t>(i)];
            kept = desc ? base->DescBlock(q) : base->ArrayBlock(q);
            if (kept != nullptr && (*kept)->Size() != bytes) kept = nullptr;
        }
        // The handle's bytes without a copy where they are a region of the shared memory; a view of the
        // base's value that nothing wrote is that value.
        ValueBlockPtr taken = ValueBlock::Take(part);
        if (kept != nullptr && ((taken != nullptr && taken->SameRegion(**kept)) || std::memcmp((*kept)->Data(), *part, bytes) == 0)) {
            PutArrayBlock(*list, p, desc, *kept);
            return NoError;
        }
        if (taken != nullptr) {
            PutArrayBlock(*list, p, desc, std::move(taken));
            return NoError;
        }
        return PutArrayBytes(*list, p, desc, *part, bytes) ? NoError : APIERR_MEMFULL;
    };
    for (Int32 i = 0; i < count; ++i) {
        const API_AddParType& r = recs[i];
        ParamHead p;
        p.typeID = r.typeID;
        p.index = r.index;
        p.typeMod = r.typeMod;
        p.flags = r.flags;
        p.reserved16 = r.reserved16;
        p.reserved32 = r.reserved32;
        p.dim1 = r.dim1;
        p.dim2 = r.dim2;
        // Lists of one part repeat their names and descriptions record by record: the ones of the list
        // before are compared first, and only a different text is looked up.
        if (names.size() <= static_cast<size_t>(i)) names.resize(static_cast<size_t>(i) + 1);
        RecordNames& known = names[static_cast<size_t>(i)];
        const size_t nameLen = strnlen(r.name, API_NameLen);
        if (known.name.compare(0, std::string::npos, r.name, nameLen) != 0) {
            known.name.assign(r.name, nameLen);
            known.nameId = InternName(known.name);
        }
        p.nameId = known.nameId;
        p.descId = InternKnown(r.uDescname, known.desc, known.descId);
        p.valueDescId = InternKnown(r.valueDescription, known.valueDesc, known.valueDescId);
        if (r.arrayDescriptions != nullptr) {
            if (GSErrCode err = putHandle(reinterpret_cast<GSHandle>(r.arrayDescriptions), p, true, i)) {
                if (err == APIERR_BADPARS) HostEmu::Violation("array descriptions of \"" + InternedName(p.nameId) + "\" are not a live handle");
                return err;
            }
            p.hasDesc = true;
        }
        if (r.typeMod == API_ParArray) {
            if (r.value.array != nullptr) {
                if (GSErrCode err = putHandle(r.value.array, p, false, i)) {
                    if (err == APIERR_BADPARS) HostEmu::Violation("array value of \"" + InternedName(p.nameId) + "\" is not a live handle");
                    return err;
                }
                p.hasArray = true;
            }
        } else if (r.typeID == APIParT_CString || r.typeID == APIParT_Title) {
            const size_t n = TextUnits(r.value.uStr);
            p.textOff = static_cast<UInt32>(2 * texts.size());  // within the texts, placed below
            p.textLen = static_cast<UInt32>(n);
            texts.append(r.value.uStr, n);
        } else {
            p.real = r.value.real;
        }
        // A record the host could not keep as it is (and so could not save and read back) is refused.
        if (std::string why = ParamProblem(p.hasArray ? list->ArrayBytes(p) : nullptr, p); !why.empty()) {
            HostEmu::Warning(why);
            return APIERR_BADPARS;
        }
        heads.push_back(p);
    }
    const UInt32 textsAt = static_cast<UInt32>(blob.size());
    for (ParamHead& p : heads)
        if (p.typeMod != API_ParArray && (p.typeID == APIParT_CString || p.typeID == APIParT_Title)) p.textOff += textsAt;
    blob.append(reinterpret_cast<const char*>(texts.data()), 2 * texts.size());
    list->heads.Share(heads);
    *out = std::move(list);
    return NoError;
}

namespace {

// What a record holds besides its value: lists of one library part mostly agree on it.
struct RecordShape {
    API_AddParID typeID;
    Int16 index, typeMod, flags, reserved16;
    Int32 reserved32, dim1, dim2, nameId, descId, valueDescId;
    bool operator==(const RecordShape& o) const { return std::memcmp(this, &o, sizeof o) == 0; }
};
static_assert(sizeof(RecordShape) == 36, "RecordShape has no padding, so memcmp compares it");

RecordShape ShapeOf(const ParamHead& p)
{
    RecordShape r;
    r.typeID = p.typeID;
    r.index = p.index;
    r.typeMod = p.typeMod;
    r.flags = p.flags;
    r.reserved16 = p.reserved16;
    r.reserved32 = p.reserved32;
    r.dim1 = p.dim1;
    r.dim2 = p.dim2;
    r.nameId = p.nameId;
    r.descId = p.descId;
    r.valueDescId = p.valueDescId;
    return r;
}

// The records of a list as the interface hands them out, without their values (zero there, no
// handles): read lists are copied from it in one pass and get their values written in.
struct RecordImage {
    std::vector<RecordShape> shapes;
    std::vector<API_AddParType> records;
    // The same bytes again, half a page further on within the page than `records`: a copy runs at full
    // speed only when its target does not lie a little past its source within the page (the processor
    // then takes loads for ones that depend on the stores just made), so a list is copied from the one
    // of the two that lies well away from its block within the page (From).
    std::vector<char> shifted;
    char* other = nullptr;
    UInt64 serial = 0;  // changes whenever the image is made for other shapes

    void Place()
    {
        const size_t bytes = records.size() * sizeof(API_AddParType);
        shifted.resize(bytes + kPage);
        const uintptr_t want = (reinterpret_cast<uintptr_t>(records.data()) + kPage / 2) % kPage;
        const uintptr_t at = reinterpret_cast<uintptr_t>(shifted.data()) % kPage;
        other = shifted.data() + (want + kPage - at) % kPage;
        std::memcpy(other, records.data(), bytes);
    }
    // The copy of the records to copy from into `target`.
    const void* From(const void* target) const
    {
        const uintptr_t ahead = (reinterpret_cast<uintptr_t>(target) - reinterpret_cast<uintptr_t>(records.data())) % kPage;
        if (ahead < kNear && other != nullptr) return other;
        return records.data();
    }

    static constexpr uintptr_t kPage = 4096, kNear = 512;
};

void RenderRecord(const RecordShape& shape, API_AddParType& r)
{
    std::memset(static_cast<void*>(&r), 0, sizeof r);
    r.typeID = shape.typeID;
    r.index = shape.index;
    r.typeMod = shape.typeMod;
    r.flags = shape.flags;
    r.reserved16 = shape.reserved16;
    r.reserved32 = shape.reserved32;
    r.dim1 = shape.dim1;
    r.dim2 = shape.dim2;
    const std::string& name = InternedName(shape.nameId);
    std::memcpy(r.name, name.data(), std::min<size_t>(name.size(), API_NameLen - 1));
    CopyFixed(r.uDescname, API_UAddParStrLen, InternedText(shape.descId));
    CopyFixed(r.valueDescription, API_UAddParStrLen, InternedText(shape.valueDescId));
}

// The image of the list's records, from the few kept of the lists read last (a project holds lists of
// a few library parts).
const RecordImage& ImageOf(const ParamHeads& heads)
{
    constexpr size_t kKept = 8;
    static std::vector<RecordImage>& images = *new std::vector<RecordImage>();
    static size_t next = 0;
    static std::vector<RecordShape>& shapes = *new std::vector<RecordShape>();
    static UInt64 serials = 0;
    // The heads read last and their image: reading the lists of many elements of one part mostly reads
    // the same shared heads again, whose image is then known without comparing their shapes.
    struct Last {
        std::shared_ptr<const std::vector<ParamHead>> heads;
        size_t image = 0;
        UInt64 serial = 0;
    };
    static Last& last = *new Last();
    // (Compared by address, without taking a share: the one held in `last` keeps that address its own.)
    const std::vector<ParamHead>* address = heads.SharedAddress();
    if (address != nullptr && address == last.heads.get() && images[last.image].serial == last.serial)
        return images[last.image];
    std::shared_ptr<const std::vector<ParamHead>> shared = heads.SharedCopy();
    shapes.clear();
    for (const ParamHead& p : heads) shapes.push_back(ShapeOf(p));
    for (size_t i = 0; i < images.size(); ++i)
        if (images[i].shapes == shapes) {
            last = Last{std::move(shared), i, images[i].serial};
            return images[i];
        }
    RecordImage* image = nullptr;
    if (images.size() < kKept) {
        image = &images.emplace_back();
    } else {  // the oldest goes
        image = &images[next];
        next = (next + 1) % kKept;
    }
    image->shapes = shapes;
    image->records.resize(shapes.size());
    for (size_t i = 0; i < shapes.size(); ++i) RenderRecord(shapes[i], image->records[i]);
    image->Place();
    image->serial = ++serials;
    last = Last{std::move(shared), static_cast<size_t>(image - images.data()), image->serial};
    return *image;
}

}  // namespace

API_AddParType** ParamsToHandle(const ParamList* list)
{
    if (list == nullptr || list->heads.empty()) return nullptr;
    const RecordImage& image = ImageOf(list->heads);
    const GSSize n = static_cast<GSSize>(list->heads.size());
    const GSSize bytes = n * static_cast<GSSize>(sizeof(API_AddParType));
    GSHandle h = HostMemory::AllocateUncleared(bytes);
    if (h == nullptr) return nullptr;
    std::memcpy(*h, image.From(*h), static_cast<size_t>(bytes));
    auto** handle = reinterpret_cast<API_AddParType**>(h);
    for (GSSize i = 0; i < n; ++i) {
        const ParamHead& p = list->heads[static_cast<size_t>(i)];
        API_AddParType& r = (*handle)[i];
        bool failed = false;
        if (p.hasDesc) {
            const ValueBlockPtr* block = list->DescBlock(p);
            r.arrayDescriptions = reinterpret_cast<char16_t**>(block != nullptr ? (*block)->ToHandle() : BytesToHandle(list->DescBytes(p), p.descLen));
            failed = r.arrayDescriptions == nullptr;
        }
        if (p.typeMod == API_ParArray) {
            if (p.hasArray) {
                const ValueBlockPtr* block = list->ArrayBlock(p);
                r.value.array = block != nullptr ? (*block)->ToHandle() : BytesToHandle(list->ArrayBytes(p), p.arrayLen);
                failed = failed || r.value.array == nullptr;
            }
        }
        if (failed) {  // out of memory: give back what this list holds so far
            for (GSSize k = i + 1; k < n; ++k) (*handle)[k].typeMod = 0;
            ACAPI_DisposeAddParHdl(&handle);
            return nullptr;
        }
        if (p.typeMod == API_ParArray) continue;  // the array value is already in place
        if (p.typeID == APIParT_CString || p.typeID == APIParT_Title) {
            // The image holds zeros after the text, as a zero-filled record would.
            const size_t units = std::min<size_t>(p.textLen, API_UAddParStrLen - 1);
            std::memcpy(r.value.uStr, list->blob.data() + p.textOff, units * sizeof(char16_t));
        } else {
            r.value.real = p.real;
        }
    }
    return handle;
}

Int32 FindParam(const ParamList& list, const char* name)
{
    for (size_t i = 0; i < list.heads.size(); ++i)
        if (InternedName(list.heads[i].nameId) == name) return static_cast<Int32>(i);
    return -1;
}

double ParamReal(const ParamList& list, Int32 index)
{
    if (index < 0 || static_cast<size_t>(index) >= list.heads.size()) return 0.0;
    return list.heads[static_cast<size_t>(index)].real;
}

std::u16string ParamText(const ParamList& list, Int32 index)
{
    if (index < 0 || static_cast<size_t>(index) >= list.heads.size()) return {};
    const ParamHead& p = list.heads[static_cast<size_t>(index)];
    return std::u16string(reinterpret_cast<const char16_t*>(list.blob.data() + p.textOff), p.textLen);
}

namespace Impl {

namespace {

struct PartRef {
    Blob MemoParts::*blob;
    size_t memoOffset;  // offset of the handle member in API_ElementMemo
    UInt64 mask;
    size_t recordSize;  // a part holds whole records of this size
    const char* name;
};

const PartRef kParts[] = {
    {&MemoParts::coords, offsetof(API_ElementMemo, coords), APIMemoMask_Polygon, sizeof(API_Coord), "coords"},
    {&MemoParts::pends, offsetof(API_ElementMemo, pends), APIMemoMask_Polygon, sizeof(Int32), "pends"},
    {&MemoParts::parcs, offsetof(API_ElementMemo, parcs), APIMemoMask_Polygon, sizeof(API_PolyArc), "parcs"},
    {&MemoParts::vertexIDs, offsetof(API_ElementMemo, vertexIDs), APIMemoMask_Polygon | APIMemoMask_VertexIDsAndDirs, sizeof(UInt32), "vertexIDs"},
    {&MemoParts::edgeIDs, offsetof(API_ElementMemo, edgeIDs), APIMemoMask_Polygon | APIMemoMask_VertexIDsAndDirs, sizeof(UInt32), "edgeIDs"},
    {&MemoParts::bezierDirs, offsetof(API_ElementMemo, bezierDirs), APIMemoMask_Polygon | APIMemoMask_VertexIDsAndDirs, sizeof(API_SplineDir), "bezierDirs"},
    {&MemoParts::meshPolyZ, offsetof(API_ElementMemo, meshPolyZ), APIMemoMask_Polygon, sizeof(double), "meshPolyZ"},
    {&MemoParts::meshLevelCoords, offsetof(API_ElementMemo, meshLevelCoords), APIMemoMask_MeshLevel, sizeof(API_MeshLevelCoord), "meshLevelCoords"},
    {&MemoParts::meshLevelEnds, offsetof(API_ElementMemo, meshLevelEnds), APIMemoMask_MeshLevel, sizeof(Int32), "meshLevelEnds"},
    {&MemoParts::gables, offsetof(API_ElementMemo, gables), APIMemoMask_Gables, sizeof(API_Gable), "gables"},
    {&MemoParts::sectionSegments, offsetof(API_ElementMemo, sectionSegments), APIMemoMask_SectionSegments, sizeof(API_SectionSegment), "sectionSegments"},
    {&MemoParts::sectionMainCoords, offsetof(API_ElementMemo, sectionSegmentMainCoords), APIMemoMask_SectionSegments, sizeof(API_Coord), "sectionMainCoords"},
    {&MemoParts::sectionDistCoords, offsetof(API_ElementMemo, sectionSegmentDistCoords), APIMemoMask_SectionSegments, sizeof(API_Coord), "sectionDistCoords"},
};

GSHandle& HandleAt(API_ElementMemo& memo, size_t offset)
{
    return *reinterpret_cast<GSHandle*>(reinterpret_cast<char*>(&memo) + offset);
}

}  // namespace

std::string MemoPartsProblem(const MemoParts& parts)
{
    for (const PartRef& ref : kParts) {
        const Blob& b = parts.*ref.blob;
        if (b.present && b.bytes.size() % ref.recordSize != 0)
            return std::string("memo part ") + ref.name + ": " + std::to_string(b.bytes.size()) + " bytes are no whole number of records";
    }
    // Contour and level ends count vertices: a negative one would index before the coordinates.
    for (const Blob* ends : {&parts.pends, &parts.meshLevelEnds}) {
        for (size_t i = 0; i + sizeof(Int32) <= ends->bytes.size(); i += sizeof(Int32)) {
            Int32 end = 0;
            std::memcpy(&end, ends->bytes.data() + i, sizeof end);
            if (end < 0)
                return std::string(ends == &parts.pends ? "pends" : "meshLevelEnds") + ": negative count " + std::to_string(end);
        }
    }
    return {};
}

void MemoToParts(const API_ElementMemo& memo, UInt64 mask, MemoParts* parts)
{
    auto& m = const_cast<API_ElementMemo&>(memo);
    for (const PartRef& ref : kParts) {
        if ((ref.mask & mask) == 0) continue;
        Blob& b = parts->*ref.blob;
        GSHandle h = HandleAt(m, ref.memoOffset);
        b.present = false;
        b.bytes.clear();
        if (h == nullptr) continue;
        if (!BMIsHandleLive(h)) {
            HostEmu::Violation("memo part is not a live handle");
            continue;
        }
        b.present = true;
        b.bytes.assign(*h, *h + BMGetHandleSize(h));
    }
}

bool PartsToMemo(const MemoParts* parts, UInt64 mask, API_ElementMemo* memo)
{
    if (parts == nullptr) return true;
    for (const PartRef& ref : kParts) {
        if ((ref.mask & mask) == 0) continue;
        const Blob& b = parts->*ref.blob;
        if (!b.present) continue;
        GSHandle h = HostMemory::AllocateCopy(b.bytes.data(), static_cast<GSSize>(b.bytes.size()));
        if (h == nullptr) return false;
        HandleAt(*memo, ref.memoOffset) = h;
    }
    return true;
}

bool HasPolygonMemo(API_ElemTypeID type)
{
    switch (type) {
        case API_PolyLineID:
        case API_HatchID:
        case API_SlabID:
        case API_MeshID:
        case API_SplineID:
        case API_ZoneID:
        case API_RoofID:
        case API_CutPlaneID: return true;
        default: return false;
    }
}

namespace {

template <class T>
size_t Count(const Blob& b)
{
    return b.present ? b.bytes.size() / sizeof(T) : 0;
}
template <class T>
T At(const Blob& b, size_t i)
{
    T v;
    std::memcpy(&v, b.bytes.data() + i * sizeof(T), sizeof(T));
    return v;
}

bool SamePoint(const API_Coord& a, const API_Coord& b) { return std::fabs(a.x - b.x) < 1e-9 && std::fabs(a.y - b.y) < 1e-9; }

// Checks the contour structure of an element polygon; `closed` requires each contour to end on its
// first vertex.
GSErrCode CheckPolygon(const API_Polygon& poly, const MemoParts& m, bool closed, bool singleContour, Int32 minVertices)
{
    if (poly.nCoords < minVertices || poly.nSubPolys < 1 || poly.nArcs < 0) return APIERR_BADPARS;
    if (singleContour && poly.nSubPolys != 1) return APIERR_BADPARS;
    if (Count<API_Coord>(m.coords) < static_cast<size_t>(poly.nCoords) + 1) return APIERR_BADPARS;
    if (Count<Int32>(m.pends) < static_cast<size_t>(poly.nSubPolys) + 1) return APIERR_BADPARS;
    if (Count<API_PolyArc>(m.parcs) < static_cast<size_t>(poly.nArcs)) return APIERR_BADPARS;
    Int32 prev = 0;
    for (Int32 i = 1; i <= poly.nSubPolys; ++i) {
        Int32 end = At<Int32>(m.pends, static_cast<size_t>(i));
        if (end <= prev || end > poly.nCoords) return APIERR_BADPARS;
        if (closed) {
            if (end - prev < 4) return APIERR_BADPARS;  // three vertices and the closing repeat
            if (!SamePoint(At<API_Coord>(m.coords, static_cast<size_t>(prev) + 1), At<API_Coord>(m.coords, static_cast<size_t>(end))))
                return APIERR_BADPARS;
        }
        prev = end;
    }
    if (prev != poly.nCoords) return APIERR_BADPARS;
    for (Int32 i = 0; i < poly.nArcs; ++i) {
        API_PolyArc a = At<API_PolyArc>(m.parcs, static_cast<size_t>(i));
        if (a.begIndex < 1 || a.endIndex <= a.begIndex || a.endIndex > poly.nCoords || !std::isfinite(a.arcAngle))
            return APIERR_BADPARS;
    }
    for (Int32 i = 1; i <= poly.nCoords; ++i) {
        API_Coord c = At<API_Coord>(m.coords, static_cast<size_t>(i));
        if (!std::isfinite(c.x) || !std::isfinite(c.y)) return APIERR_BADPARS;
    }
    if (closed) {
        std::vector<std::pair<double, double>> pts;
        for (Int32 i = 1; i <= poly.nCoords; ++i) {
            API_Coord c = At<API_Coord>(m.coords, static_cast<size_t>(i));
            pts.emplace_back(c.x, c.y);
        }
        std::sort(pts.begin(), pts.end());
        pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
        if (pts.size() < 3) return APIERR_BADPARS;
    }
    return NoError;
}

}  // namespace

GSErrCode ValidateGeometry(const API_Element& elem, const MemoParts* parts)
{
    static const MemoParts kEmpty;
    const MemoParts& m = parts ? *parts : kEmpty;
    switch (elem.header.typeID) {
        case API_PolyLineID: return CheckPolygon(elem.polyLine.poly, m, false, true, 2);
        case API_HatchID: {
            GSErrCode err = CheckPolygon(elem.hatch.poly, m, true, false, 4);
            return err == NoError ? NoError : APIERR_CANNOTCREATE;
        }
        case API_SlabID: return CheckPolygon(elem.slab.poly, m, true, false, 4);
        case API_RoofID: return CheckPolygon(elem.roof.poly, m, true, false, 4);
        case API_MeshID: {
            GSErrCode err = CheckPolygon(elem.mesh.poly, m, true, false, 4);
            if (err) return err;
            if (m.meshPolyZ.present && Count<double>(m.meshPolyZ) < static_cast<size_t>(elem.mesh.poly.nCoords) + 1)
                return APIERR_BADPARS;
            if (elem.mesh.levelLines.nCoords < 0 || elem.mesh.levelLines.nSubLines < 0) return APIERR_BADPARS;
            if (Count<API_MeshLevelCoord>(m.meshLevelCoords) < static_cast<size_t>(elem.mesh.levelLines.nCoords))
                return APIERR_BADPARS;
            if (Count<Int32>(m.meshLevelEnds) < static_cast<size_t>(elem.mesh.levelLines.nSubLines)) return APIERR_BADPARS;
            return NoError;
        }
        case API_SplineID: {
            size_t n = Count<API_Coord>(m.coords);
            if (n < 2) return APIERR_BADPARS;
            if (m.bezierDirs.present && Count<API_SplineDir>(m.bezierDirs) != n) return APIERR_BADPARS;
            return NoError;
        }
        default: return NoError;
    }
}

}  // namespace Impl
}  // namespace World

void ACAPI_DisposeElemMemoHdls(API_ElementMemo* memo)
{
    if (memo == nullptr) return;
    World::Impl::TraceCall("ACAPI_DisposeElemMemoHdls");
    GSHandle* handles[] = {
        reinterpret_cast<GSHandle*>(&memo->coords),          reinterpret_cast<GSHandle*>(&memo->pends),
        reinterpret_cast<GSHandle*>(&memo->parcs),           reinterpret_cast<GSHandle*>(&memo->vertexIDs),
        reinterpret_cast<GSHandle*>(&memo->edgeIDs),         reinterpret_cast<GSHandle*>(&memo->bezierDirs),
        reinterpret_cast<GSHandle*>(&memo->meshPolyZ),       reinterpret_cast<GSHandle*>(&memo->meshLevelCoords),
        reinterpret_cast<GSHandle*>(&memo->meshLevelEnds),   reinterpret_cast<GSHandle*>(&memo->gables),
        reinterpret_cast<GSHandle*>(&memo->sectionSegments), reinterpret_cast<GSHandle*>(&memo->sectionSegmentMainCoords),
        reinterpret_cast<GSHandle*>(&memo->sectionSegmentDistCoords),
    };
    for (GSHandle* h : handles)
        if (*h != nullptr) BMKillHandle(h);
    if (memo->params != nullptr) ACAPI_DisposeAddParHdl(&memo->params);
    std::memset(static_cast<void*>(memo), 0, sizeof(*memo));
}

void ACAPI_DisposeAddParHdl(API_AddParType*** addPars)
{
    if (addPars == nullptr || *addPars == nullptr) return;
    GSHandle h = reinterpret_cast<GSHandle>(*addPars);
    if (const GSSize size = HostMemory::LiveSize(h); size >= 0) {
        Int32 n = size / static_cast<GSSize>(sizeof(API_AddParType));
        for (Int32 i = 0; i < n; ++i) {
            API_AddParType& p = (**addPars)[i];
            if (p.typeMod == API_ParArray && p.value.array != nullptr) BMKillHandle(&p.value.array);
            if (p.arrayDescriptions != nullptr) BMKillHandle(reinterpret_cast<GSHandle*>(&p.arrayDescriptions));
        }
    }
    BMKillHandle(&h);  // a dead handle is reported by the memory manager
    *addPars = nullptr;
}
