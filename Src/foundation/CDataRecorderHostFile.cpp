/*
 * Backs the stream's host file kinds with a single IO::File. A path is first turned into a host
 * location; Open and Create then prepare a local IO::File and move it into the member only after
 * the host has opened it, so a failed call leaves no file attached. Transfers and position queries
 * work on that member and give zero, false or no effect while it is null. Delete and Exists need
 * no open file and work from the path alone.
 */
#include "foundation/CDataRecorderHostFile.hpp"

#include <filesystem>
#include <system_error>

CDataRecorder::HostFile::~HostFile()
{
    Close();
}

IO::Location CDataRecorder::HostFile::LocationOf(const char* path)
{
    if (path == nullptr || *path == 0)
        return IO::Location();
    std::error_code ec;
    std::filesystem::path p(path);
    // A relative path is completed from the process's current directory, so the same text can name
    // another file after that directory changes.
    if (!p.is_absolute()) {
        p = std::filesystem::absolute(p, ec);
        if (ec)
            return IO::Location();
    }
    return IO::Location(GS::UniString(p.lexically_normal().string().c_str(), CC_UTF8));
}

GSErrCode CDataRecorder::HostFile::Open(const char* path, bool binary)
{
    Close();
    const IO::Location loc = LocationOf(path);
    if (loc.IsEmpty())
        return FileNotFound;
    std::unique_ptr<IO::File> f(new IO::File(loc, IO::File::Fail));
    const GSErrCode status = f->GetStatus();
    if (status != NoError)
        return status;
    if (binary)
        f->SetInputProtocol(IO::binIProtocol);
    const GSErrCode err = f->Open(IO::File::ReadMode);
    if (err != NoError)
        return err;
    file = std::move(f);
    return NoError;
}

GSErrCode CDataRecorder::HostFile::Create(const char* path, bool binary, int openMode)
{
    Close();
    const IO::Location loc = LocationOf(path);
    if (loc.IsEmpty())
        return ErrParam;
    std::unique_ptr<IO::File> f(new IO::File(loc, IO::File::Create));
    const GSErrCode status = f->GetStatus();
    if (status != NoError)
        return status;
    if (binary)
        f->SetOutputProtocol(IO::binOProtocol);
    else
        f->SetOutputProtocol(GS::textOProtocol);
    IO::File::OpenMode mode = static_cast<IO::File::OpenMode>(openMode);
    if (openMode < IO::File::ReadMode || openMode > IO::File::AppendMode)
        mode = IO::File::WriteEmptyMode;
    const GSErrCode err = f->Open(mode);
    if (err != NoError)
        return err;
    file = std::move(f);
    return NoError;
}

UInt32 CDataRecorder::HostFile::Read(void* target, UInt32 length)
{
    if (file == nullptr || length == 0)
        return 0;
    GS::USize got = 0;
    // An error counts as 0 bytes even if the host delivered some, so the caller cannot tell it
    // from the end of the file.
    if (file->ReadBin(static_cast<char*>(target), length, &got) != NoError)
        return 0;
    return got;
}

bool CDataRecorder::HostFile::Write(const void* source, UInt32 length)
{
    if (file == nullptr)
        return false;
    if (length == 0)
        return true;
    GS::USize written = 0;
    // A short write counts as a failure, even when the host reports no error.
    return file->WriteBin(static_cast<const char*>(source), length, &written) == NoError && written == length;
}

bool CDataRecorder::HostFile::Close()
{
    if (file == nullptr)
        return true;
    const GSErrCode err = file->IsOpen() ? file->Close() : NoError;
    // The object goes even when closing failed, so the error is reported once and a further Close
    // returns true.
    file.reset();
    return err == NoError;
}

UInt64 CDataRecorder::HostFile::GetPosition() const
{
    UInt64 p = 0;
    if (file == nullptr || file->GetPosition(&p) != NoError)
        return 0;
    return p;
}

void CDataRecorder::HostFile::SetPosition(UInt64 position)
{
    if (file != nullptr)
        file->SetPosition(position);
}

UInt64 CDataRecorder::HostFile::GetSize() const
{
    UInt64 n = 0;
    if (file == nullptr || file->GetDataLength(&n) != NoError)
        return 0;
    return n;
}

GSErrCode CDataRecorder::HostFile::Delete(const char* path)
{
    IO::Location loc = LocationOf(path);
    if (loc.IsEmpty())
        return ErrParam;
    IO::Name name;
    // The name has to be taken before the next step shortens the location to the folder that holds
    // the file.
    if (loc.GetLastLocalName(&name) != NoError)
        return ErrParam;
    if (loc.DeleteLastLocalName() != NoError)
        return ErrParam;
    IO::Folder folder(loc);
    if (folder.GetStatus() != NoError)
        return folder.GetStatus();
    return folder.DeleteFile(name);
}

bool CDataRecorder::HostFile::Exists(const char* path)
{
    const IO::Location loc = LocationOf(path);
    if (loc.IsEmpty())
        return false;
    IO::File f(loc, IO::File::Fail);
    // Clearing the two lowest bits makes 0x81010100 through 0x81010103 all count as not found.
    // Every other status, other errors included, counts as existing.
    return (static_cast<UInt32>(f.GetStatus()) & ~3u) != static_cast<UInt32>(FileNotFound);
}
