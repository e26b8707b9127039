// Files: byte-exact reading and writing of one file at a location.
#pragma once
#include <cstdio>

#include "IO/Location.hpp"

namespace IO {

class IProtocol;
class OProtocol;

class File {
public:
    enum OnNotFound { Fail = 0, Create = 1 };
    enum OpenMode { ReadMode = 1, WriteEmptyMode = 2, ReadWriteMode = 3, AppendMode = 4 };

    // A file object for `location`. With Create a missing file is created (empty). The status tells
    // whether the file exists: 0, or APIERR-style 0x81010100 (after clearing the two low bits) when it
    // does not.
    explicit File(const Location& location, OnNotFound onNotFound = Fail);
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    GSErrCode GetStatus() const { return status_; }
    const Location& GetLocation() const { return location_; }

    // ReadMode: existing file from its start. WriteEmptyMode: created or truncated, so a shorter
    // rewrite leaves no tail. ReadWriteMode: existing file, position 0. AppendMode: position at the end.
    GSErrCode Open(OpenMode mode);
    GSErrCode Close();
    bool IsOpen() const { return fp_ != nullptr; }

    // Reads up to nBytes; *read = bytes delivered (0 at the end of the file, which is no error).
    GSErrCode ReadBin(char* dest, GS::USize nBytes, GS::USize* read = nullptr);
    // Writes all nBytes or fails (a full disk reports ErrIO and writes nothing more).
    GSErrCode WriteBin(const char* source, GS::USize nBytes, GS::USize* written = nullptr);
    GSErrCode GetPosition(UInt64* position) const;
    GSErrCode SetPosition(UInt64 position);
    GSErrCode GetDataLength(UInt64* length) const;
    GSErrCode SetDataLength(UInt64 length);

    // Protocols are recorded; every protocol of this host is byte-transparent.
    void SetInputProtocol(IProtocol& p) { inProtocol_ = &p; }
    void SetOutputProtocol(OProtocol& p) { outProtocol_ = &p; }
    // File type and creator codes ('TEXT', 'CSV ', '????', "BINA") are recorded and ignored.
    void SetTypeAndCreator(UInt32 type, UInt32 creator) { type_ = type; creator_ = creator; }

private:
    Location location_;
    GSErrCode status_ = NoError;
    std::FILE* fp_ = nullptr;
    OpenMode mode_ = ReadMode;
    IProtocol* inProtocol_ = nullptr;
    OProtocol* outProtocol_ = nullptr;
    UInt32 type_ = 0;
    UInt32 creator_ = 0;
};

class IProtocol {
public:
    virtual ~IProtocol() = default;
};
class OProtocol {
public:
    virtual ~OProtocol() = default;
};

// Binary protocols: bytes pass unchanged.
extern IProtocol& binIProtocol;
extern OProtocol& binOProtocol;

}  // namespace IO

namespace GS {
// The text output protocol: bytes pass unchanged (no line-end translation).
extern IO::OProtocol& textOProtocol;
extern IO::IProtocol& textIProtocol;
}  // namespace GS

// The file-not-found status of the host file system.
constexpr GSErrCode FileNotFound = static_cast<GSErrCode>(0x81010100);
