// File types and their groups.
#include <map>

#include "FTM/FileTypeManager.hpp"

namespace FTM {
namespace {

// Links to child groups and types are held as ids, not pointers, so they survive growth of the
// registry's containers.
struct Group {
    GS::UniString name;
    GroupID parent = RootGroup;
    std::vector<GroupID> groups;
    std::vector<TypeID> types;
};

// A TypeID is an index into types. Entries are only appended, so an id once given out stays valid.
struct Registry {
    std::vector<FileType> types;
    std::map<GroupID, Group> groups;
    // Ids of added groups count up from here and are not reused.
    GroupID nextGroup = 2;
    Registry()
    {
        groups[RootGroup] = Group{GS::UniString("All types"), RootGroup, {UnknownGroup}, {}};
        groups[UnknownGroup] = Group{GS::UniString("General"), RootGroup, {}, {}};
        // The host's own entries: every file, and the picture formats it writes.
        FileType all("All files", "", 0);
        types.push_back(all);
        // Index 0 is the entry just pushed, so it has to stay the first one. The two picture types
        // below are registered without being listed in a group.
        groups[UnknownGroup].types.push_back(0);
        FileType png("PNG image", "png", FourCCValue("PNGf"));
        png.mime = "image/png";
        types.push_back(png);
        FileType jpg("JPEG image", "jpg", FourCCValue("JPEG"));
        jpg.mime = "image/jpeg";
        types.push_back(jpg);
    }
    // Packs four characters with the first in the highest byte: "PNGf" gives 0x504E4766. The
    // string must have at least four characters. The casts through UInt8 prevent sign extension.
    static UInt32 FourCCValue(const char* s)
    {
        return (UInt32(UInt8(s[0])) << 24) | (UInt32(UInt8(s[1])) << 16) | (UInt32(UInt8(s[2])) << 8) | UInt32(UInt8(s[3]));
    }
};

// Built on first use and shared by all FileTypeManager objects, so what one manager adds is
// visible to the others.
Registry& Reg()
{
    static Registry r;
    return r;
}

}  // namespace

FileType::FileType(const char* d, const char* ext, UInt32 type, UInt32 creator, Int32)
    : description(d ? d : ""), extension(ext ? ext : ""), macType(type), macCreator(creator)
{
}

FileType::FileType(const GS::UniString& d, const char* ext, UInt32 type, UInt32 creator, Int32)
    : description(d), extension(ext ? ext : ""), macType(type), macCreator(creator)
{
}

FileTypeManager::FileTypeManager(const char* name) : name_(name ? name : "") {}
FileTypeManager::~FileTypeManager() = default;

// Returns the new index; with three built-in entries the first added type gets 3. Equal types are
// not merged. With an unknown parent or RootGroup the type is registered but listed in no group.
TypeID FileTypeManager::AddType(const FileType& type, GroupID parent)
{
    auto& r = Reg();
    r.types.push_back(type);
    TypeID id = static_cast<TypeID>(r.types.size() - 1);
    auto g = r.groups.find(parent);
    if (g != r.groups.end() && parent != RootGroup) g->second.types.push_back(id);
    return id;
}

// A parent that does not exist is not an error: the group is created and stores that parent id,
// but no group lists it as a child.
GroupID FileTypeManager::AddGroup(const GS::UniString& name, GroupID parent)
{
    auto& r = Reg();
    GroupID id = r.nextGroup++;
    r.groups[id] = Group{name, parent, {}, {}};
    auto g = r.groups.find(parent);
    if (g != r.groups.end()) g->second.groups.push_back(id);
    return id;
}

// Both ids must exist. Adding a type that the group already lists changes nothing and still
// succeeds. Unlike AddType, this accepts RootGroup.
GSErrCode FileTypeManager::AddTypeToGroup(TypeID type, GroupID group)
{
    auto& r = Reg();
    auto g = r.groups.find(group);
    if (g == r.groups.end() || type < 0 || static_cast<std::size_t>(type) >= r.types.size()) return ErrParam;
    for (TypeID t : g->second.types)
        if (t == type) return NoError;
    g->second.types.push_back(type);
    return NoError;
}

// Scans in order of registration, so the earliest entry wins when several share a MIME type. The
// extension search works the same way.
TypeID FileTypeManager::SearchForMime(const char* mime)
{
    if (!mime) return UnknownType;
    const auto& t = Reg().types;
    for (std::size_t i = 0; i < t.size(); ++i)
        if (t[i].mime == mime) return static_cast<TypeID>(i);
    return UnknownType;
}

TypeID FileTypeManager::SearchForExtension(const char* extension)
{
    if (!extension) return UnknownType;
    const auto& t = Reg().types;
    for (std::size_t i = 0; i < t.size(); ++i)
        if (t[i].extension == extension) return static_cast<TypeID>(i);
    return UnknownType;
}

// The pointer refers into the registry's vector. A later AddType may move the entries, so do not
// keep it across one.
const FileType* FileTypeManager::GetType(TypeID id)
{
    const auto& t = Reg().types;
    if (id < 0 || static_cast<std::size_t>(id) >= t.size()) return nullptr;
    return &t[static_cast<std::size_t>(id)];
}

GS::UniString FileTypeManager::GetGroupName(GroupID id)
{
    auto g = Reg().groups.find(id);
    return g == Reg().groups.end() ? GS::UniString() : g->second.name;
}

// Returns a copy that the caller may keep while groups are added. An unknown id gives the same
// empty list as a group without children; GetGroupTypes behaves alike.
std::vector<GroupID> FileTypeManager::GetGroupChildGroups(GroupID id)
{
    auto g = Reg().groups.find(id);
    return g == Reg().groups.end() ? std::vector<GroupID>{} : g->second.groups;
}

std::vector<TypeID> FileTypeManager::GetGroupTypes(GroupID id)
{
    auto g = Reg().groups.find(id);
    return g == Reg().groups.end() ? std::vector<TypeID>{} : g->second.types;
}

}  // namespace FTM
