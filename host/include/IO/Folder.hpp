// Folders and the file system's special locations.
#pragma once
#include "IO/Location.hpp"

namespace IO {

class Folder {
public:
    enum OnNotFound { Fail = 0, Create = 1 };
    explicit Folder(const Location& location, OnNotFound onNotFound = Fail);

    GSErrCode GetStatus() const { return status_; }
    const Location& GetLocation() const { return location_; }

    // Deletes the file `name` in the folder (0x81010100 when there is none).
    GSErrCode DeleteFile(const Name& name);
    // Creates the sub-folder `name`; an existing folder of that name is success.
    GSErrCode CreateFolder(const Name& name);
    bool Contains(const Name& name) const;

private:
    Location location_;
    GSErrCode status_ = NoError;
};

class FileSystem {
public:
    // Special locations of the host; in this host they are folders below its scratch root:
    //   2 = user documents ("documents"), 13 = the host's picture/texture folder ("pictures"),
    //   1 = temporary items ("temp"). Other ids answer ErrParam.
    enum SpecialFolderID { TemporaryFolder = 1, UserDocuments = 2, ApplicationSupport = 13 };
    static GSErrCode GetSpecialLocation(Int32 folderId, Location* location);
    static GSErrCode CreateFolder(const Location& location);
    static bool Exists(const Location& location);
    static GSErrCode Delete(const Location& location);
};

extern FileSystem fileSystem;

}  // namespace IO
