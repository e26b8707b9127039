// The one byte stream every persistent record is written to and read from: a C-library file, a host
// file, an attached memory block, or a counter that only adds up sizes, each in a binary and a text
// flavour. Values are written in this machine's byte order ("mm", little-endian) and read back
// converted from the byte order of the platform that wrote them (SetSwap).
//
// Every transfer reports success and never throws. A read that fails leaves its target unchanged:
// lengths and counts read from the data are checked against the bytes left and the target's
// capacity, and composite values are read completely before they are assigned.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

#include "HostApiBase.hpp"
#include "GSRoot.hpp"

enum RecorderType : Int32 {
    RecStdFileBinary = 1,    // C-library file "rb"/"wb"
    RecMemoryBinary = 2,     // attached memory block
    RecCountBinary = 3,      // counts bytes
    RecStdFileText = 4,      // C-library file "r"/"w"
    RecFileText = 5,         // host file, text protocol
    RecFileBinary = 6,       // host file, binary protocol
    RecCountText = 7,        // counts bytes
    RecMemoryText = 8,       // attached memory block
    RecFileUnicodeText = 9   // host file starting with FF FE
};

class CDataRecorder {
public:
    enum TextEnc : Int32 {
        TextEncSystem = 1,  // the host's 8-bit code (character code 3)
        TextEncUTF8 = 2     // UTF-8 (character code 99)
    };

    // Results of ReadLine.
    static constexpr int LineMore = 0;  // more data follow
    static constexpr int LineLast = 2;  // the data ended with this line

    // Line end added by WriteLine.
    static const char* const NEWLINE_STRING;

    explicit CDataRecorder(TextEnc textEncoding = TextEncSystem);
    virtual ~CDataRecorder();
    CDataRecorder(const CDataRecorder&) = delete;
    CDataRecorder& operator=(const CDataRecorder&) = delete;

    // ---- settings --------------------------------------------------------------------------------
    void SetRecordType(RecorderType type) { recordType = type; }
    RecorderType GetRecordType() const { return recordType; }
    // The platform of the data to be read.
    void SetSwap(GS::PlatformSign sign) { platformSign = sign; }
    GS::PlatformSign GetSwap() const { return platformSign; }
    void SetCacheSize(int size);
    int GetCacheSize() const { return cacheSize; }
    void SetFileName(const char* fileName);
    const char* GetFileName() const { return path.get(); }
    // Attaches a memory block (not owned): position 0, `size` bytes.
    void SetDataStream(void* block, UInt32 size);
    Int32 GetDetectedEncoding() const { return detectedEncoding; }

    // ---- raw transfer ----------------------------------------------------------------------------
    bool SaveData(const void* source, UInt32 length);
    bool LoadData(void* target, UInt32 length);

    // ---- files (0 success, 1 failure) --------------------------------------------------------------
    int FileOpen();
    int OpenArchiCADFile();
    int FileCreate(UInt32 creator, UInt32 type, int openMode);
    // Writes out cached bytes and closes; 1 when that final write or the close fails, or when any write
    // to the file since it was created failed (the file then lacks those bytes).
    int FileClose();
    int FileDelete();
    bool FileExists();
    void InitializeFileCache();

    // ---- position and size -----------------------------------------------------------------------
    UInt32 GetPosition();
    void SetPosition(UInt32 position);
    UInt32 GetSize();
    // Bytes between the position and the end of the data (0 for the counting kinds).
    UInt32 GetBytesLeft();
    // Finds the pattern at or after the position and leaves the stream behind it; on failure the
    // position is where it was.
    bool SeekByteStream(const void* pattern, UInt32 length);

    // ---- text ------------------------------------------------------------------------------------
    // Reads one line into an 8-bit buffer of `maxLength` bytes; LineMore or LineLast. With
    // `lineLength`, it receives the length in bytes of the whole line as delivered (after conversion),
    // before the cut to the buffer: a line that did not fit is longer than maxLength - 1, and a line
    // holding a zero byte is longer than the text before its first zero. However long a line runs, the
    // stream keeps only a bounded part of it in memory (what the buffer can take).
    int ReadLine(char* buffer, Int32 maxLength, UInt64* lineLength = nullptr);
    // Reads one line of UTF-16 units into a buffer of `maxUnits` units (kinds 8 and 9).
    int ReadLine(unsigned short* buffer, Int32 maxUnits);
    bool WriteLine(const char* text);

    // ---- typed values ----------------------------------------------------------------------------
    bool operator<<(bool value);
    bool operator<<(char value);
    bool operator<<(unsigned char value);
    bool operator<<(short value);
    bool operator<<(unsigned short value);
    bool operator<<(int value);
    bool operator<<(unsigned int value);
    bool operator<<(float value);
    bool operator<<(double value);
    bool operator<<(unsigned long long value);
    bool operator<<(const char* text);             // 8-bit string
    bool operator<<(const unsigned short* units);  // zero-terminated UTF-16 string
    bool operator<<(const GS::UniString& text);
    bool operator<<(const API_Guid& guid);
    bool operator<<(const API_Coord& coord);
    bool operator<<(const API_Coord3D& coord);

    bool operator>>(bool& value);
    bool operator>>(char& value);
    bool operator>>(unsigned char& value);
    bool operator>>(short& value);
    bool operator>>(unsigned short& value);
    bool operator>>(int& value);
    bool operator>>(unsigned int& value);
    bool operator>>(float& value);
    bool operator>>(double& value);
    bool operator>>(unsigned long long& value);
    // 8-bit string into a caller's buffer of `capacity` bytes (stored length + 1 must fit).
    bool ReadString(char* buffer, Int32 capacity);
    template <std::size_t N>
    bool operator>>(char (&buffer)[N])
    {
        return ReadString(buffer, static_cast<Int32>(N));
    }
    // UTF-16 string into a caller's buffer of `capacity` units (stored length + 1 must fit).
    bool ReadString(unsigned short* buffer, Int32 capacity);
    template <std::size_t N>
    bool operator>>(unsigned short (&buffer)[N])
    {
        return ReadString(buffer, static_cast<Int32>(N));
    }
    // 8-bit string into a block the stream allocates (new[] n + 1 bytes; the caller delete[]s it).
    // On failure *text is left as it was.
    bool operator>>(char** text);
    bool operator>>(GS::UniString& text);
    bool operator>>(API_Guid& guid);
    bool operator>>(API_Coord& coord);
    bool operator>>(API_Coord3D& coord);

    // ---- state (read and set by records and the module store) ------------------------------------
    Int8 recordVersion = static_cast<Int8>(0xEF);
    Int32 detectedEncoding = 0;
    TextEnc textEnc = TextEncSystem;
    RecorderType recordType = RecCountBinary;
    GS::PlatformSign platformSign = GS::Mactel_Platform_Sign;
    UInt32 storageTag = 0;

private:
    class HostFile;

    // A host file read through the cache.
    bool CachedReading() const { return IsHostFileKind() && hostFile != nullptr && cache != nullptr && !writeMode; }
    // Line reading of 8-bit text from a host file: takes the bytes the cache holds up to the next line
    // end (or the cache's end) at once, as single units would be taken: into `raw` while it is shorter
    // than `keep`, the rest counted in `dropped`.
    void TakeCachedLineBytes(std::string& raw, std::size_t keep, UInt64& dropped);

    bool IsMemoryKind() const { return recordType == RecMemoryBinary || recordType == RecMemoryText; }
    bool IsCountKind() const { return recordType == RecCountBinary || recordType == RecCountText; }
    bool IsStdFileKind() const { return recordType == RecStdFileBinary || recordType == RecStdFileText; }
    bool IsHostFileKind() const
    {
        return recordType == RecFileText || recordType == RecFileBinary || recordType == RecFileUnicodeText;
    }
    bool IsKnownKind() const { return recordType >= RecStdFileBinary && recordType <= RecFileUnicodeText; }
    // 8-bit strings carry an int32 length prefix.
    bool HasByteLengthPrefix() const
    {
        return recordType != RecStdFileText && recordType != RecFileText && recordType != RecCountText &&
               recordType != RecMemoryText;
    }
    // UTF-16 strings carry an int32 unit-count prefix.
    bool HasUnitLengthPrefix() const { return HasByteLengthPrefix() && recordType != RecFileUnicodeText; }

    // Reads copy bytes into their targets (not so the counting kinds and unknown kinds).
    bool TransfersBytes() const { return IsKnownKind() && !IsCountKind(); }
    template <class T, class Convert>
    bool ReadValue(T& value, Convert convert);
    bool FlushCache();
    bool ReadLength(Int32& n, UInt32 unitSize);
    bool PeekUnit(UInt32 unitSize, UInt16& unit);
    int SkipLineEnds(UInt32 unitSize);
    int OpenStdFile(bool forWriting);

    std::FILE* stdFile = nullptr;
    std::unique_ptr<char[]> path;
    std::unique_ptr<unsigned char[]> cache;
    Int32 cacheSize = 40000;
    Int32 cachePos = 0;
    Int32 cacheFill = 0;
    bool writeMode = false;
    bool bytesLost = false;  // a write to the file being written failed
    unsigned char* memStart = nullptr;
    unsigned char* memCursor = nullptr;
    UInt32 limit = 0;
    std::unique_ptr<HostFile> hostFile;
};
