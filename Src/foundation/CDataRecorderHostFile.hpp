// The host file behind the stream kinds RecFileText, RecFileBinary and RecFileUnicodeText: a thin
// layer over IO::File that the stream's cache reads from and writes to.
#pragma once

#include <memory>

#include "foundation/CDataRecorder.hpp"
#include "IO/File.hpp"
#include "IO/Folder.hpp"
#include "IO/Location.hpp"

class CDataRecorder::HostFile {
public:
    HostFile() = default;
    ~HostFile();

    // Opens an existing file for reading; the host status (file not found: 0x81010100).
    GSErrCode Open(const char* path, bool binary);
    // Creates (or empties) a file and opens it for writing with the host's open mode.
    GSErrCode Create(const char* path, bool binary, int openMode);
    // Bytes delivered (0 at the end or on an error).
    UInt32 Read(void* target, UInt32 length);
    // All bytes written.
    bool Write(const void* source, UInt32 length);
    bool Close();
    UInt64 GetPosition() const;
    void SetPosition(UInt64 position);
    UInt64 GetSize() const;

    static GSErrCode Delete(const char* path);
    static bool Exists(const char* path);
    static IO::Location LocationOf(const char* path);

private:
    std::unique_ptr<IO::File> file;
};
