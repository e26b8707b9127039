// Operating-system utilities: opening web addresses and documents, programs and threads, shared
// libraries, Base64 and hexadecimal conversions, machine and user names, bundle versions, MD5 texts.
// Nothing here goes through a shell: a web address or a path is handed to the desktop's opener as
// one argument, and programs are started directly.
#pragma once

#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "GSRoot.hpp"

class USystem {
public:
    // The threads started by CreateThread (one slot each; an empty slot was given up).
    class OwnThreadVector {
    public:
        OwnThreadVector() = default;
        ~OwnThreadVector();
        OwnThreadVector(const OwnThreadVector&) = delete;
        OwnThreadVector& operator=(const OwnThreadVector&) = delete;
        std::vector<std::thread*> slots;
    };
    static OwnThreadVector threads;

    // Hands the address to the desktop's opener; returns a null pointer.
    static void* OpenURL(const char* url);
    // Hands the document to the desktop's opener; false for an empty path.
    static bool OpenPDF(const char* path);
    static void RunProgram(const char* path);
    // Runs the program at `command` (a path, no shell, no arguments). With `capture`: waits for it and
    // puts at most outputSize bytes of its standard output into `output` (then a zero byte; the buffer
    // holds outputSize + 1 bytes); returns 0, or -1 when it could not be started. Without: returns the
    // child's process id (a child that cannot run the program ends with status 127), -1 on failure.
    static long Execute(const char* command, char* output, std::size_t outputSize, bool capture, bool unused = false);
    static void CloseProgram(long processId);
    static bool IsProgramRunning(long processId);

    // Starts a thread; its 1-based index in `threads`, or 0 when it could not be started.
    static int CreateThread(int (*function)());
    // Ends the calling thread only.
    [[noreturn]] static void ExitThread(int status);
    // Gives up the thread object of a slot; false for an index without a thread.
    static bool TerminateThread(int index);
    // The 1-based index of the calling thread, 0 when it is not listed.
    static int GetThreadId();

    // Shared libraries, opened with every symbol resolved at once.
    static void* OpenSharedLibrary(const char* path);
    static void* GetSharedFunctionAddress(void* library, const char* symbolName);
    static void CloseSharedLibrary(void* library);

    // Decodes at most maxChars Base64 characters (standard alphabet; reading ends at "=" or any other
    // character); `output` must hold 3 bytes per 4 characters. Returns the bytes written.
    static int Base64ToByteArray(const char* text, int maxChars, unsigned char* output);
    // Encodes; `output` must hold 4 characters per 3 bytes (rounded up) and a terminating zero.
    // Returns the characters written, without the zero.
    static long ByteArrayToBase64(const unsigned char* bytes, long length, char* output, bool noPadding);
    // Two hexadecimal digits per byte from the first `nChars` characters; returns the bytes written
    // (it stops at the first pair that is not hexadecimal).
    static int HexTextToByteArray(const char* text, int nChars, unsigned char* output);
    // Two upper-case digits per byte and a terminating zero (2 * length + 1 characters).
    static void ByteArrayToHexText(const unsigned char* bytes, long length, char* output);

    // Encryption through the platform's security services is not available here: false.
    static bool EncryptText(const char* keyHex, const char* dataHex, unsigned char* output);
    static bool DecryptText(const char* keyHex, const char* dataHex, unsigned char* output);
    // No network access here: empties `out` and answers false.
    static bool GetWebPageSource(const char* url, std::string& out);

    // Host and login names (at most outSize - 1 bytes; empty when unavailable).
    static void GetComputerName(char* out, std::size_t outSize = 150);
    static void GetUserName(char* out, std::size_t outSize = 150);
    // Whether the file (or, for a new file, its folder) can be written.
    static bool IsWritable(const char* path);
    // The "CFBundleVersion" of the bundle at the path (at most outSize - 1 bytes; empty when absent).
    static void GetVersionText(const char* bundlePath, char* out, std::size_t outSize = 40);
    // Sound playback is not available here: does nothing.
    static void PlaySoundFile(const char* path);
    // Lower-case hexadecimal MD5 digest of the text's bytes.
    static std::string GetMD5Hash(const std::string& text);
};
