// File types: descriptions, extensions and four-character codes, grouped for file dialogs.
#pragma once
#include <string>
#include <vector>

#include "GSRoot.hpp"

namespace FTM {

using TypeID = Int32;
using GroupID = Int32;

constexpr GroupID RootGroup = 0;
constexpr GroupID UnknownGroup = 1;  // the host's general entries ("All files", ...)
constexpr TypeID UnknownType = -1;

class FileType {
public:
    FileType() = default;
    FileType(const char* description, const char* extension, UInt32 macType, UInt32 macCreator = 0,
             Int32 iconId = 0);
    FileType(const GS::UniString& description, const char* extension, UInt32 macType, UInt32 macCreator = 0,
             Int32 iconId = 0);

    GS::UniString description;
    std::string extension;  // without the dot
    std::string mime;
    UInt32 macType = 0;
    UInt32 macCreator = 0;
};

// A manager holds the types and groups that one add-on registers. Type and group ids are global to
// the host (the host's own types come first).
class FileTypeManager {
public:
    explicit FileTypeManager(const char* name);
    ~FileTypeManager();

    TypeID AddType(const FileType& type, GroupID parent = RootGroup);
    GroupID AddGroup(const GS::UniString& name, GroupID parent = RootGroup);
    GSErrCode AddTypeToGroup(TypeID type, GroupID group);

    static TypeID SearchForMime(const char* mime);
    static TypeID SearchForExtension(const char* extension);
    static const FileType* GetType(TypeID id);
    static GS::UniString GetGroupName(GroupID id);
    // Members of a group: its sub-groups (as group ids) and its types.
    static std::vector<GroupID> GetGroupChildGroups(GroupID id);
    static std::vector<TypeID> GetGroupTypes(GroupID id);

    const std::string& GetName() const { return name_; }

private:
    std::string name_;
};

}  // namespace FTM
