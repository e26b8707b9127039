/*
 * Wraps POSIX and standard library services for threads, processes, shared libraries, text
 * encodings and file queries. Started threads are kept in one static list, and the number handed
 * out for a thread is its position there plus one. A process started without capturing its output
 * is known to the caller by its process id, which the running check and the closing call take
 * back. Base64 and hex each have a pair of converters that write into buffers the caller must
 * size. Machine names and the bundle version are cut to the size of the caller's buffer.
 */
#include "foundation/USystem.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "OS/System.hpp"
#include "foundation/MD5.hpp"

// Slots are set to null but not removed while the program runs, so a thread's number stays valid
// when others are dropped.
USystem::OwnThreadVector USystem::threads;

namespace {

const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of kBase64Alphabet, so both must change together: capitals give 0 to 25, small
// letters 26 to 51, digits 52 to 61. Everything else, including '=' and the terminating zero,
// gives -1 and ends the decoding.
int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Copies as much as fits and always ends with a zero: "hello" into 4 bytes gives "hel". A null
// source counts as an empty text, and a buffer of size 0 is not touched.
void CopyBounded(const char* source, char* out, std::size_t outSize)
{
    if (out == nullptr || outSize == 0)
        return;
    std::size_t n = source != nullptr ? std::strlen(source) : 0;
    if (n > outSize - 1)
        n = outSize - 1;
    if (n > 0)
        std::memcpy(out, source, n);
    out[n] = 0;
}

// Starts `path` as a program with itself as its only argument; no shell. The child ends with status
// 127 when the program cannot be run. `outFd`, when not -1, becomes the child's standard output.
pid_t Spawn(const char* path, int outFd)
{
    const pid_t pid = fork();
    // fork returns 0 in the child, the child's id in the parent and a negative value on failure,
    // which callers must test.
    if (pid == 0) {
        if (outFd != -1) {
            dup2(outFd, STDOUT_FILENO);
            close(outFd);
        }
        char* const argv[] = {const_cast<char*>(path), nullptr};
        execv(path, argv);
        // _exit skips the exit handlers and stream buffers copied from the parent, which exit
        // would run and flush a second time.
        _exit(127);
    }
    return pid;
}

}  // namespace

// ---- threads -----------------------------------------------------------------------------------

USystem::OwnThreadVector::~OwnThreadVector()
{
    for (std::thread* t : slots)
        delete t;  // detached threads: the object goes, the thread itself is not joined
    slots.clear();
}

int USystem::CreateThread(int (*function)())
{
    if (function == nullptr)
        return 0;
    // Declared outside the try block so that the handler can delete it; it is still null if
    // creating the thread failed.
    std::thread* t = nullptr;
    try {
        t = new std::thread([function] { function(); });
        // Detaching comes before the list insertion: destroying a joinable std::thread ends the
        // whole process, and a failed insertion deletes the object.
        t->detach();
        threads.slots.push_back(t);
    } catch (...) {
        delete t;
        return 0;
    }
    return static_cast<int>(threads.slots.size());
}

// Ends the calling thread; the status is widened to pointer size because pthread_exit passes its
// result as a pointer.
void USystem::ExitThread(int status)
{
    pthread_exit(reinterpret_cast<void*>(static_cast<intptr_t>(status)));
}

// Drops the stored object of a numbered thread. The thread was detached, so its function runs on
// until it returns.
bool USystem::TerminateThread(int index)
{
    if (index < 1 || index > static_cast<int>(threads.slots.size()))
        return false;
    std::thread*& slot = threads.slots[static_cast<std::size_t>(index - 1)];
    if (slot == nullptr)
        return false;
    delete slot;
    // The emptied slot stays, which keeps later numbers unchanged and makes a second call with
    // this number return false.
    slot = nullptr;
    return true;
}

int USystem::GetThreadId()
{
    // A detached thread object keeps no handle of its thread, so no listed thread is found.
    const std::thread::id self = std::this_thread::get_id();
    for (std::size_t i = 0; i < threads.slots.size(); ++i) {
        if (threads.slots[i] != nullptr && threads.slots[i]->joinable() && threads.slots[i]->get_id() == self)
            return static_cast<int>(i + 1);
    }
    return 0;
}

// ---- opener and programs -------------------------------------------------------------------------

void* USystem::OpenURL(const char* url)
{
    // The result is nullptr whether or not anything was opened, so it tells the caller nothing.
    if (url != nullptr && *url != 0)
        OS::OpenWithDesktop(url);
    return nullptr;
}

bool USystem::OpenPDF(const char* path)
{
    if (path == nullptr || *path == 0)
        return false;
    OS::OpenWithDesktop(path);
    // True means that the path was handed to the desktop, not that a document appeared.
    return true;
}

// Goes through the desktop opener like a document, not through Spawn, so no process id is
// available afterwards.
void USystem::RunProgram(const char* path)
{
    OpenPDF(path);
}

// The whole command is taken as the path of one program, so "ls -l" would be looked up as a file
// of that name. Without capture it returns the process id at once; with capture it waits for the
// end and returns 0 whatever the program's exit status.
long USystem::Execute(const char* command, char* output, std::size_t outputSize, bool capture, bool /*unused*/)
{
    if (command == nullptr || *command == 0)
        return -1;
    if (!capture) {
        const pid_t pid = Spawn(command, -1);
        return pid < 0 ? -1 : static_cast<long>(pid);
    }
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = Spawn(command, fds[1]);
    // The parent must give up its writing end, or read would never report the end of the data.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return -1;
    }
    std::size_t got = 0;
    char scratch[4096];
    for (;;) {
        // When there is no room left in output, or no output at all, reading goes on into scratch:
        // a child writing to a full pipe would block and never finish.
        char* dest = (output != nullptr && got < outputSize) ? output + got : scratch;
        const std::size_t room = (output != nullptr && got < outputSize) ? outputSize - got : sizeof scratch;
        const ssize_t n = read(fds[0], dest, room);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (dest != scratch)
            got += static_cast<std::size_t>(n);
    }
    close(fds[0]);
    int status = 0;
    // Collects the ended child so that it does not remain as a zombie; a wait interrupted by a
    // signal is repeated.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (output != nullptr)
        output[got] = 0;
    return 0;
}

void USystem::CloseProgram(long processId)
{
    // Zero and negative ids would address process groups in kill, not a single program.
    if (processId <= 0)
        return;
    int status = 0;
    waitpid(static_cast<pid_t>(processId), &status, WNOHANG);
    const pid_t r = waitpid(static_cast<pid_t>(processId), &status, WNOHANG);
    if (r == 0 || r == static_cast<pid_t>(processId))
        kill(static_cast<pid_t>(processId), SIGKILL);
}

bool USystem::IsProgramRunning(long processId)
{
    if (processId <= 0)
        return false;
    int status = 0;
    // Collects the child if it has already ended, which makes the next waitpid fail with -1. A
    // child still running gives 0 there. waitpid knows only children of this process, so other ids
    // count as not running.
    waitpid(static_cast<pid_t>(processId), &status, WNOHANG);
    const pid_t r = waitpid(static_cast<pid_t>(processId), &status, WNOHANG);
    return r == 0 || r == static_cast<pid_t>(processId);
}

// ---- shared libraries ------------------------------------------------------------------------------

void* USystem::OpenSharedLibrary(const char* path)
{
    if (path == nullptr || *path == 0)
        return nullptr;
    // RTLD_NOW resolves the library's functions at once, so an unresolved one fails here and not
    // at its first call. Each handle is given back through CloseSharedLibrary.
    return dlopen(path, RTLD_NOW);
}

void* USystem::GetSharedFunctionAddress(void* library, const char* symbolName)
{
    if (library == nullptr || symbolName == nullptr)
        return nullptr;
    return dlsym(library, symbolName);
}

// Addresses taken from the library must not be used once it has been unloaded.
void USystem::CloseSharedLibrary(void* library)
{
    if (library != nullptr)
        dlclose(library);
}

// ---- encodings -------------------------------------------------------------------------------------

int USystem::Base64ToByteArray(const char* text, int maxChars, unsigned char* output)
{
    // Decoding ends at the first character outside the alphabet, so maxChars may exceed the text's
    // length, but a line break also cuts the result short. output needs 3 bytes for every 4
    // characters and gets no terminating zero.
    if (text == nullptr || output == nullptr || maxChars <= 0 || text[0] == '=')
        return 0;
    int written = 0;
    int values[4];
    int count = 0;
    for (int i = 0; i < maxChars; ++i) {
        const int v = Base64Value(text[i]);
        if (v < 0)
            break;
        values[count++] = v;
        if (count == 4) {
            // Four 6-bit values become three bytes: "TWFu" gives 19, 22, 5, 46 and so 77, 97, 110.
            output[written++] = static_cast<unsigned char>((values[0] << 2) | (values[1] >> 4));
            output[written++] = static_cast<unsigned char>(((values[1] & 0x0F) << 4) | (values[2] >> 2));
            output[written++] = static_cast<unsigned char>(((values[2] & 0x03) << 6) | values[3]);
            count = 0;
        }
    }
    // Two left-over characters hold one byte and three hold two: "TQ==" gives 19, 16 and the byte
    // 77. A single one has just 6 bits and is dropped.
    if (count > 1) {
        for (int k = count; k < 4; ++k)
            values[k] = 0;
        const unsigned char bytes[3] = {
            static_cast<unsigned char>((values[0] << 2) | (values[1] >> 4)),
            static_cast<unsigned char>(((values[1] & 0x0F) << 4) | (values[2] >> 2)),
            static_cast<unsigned char>(((values[2] & 0x03) << 6) | values[3]),
        };
        for (int k = 0; k < count - 1; ++k)
            output[written++] = bytes[k];
    }
    return written;
}

// output needs 4 characters for every started group of 3 bytes, plus the terminating zero, which
// the returned length leaves out.
long USystem::ByteArrayToBase64(const unsigned char* bytes, long length, char* output, bool noPadding)
{
    if (output == nullptr)
        return 0;
    long n = 0;
    if (bytes == nullptr || length <= 0) {
        output[0] = 0;
        return 0;
    }
    long i = 0;
    for (; i + 2 < length; i += 3) {
        const UInt32 v = (UInt32(bytes[i]) << 16) | (UInt32(bytes[i + 1]) << 8) | bytes[i + 2];
        output[n++] = kBase64Alphabet[(v >> 18) & 63];
        output[n++] = kBase64Alphabet[(v >> 12) & 63];
        output[n++] = kBase64Alphabet[(v >> 6) & 63];
        output[n++] = kBase64Alphabet[v & 63];
    }
    const long rest = length - i;
    if (rest > 0) {
        // Missing bytes count as zero bits: the single byte 77 gives 19 and 16, written as "TQ"
        // and, with padding, "TQ==". Base64ToByteArray reads both forms.
        const UInt32 v = (UInt32(bytes[i]) << 16) | (rest > 1 ? UInt32(bytes[i + 1]) << 8 : 0);
        output[n++] = kBase64Alphabet[(v >> 18) & 63];
        output[n++] = kBase64Alphabet[(v >> 12) & 63];
        if (rest > 1)
            output[n++] = kBase64Alphabet[(v >> 6) & 63];
        if (!noPadding) {
            output[n++] = '=';
            if (rest == 1)
                output[n++] = '=';
        }
    }
    output[n] = 0;
    return n;
}

int USystem::HexTextToByteArray(const char* text, int nChars, unsigned char* output)
{
    if (text == nullptr || output == nullptr)
        return 0;
    int written = 0;
    for (int i = 0; i < nChars; i += 2) {
        const int hi = HexValue(text[i]);
        if (hi < 0)
            break;
        const int lo = (i + 1 < nChars) ? HexValue(text[i + 1]) : -1;
        // A digit without a partner becomes a byte of its own: "4F7" gives 0x4F and 0x07. The same
        // happens before a character that is no hex digit, and decoding then ends.
        output[written++] = static_cast<unsigned char>(lo < 0 ? hi : (hi << 4) | lo);
        if (lo < 0)
            break;
    }
    return written;
}

// Writes two capital digits per byte and a final zero, so output needs 2 * length + 1 characters.
// Null bytes give an empty text.
void USystem::ByteArrayToHexText(const unsigned char* bytes, long length, char* output)
{
    if (output == nullptr)
        return;
    static const char digits[] = "0123456789ABCDEF";
    long n = 0;
    for (long i = 0; bytes != nullptr && i < length; ++i) {
        output[n++] = digits[bytes[i] >> 4];
        output[n++] = digits[bytes[i] & 0x0F];
    }
    output[n] = 0;
}

bool USystem::EncryptText(const char*, const char*, unsigned char* output)
{
    if (output != nullptr)
        output[0] = 0;
    return false;
}

bool USystem::DecryptText(const char*, const char*, unsigned char* output)
{
    if (output != nullptr)
        output[0] = 0;
    return false;
}

bool USystem::GetWebPageSource(const char*, std::string& out)
{
    out.clear();
    return false;
}

// ---- machine, files, bundles -------------------------------------------------------------------------

void USystem::GetComputerName(char* out, std::size_t outSize)
{
    char name[151] = {};
    if (gethostname(name, 150) != 0)
        name[0] = 0;
    // gethostname may leave a shortened name without a terminating zero, so the last byte is set
    // here.
    name[150] = 0;
    CopyBounded(name, out, outSize);
}

void USystem::GetUserName(char* out, std::size_t outSize)
{
    char name[151] = {};
    if (getlogin_r(name, 150) != 0)
        name[0] = 0;
    name[150] = 0;
    CopyBounded(name, out, outSize);
}

// Answers whether a file could be written at this path: an existing one must be a writable
// non-directory, and for a new one its folder must exist and be writable.
bool USystem::IsWritable(const char* path)
{
    if (path == nullptr || *path == 0)
        return false;
    std::error_code ec;
    const std::filesystem::path p(path);
    if (std::filesystem::exists(p, ec))
        return access(path, W_OK) == 0 && !std::filesystem::is_directory(p, ec);
    // A bare name such as "a.txt" has no parent path and belongs to the current folder.
    std::filesystem::path folder = p.parent_path();
    if (folder.empty())
        folder = ".";
    return std::filesystem::is_directory(folder, ec) && access(folder.c_str(), W_OK) == 0;
}

void USystem::GetVersionText(const char* bundlePath, char* out, std::size_t outSize)
{
    // Emptied first so that every early return below leaves an empty text.
    CopyBounded("", out, outSize);
    if (bundlePath == nullptr || *bundlePath == 0)
        return;
    std::ifstream in(std::filesystem::path(bundlePath) / "Contents" / "Info.plist", std::ios::binary);
    if (!in)
        return;
    std::ostringstream content;
    content << in.rdbuf();
    const std::string text = content.str();
    // Found by plain text search, not XML parsing: the value is the first string element after the
    // key, so "1.2" comes from <string>1.2</string>. A property list in binary form gives no
    // version.
    const std::string key = "<key>CFBundleVersion</key>";
    std::size_t at = text.find(key);
    if (at == std::string::npos)
        return;
    at = text.find("<string>", at + key.size());
    if (at == std::string::npos)
        return;
    // Skips the 8 characters of the opening tag.
    at += 8;
    const std::size_t end = text.find("</string>", at);
    if (end == std::string::npos)
        return;
    CopyBounded(text.substr(at, end - at).c_str(), out, outSize);
}

void USystem::PlaySoundFile(const char*) {}

std::string USystem::GetMD5Hash(const std::string& text)
{
    return md5(text);
}
