// Locations, files, folders and special locations of the host file system.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>

#include "HostEmu.hpp"
#include "HostIO.hpp"
#include "IO/File.hpp"
#include "IO/Folder.hpp"

namespace fs = std::filesystem;

// ---- fault injection ----------------------------------------------------------------------------------

namespace HostIO {
namespace {
// One entry per fault kind: skip is the number of checks still to pass before it fires, and always
// keeps it armed after firing.
struct FaultState {
    int skip = 0;
    bool always = false;
    bool armed = false;
};
std::map<Fault, FaultState>& Faults()
{
    static std::map<Fault, FaultState> f;
    return f;
}
std::string& Root()
{
    static std::string r;
    return r;
}
int& PauseDepth()
{
    static int depth = 0;
    return depth;
}
}  // namespace

// Replaces an earlier setting for the same fault. With skip 2 and always false, two checks pass,
// the third fires and later ones pass again.
void InjectFault(Fault fault, int skip, bool always) { Faults()[fault] = FaultState{skip < 0 ? 0 : skip, always, true}; }
void ClearFaults() { Faults().clear(); }

// Pauses nest through a counter, so faults resume only when the last FaultPause object is gone.
FaultPause::FaultPause() { ++PauseDepth(); }
FaultPause::~FaultPause() { --PauseDepth(); }

// Each call counts as one check and changes the state, so an operation should ask exactly once.
bool FaultFires(Fault fault)
{
    // Leaving before the lookup means that checks made during a pause do not use up skip.
    if (PauseDepth() > 0) return false;
    auto it = Faults().find(fault);
    if (it == Faults().end() || !it->second.armed) return false;
    if (it->second.skip > 0) {
        --it->second.skip;
        return false;
    }
    if (!it->second.always) it->second.armed = false;
    return true;
}

// Folders handed out earlier are not moved, so set this before the first location is requested.
void SetScratchRoot(const std::string& folder) { Root() = folder; }

std::string ScratchRoot()
{
    // The default is worked out once and stored, so later calls return the same folder. The
    // process id keeps processes running side by side apart. Nothing is created on disk here.
    if (Root().empty()) {
        std::error_code ec;
        fs::path tmp = fs::temp_directory_path(ec);
        if (ec) tmp = "/tmp";
        Root() = (tmp / ("tervalon-host-" + std::to_string(::getpid()))).string();
    }
    return Root();
}

}  // namespace HostIO

// ---- locations ------------------------------------------------------------------------------------------

namespace IO {

Location::Location(const GS::UniString& path) { Set(path); }
Location::Location(const char* path) { Set(GS::UniString::FromUtf8(path ? path : "")); }

// Accepts absolute paths only; anything else clears the location, so a failed Set does not keep
// the old path.
GSErrCode Location::Set(const GS::UniString& path)
{
    std::string p = path.ToUtf8();
    if (p.empty() || p[0] != '/') {
        path_.clear();
        return ErrParam;
    }
    // Normalise: no doubled separators, no trailing separator (except the root), no "." parts.
    fs::path norm = fs::path(p).lexically_normal();
    // The work is purely on the text and needs no existing file: "/a//b/./c/" becomes "/a/b/c" and
    // "/a/../b" becomes "/b". Symbolic links are not resolved.
    std::string s = norm.string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    path_ = s;
    return NoError;
}

GSErrCode Location::ToPath(GS::UniString* path) const
{
    if (!path) return ErrParam;
    if (path_.empty()) {
        path->Clear();
        return ErrParam;
    }
    *path = GS::UniString::FromUtf8(path_);
    return NoError;
}

GS::UniString Location::ToDisplayText() const { return GS::UniString::FromUtf8(path_); }

// A local name is exactly one path component. Refusing "..", separators and zero bytes ensures
// that AppendToLocal goes down one level and no further.
static bool IsLocalName(const std::string& n)
{
    return !n.empty() && n != "." && n != ".." && n.find('/') == std::string::npos && n.find('\0') == std::string::npos;
}

GSErrCode Location::AppendToLocal(const Name& name)
{
    std::string n = name.ToString().ToUtf8();
    if (path_.empty() || !IsLocalName(n)) return ErrParam;
    // The root already ends in a separator, so "/" plus "a" gives "/a" and not "//a".
    path_ += (path_ == "/" ? "" : "/") + n;
    return NoError;
}

GSErrCode Location::DeleteLastLocalName()
{
    if (path_.empty() || path_ == "/") return ErrParam;
    auto pos = path_.find_last_of('/');
    // Position 0 means the parent is the root: "/a" becomes "/", while "/a/b" becomes "/a".
    path_ = pos == 0 ? "/" : path_.substr(0, pos);
    return NoError;
}

GSErrCode Location::GetLastLocalName(Name* name) const
{
    if (!name || path_.empty() || path_ == "/") return ErrParam;
    *name = Name(GS::UniString::FromUtf8(path_.substr(path_.find_last_of('/') + 1)));
    return NoError;
}

GSErrCode Location::SetLastLocalName(const Name& name)
{
    // Both steps run on a copy, so a bad name leaves this location unchanged instead of one level
    // shorter.
    Location copy = *this;
    if (copy.DeleteLastLocalName() != NoError || copy.AppendToLocal(name) != NoError) return ErrParam;
    *this = copy;
    return NoError;
}

// ---- files --------------------------------------------------------------------------------------------

namespace {
// One object serves as both input and output protocol, for the binary and the text references
// alike.
class Transparent : public IProtocol, public OProtocol {};
Transparent& Protocols()
{
    static Transparent t;
    return t;
}
}  // namespace

// The function builds its object on first call, so these references bind correctly whichever
// global is initialised first.
IProtocol& binIProtocol = Protocols();
OProtocol& binOProtocol = Protocols();

// stat follows symbolic links, so a link to a file counts. Folders, devices and missing paths do
// not.
static bool IsRegularFile(const std::string& p)
{
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Checks or creates the file and records the outcome in status_; the stream is opened only by
// Open.
File::File(const Location& location, OnNotFound onNotFound) : location_(location)
{
    if (location_.IsEmpty()) {
        status_ = ErrParam;
        return;
    }
    const std::string& p = location_.ToStdPath();
    if (IsRegularFile(p)) return;
    if (onNotFound == Create) {
        // Append mode creates a missing file but would not truncate one that appeared since the
        // check. Missing parent folders are not created.
        std::FILE* f = std::fopen(p.c_str(), "ab");
        if (f) {
            std::fclose(f);
            return;
        }
        status_ = ErrIO;
        return;
    }
    status_ = FileNotFound;
}

// An error from this fclose is lost. Callers that need to know whether their data was written must
// call Close themselves.
File::~File()
{
    if (fp_) std::fclose(fp_);
}

GSErrCode File::Open(OpenMode mode)
{
    if (location_.IsEmpty()) return ErrParam;
    if (fp_) return ErrParam;  // already open
    if (HostIO::FaultFires(HostIO::Fault::FileOpen)) {
        HostEmu::Log("file open fails (injected): " + location_.ToStdPath());
        return ErrIO;
    }
    const std::string& p = location_.ToStdPath();
    const char* m = nullptr;
    switch (mode) {
        case ReadMode: m = "rb"; break;
        case WriteEmptyMode: m = "wb"; break;
        case ReadWriteMode: m = "r+b"; break;
        case AppendMode: m = "ab"; break;
        default: return ErrParam;
    }
    // Tested up front because fopen can succeed on a folder in read mode. The write and append
    // modes skip this, since they may create the file.
    if ((mode == ReadMode || mode == ReadWriteMode) && !IsRegularFile(p)) {
        status_ = FileNotFound;
        return FileNotFound;
    }
    fp_ = std::fopen(p.c_str(), m);
    if (!fp_) return errno == ENOENT ? FileNotFound : ErrIO;
    mode_ = mode;
    status_ = NoError;
    return NoError;
}

GSErrCode File::Close()
{
    if (!fp_) return NoError;
    // fclose ends the stream even when it reports an error, so the pointer is dropped in either
    // case. The injected fault is checked afterwards; the file is then really closed although
    // ErrIO is returned.
    bool bad = std::fclose(fp_) != 0;
    fp_ = nullptr;
    if (HostIO::FaultFires(HostIO::Fault::FileClose)) {
        HostEmu::Log("file close fails (injected): " + location_.ToStdPath());
        return ErrIO;
    }
    return bad ? ErrIO : NoError;
}

// Reaching the end of the file is not an error. Asking for 10 bytes with 4 left returns NoError
// and sets read to 4, so callers must compare the count.
GSErrCode File::ReadBin(char* dest, GS::USize nBytes, GS::USize* read)
{
    if (read) *read = 0;
    if (!fp_ || (!dest && nBytes > 0)) return ErrParam;
    if (HostIO::FaultFires(HostIO::Fault::FileRead)) return ErrIO;
    std::size_t got = std::fread(dest, 1, nBytes, fp_);
    if (read) *read = static_cast<GS::USize>(got);
    if (got < nBytes && std::ferror(fp_)) {
        // Resets the stream's error flag so that a later short read is not mistaken for this
        // failure.
        std::clearerr(fp_);
        return ErrIO;
    }
    return NoError;
}

// The data goes into the stream's buffer, so a disk error may only show up in a later write or in
// Close.
GSErrCode File::WriteBin(const char* source, GS::USize nBytes, GS::USize* written)
{
    if (written) *written = 0;
    if (!fp_ || mode_ == ReadMode || (!source && nBytes > 0)) return ErrParam;
    if (HostIO::FaultFires(HostIO::Fault::FileWrite)) {
        HostEmu::Log("file write fails (injected: disk full): " + location_.ToStdPath());
        return ErrIO;
    }
    std::size_t put = std::fwrite(source, 1, nBytes, fp_);
    if (written) *written = static_cast<GS::USize>(put);
    return put == nBytes ? NoError : ErrIO;
}

GSErrCode File::GetPosition(UInt64* position) const
{
    if (!fp_ || !position) return ErrParam;
    long p = std::ftell(fp_);
    if (p < 0) return ErrIO;
    *position = static_cast<UInt64>(p);
    return NoError;
}

GSErrCode File::SetPosition(UInt64 position)
{
    if (!fp_) return ErrParam;
    // fseek takes a long; a larger position would change its value in the cast.
    if (position > static_cast<UInt64>(LONG_MAX)) return ErrParam;
    return std::fseek(fp_, static_cast<long>(position), SEEK_SET) == 0 ? NoError : ErrIO;
}

GSErrCode File::GetDataLength(UInt64* length) const
{
    if (!length) return ErrParam;
    // stat sees only what has reached the file, so buffered writes are pushed out first. The file
    // need not be open for this call.
    if (fp_) std::fflush(fp_);
    struct stat st;
    if (::stat(location_.ToStdPath().c_str(), &st) != 0) return FileNotFound;
    *length = static_cast<UInt64>(st.st_size);
    return NoError;
}

GSErrCode File::SetDataLength(UInt64 length)
{
    if (!fp_ || mode_ == ReadMode) return ErrParam;
    // Pending bytes must go out before the cut, or a later flush could write them behind the new
    // end. The position is not moved; growing the file fills it with zeros.
    std::fflush(fp_);
    return ::ftruncate(::fileno(fp_), static_cast<off_t>(length)) == 0 ? NoError : ErrIO;
}

// ---- folders and special locations ---------------------------------------------------------------------

Folder::Folder(const Location& location, OnNotFound onNotFound) : location_(location)
{
    if (location_.IsEmpty()) {
        status_ = ErrParam;
        return;
    }
    std::error_code ec;
    if (fs::is_directory(location_.ToStdPath(), ec)) return;
    // Missing parent folders are created too. The call returns true only if it made a folder,
    // which is why an existing one is handled above.
    if (onNotFound == Create && fs::create_directories(location_.ToStdPath(), ec)) return;
    status_ = FileNotFound;
}

// Removes regular files only; a folder of that name gives FileNotFound. The name is appended to a
// copy, so the Folder keeps its own location.
GSErrCode Folder::DeleteFile(const Name& name)
{
    if (status_ != NoError) return status_;
    Location l = location_;
    if (l.AppendToLocal(name) != NoError) return ErrParam;
    if (!IsRegularFile(l.ToStdPath())) return FileNotFound;
    return std::remove(l.ToStdPath().c_str()) == 0 ? NoError : ErrIO;
}

GSErrCode Folder::CreateFolder(const Name& name)
{
    if (status_ != NoError) return status_;
    Location l = location_;
    if (l.AppendToLocal(name) != NoError) return ErrParam;
    std::error_code ec;
    // An existing folder counts as success, so the call can be repeated.
    if (fs::is_directory(l.ToStdPath(), ec)) return NoError;
    return fs::create_directory(l.ToStdPath(), ec) ? NoError : ErrIO;
}

bool Folder::Contains(const Name& name) const
{
    if (status_ != NoError) return false;
    Location l = location_;
    if (l.AppendToLocal(name) != NoError) return false;
    std::error_code ec;
    return fs::exists(l.ToStdPath(), ec);
}

FileSystem fileSystem;

GSErrCode FileSystem::GetSpecialLocation(Int32 folderId, Location* location)
{
    if (!location) return ErrParam;
    const char* sub = nullptr;
    switch (folderId) {
        case TemporaryFolder: sub = "temp"; break;
        case UserDocuments: sub = "documents"; break;
        case ApplicationSupport: sub = "pictures"; break;
        default: return ErrParam;
    }
    // The special folders all lie below the scratch root, not in the user's real folders.
    fs::path p = fs::path(HostIO::ScratchRoot()) / sub;
    std::error_code ec;
    fs::create_directories(p, ec);
    // Test ec and not the return value, which is false when the folder already exists.
    if (ec) return ErrIO;
    // Location::Set refuses relative paths, and the scratch root may have been set to one.
    return location->Set(GS::UniString::FromUtf8(fs::absolute(p).string()));
}

GSErrCode FileSystem::CreateFolder(const Location& location)
{
    if (location.IsEmpty()) return ErrParam;
    std::error_code ec;
    if (fs::is_directory(location.ToStdPath(), ec)) return NoError;
    return fs::create_directories(location.ToStdPath(), ec) ? NoError : ErrIO;
}

bool FileSystem::Exists(const Location& location)
{
    std::error_code ec;
    return !location.IsEmpty() && fs::exists(location.ToStdPath(), ec);
}

// Removes a file or an empty folder. A folder with contents is left alone, and that too is
// reported as FileNotFound.
GSErrCode FileSystem::Delete(const Location& location)
{
    if (location.IsEmpty()) return ErrParam;
    std::error_code ec;
    return fs::remove(location.ToStdPath(), ec) ? NoError : FileNotFound;
}

}  // namespace IO

namespace GS {
// The text protocols refer to the same object as the binary ones, so a reader or writer cannot
// tell them apart by address.
IO::OProtocol& textOProtocol = IO::Protocols();
IO::IProtocol& textIProtocol = IO::Protocols();
}  // namespace GS
