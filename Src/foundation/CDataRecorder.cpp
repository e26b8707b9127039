/*
 * Reads and writes typed values and text lines over several kinds of store: a C stdio file, a host
 * file with a cache of its own, a memory block given by the caller, and a counter that only adds
 * up lengths. The record type picks the branch, so it has to be set before a file is opened or
 * data moves. Typed operators, strings and lines all end in SaveData or LoadData, which alone know
 * how each kind moves bytes. For host files the cache, its position and its fill are shared by
 * reading, writing and seeking, and a file is in either read or write mode. Written data is
 * complete only after FileClose, which also reports earlier lost bytes. Reads that fail put the
 * stream back where they began.
 */
#include "foundation/CDataRecorder.hpp"

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "foundation/CDataRecorderHostFile.hpp"

// WriteLine ends lines with a lone CR; the line readers take CR, LF or both together.
const char* const CDataRecorder::NEWLINE_STRING = "\r";

namespace {

// Both the ceiling of the counting kinds and the answer of GetBytesLeft where no real size exists.
constexpr UInt32 kUnlimited = std::numeric_limits<UInt32>::max();

bool IsLineEndUnit(UInt16 unit) { return unit == 13 || unit == 10; }

// Length of the longest prefix of `text` (at most `maxBytes` bytes) that does not split a UTF-8
// sequence.
std::size_t Utf8Prefix(const std::string& text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text.size();
    // text[n] is the first byte left out. While it is a continuation byte (10xxxxxx) the cut lies
    // inside a sequence, so n steps back to the lead byte. For 61 C3 A9 and maxBytes 2, text[2] is
    // A9, n becomes 1, and only the 61 is kept.
    std::size_t n = maxBytes;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

}  // namespace

// ---- construction and settings -------------------------------------------------------------------

CDataRecorder::CDataRecorder(TextEnc textEncoding) : textEnc(textEncoding) {}

// The stdio file may use the cache as its buffer, so it is closed in the body, before the members
// are destroyed.
CDataRecorder::~CDataRecorder()
{
    // Cached bytes of a file still open are not written out: a written file is closed with FileClose.
    if (stdFile != nullptr)
        std::fclose(stdFile);
    stdFile = nullptr;
    hostFile.reset();
}

void CDataRecorder::SetCacheSize(int size)
{
    // Set the size before opening: the cache is allocated on opening, while SaveData and LoadData
    // compare lengths with the current value. Zero and negative sizes are ignored.
    if (size > 0)
        cacheSize = size;
}

void CDataRecorder::SetFileName(const char* fileName)
{
    path.reset();
    // A null name clears the old one, after which FileOpen and FileCreate return 1.
    if (fileName == nullptr)
        return;
    const std::size_t n = std::strlen(fileName);
    // The name is copied with its closing zero, so the caller's string may be a temporary.
    path.reset(new char[n + 1]);
    std::memcpy(path.get(), fileName, n + 1);
}

void CDataRecorder::SetDataStream(void* block, UInt32 size)
{
    // The block is used in place, not copied, so it has to outlive the reads and writes made on
    // it.
    memStart = static_cast<unsigned char*>(block);
    memCursor = memStart;
    limit = block != nullptr ? size : 0;
    // New data may carry a different byte-order mark, so the next ReadLine probes again.
    detectedEncoding = 0;
}

void CDataRecorder::InitializeFileCache()
{
    // A failed allocation leaves the cache null. The host-file kinds then refuse to open, while a
    // stdio file goes on with the library's own buffer.
    cache.reset(new (std::nothrow) unsigned char[static_cast<std::size_t>(cacheSize)]);
    cachePos = 0;
    cacheFill = 0;
}

// ---- raw transfer ----------------------------------------------------------------------------------

bool CDataRecorder::FlushCache()
{
    if (hostFile == nullptr || cache == nullptr)
        return false;
    if (cachePos <= 0)
        return true;
    const bool ok = hostFile->Write(cache.get(), static_cast<UInt32>(cachePos));
    // The cache is emptied even when the write failed, so those bytes are gone; bytesLost keeps
    // that fact until FileClose can report it.
    cachePos = 0;
    if (!ok)
        bytesLost = true;
    return ok;
}

bool CDataRecorder::SaveData(const void* source, UInt32 length)
{
    // An unknown kind accepts data and does nothing with it, as LoadData does too.
    if (!IsKnownKind())
        return true;
    // This test comes before the null check so that an empty text may be passed as a null pointer,
    // as the operator for 16-bit units does.
    if (length == 0)
        return true;
    if (source == nullptr)
        return false;
    switch (recordType) {
        case RecStdFileBinary:
        case RecStdFileText: {
            const bool ok = stdFile != nullptr && std::fwrite(source, 1, length, stdFile) == length;
            if (!ok && writeMode)
                bytesLost = true;
            return ok;
        }
        case RecMemoryBinary:
        case RecMemoryText: {
            if (memStart == nullptr)
                return false;
            // The sum is made in 64 bits so that a large length cannot wrap around and pass the
            // test. A value that does not fit is refused whole.
            const UInt64 used = static_cast<UInt64>(memCursor - memStart);
            if (used + length > limit)
                return false;
            std::memcpy(memCursor, source, length);
            memCursor += length;
            return true;
        }
        case RecCountBinary:
        case RecCountText:
            // For the counting kinds limit is the running total, not a bound; a sum that would
            // exceed 32 bits is refused and the total stays.
            if (static_cast<UInt64>(limit) + length > kUnlimited)
                return false;
            limit += length;
            return true;
        default: {  // cached host file
            if (hostFile == nullptr || cache == nullptr || !writeMode)
                return false;
            // A block larger than the cache goes straight to the file, but the pending bytes have
            // to go first to keep the order. With a cache of 100, 40 pending and 150 new bytes,
            // the 40 are written, then the 150.
            if (length > static_cast<UInt32>(cacheSize)) {
                if (!FlushCache())
                    return false;
                if (!hostFile->Write(source, length)) {
                    bytesLost = true;
                    return false;
                }
                return true;
            }
            // Reaching the size exactly also flushes: with a cache of 100 and 60 pending, 40 new
            // bytes push out the 60 and then lie alone at the front. The flush always makes enough
            // room, since longer blocks were handled above.
            if (static_cast<UInt64>(cachePos) + length >= static_cast<UInt64>(cacheSize)) {
                if (!FlushCache())
                    return false;
            }
            std::memcpy(cache.get() + cachePos, source, length);
            cachePos += static_cast<Int32>(length);
            return true;
        }
    }
}

bool CDataRecorder::LoadData(void* target, UInt32 length)
{
    // Success here does not mean that target was filled. Unknown and counting kinds leave it
    // alone, which is why the typed readers ask TransfersBytes before using the value.
    if (!IsKnownKind())
        return true;
    if (length == 0)
        return true;
    switch (recordType) {
        case RecStdFileBinary:
        case RecStdFileText: {
            if (stdFile == nullptr || target == nullptr)
                return false;
            const long start = std::ftell(stdFile);
            // Reading into a temporary keeps target unchanged when the file is too short; the
            // position is then set back as well.
            std::vector<unsigned char> tmp(length);
            if (std::fread(tmp.data(), 1, length, stdFile) != length) {
                std::clearerr(stdFile);
                if (start >= 0)
                    std::fseek(stdFile, start, SEEK_SET);
                return false;
            }
            std::memcpy(target, tmp.data(), length);
            return true;
        }
        case RecMemoryBinary:
        case RecMemoryText: {
            if (memStart == nullptr || target == nullptr)
                return false;
            const UInt64 used = static_cast<UInt64>(memCursor - memStart);
            if (used + length > limit)
                return false;
            std::memcpy(target, memCursor, length);
            memCursor += length;
            return true;
        }
        case RecCountBinary:
        case RecCountText:
            // A read is counted just as a write is, so a dry run of reading code adds up the bytes
            // it would take.
            if (static_cast<UInt64>(limit) + length > kUnlimited)
                return false;
            limit += length;
            return true;
        default: {  // cached host file
            // Reading is refused in write mode, because the cache then holds pending output.
            if (hostFile == nullptr || cache == nullptr || target == nullptr || writeMode)
                return false;
            if (static_cast<UInt64>(cachePos) + length <= static_cast<UInt64>(cacheFill)) {
                std::memcpy(target, cache.get() + cachePos, length);
                cachePos += static_cast<Int32>(length);
                return true;
            }
            // The unread rest of the cache. The host file itself already stands behind the last
            // cached byte, so these bytes have to be used before anything new is read.
            const UInt32 kept = cachePos < cacheFill ? static_cast<UInt32>(cacheFill - cachePos) : 0;
            if (length > static_cast<UInt32>(cacheSize)) {
                // A value longer than the cache: the cached bytes, then the rest straight from the file.
                std::vector<unsigned char> tmp(length);
                std::memcpy(tmp.data(), cache.get() + cachePos, kept);
                const UInt64 fileBefore = hostFile->GetPosition();
                const UInt32 got = hostFile->Read(tmp.data() + kept, length - kept);
                // On a short read only the file has moved, so setting it back restores the stream;
                // the cache was not touched.
                if (got != length - kept) {
                    hostFile->SetPosition(fileBefore);
                    return false;
                }
                std::memcpy(target, tmp.data(), length);
                // The cache is now used up, and the file's own position is the stream's position
                // again.
                cachePos = 0;
                cacheFill = 0;
                return true;
            }
            // The unread rest moves to the front and the free space behind it is refilled. With a
            // cache of 100 filled to 100, read up to 90 and 20 wanted, 10 bytes move, up to 90 are
            // read, and cachePos ends at 20.
            if (kept > 0 && cachePos > 0)
                std::memmove(cache.get(), cache.get() + cachePos, kept);
            cachePos = 0;
            cacheFill = static_cast<Int32>(kept);
            const UInt32 got = hostFile->Read(cache.get() + kept, static_cast<UInt32>(cacheSize) - kept);
            cacheFill = static_cast<Int32>(kept + got);
            // Too few bytes: fail with the cache kept, so the position does not move.
            if (static_cast<UInt32>(cacheFill) < length)
                return false;
            std::memcpy(target, cache.get(), length);
            cachePos = static_cast<Int32>(length);
            return true;
        }
    }
}

// ---- files -------------------------------------------------------------------------------------------

int CDataRecorder::OpenStdFile(bool forWriting)
{
    // The previous file uses the old cache as its buffer: close it before the cache goes.
    if (stdFile != nullptr)
        std::fclose(stdFile);
    stdFile = nullptr;
    InitializeFileCache();
    const bool binary = recordType == RecStdFileBinary;
    // Both callers have checked that path is set. Only the binary kind adds "b", so the text kind
    // gets the C library's newline handling.
    stdFile = std::fopen(path.get(), forWriting ? (binary ? "wb" : "w") : (binary ? "rb" : "r"));
    if (stdFile == nullptr)
        return 1;
    // The buffer has to be set before the first transfer on the file, and it must stay allocated
    // until the file is closed.
    if (cache != nullptr)
        std::setvbuf(stdFile, reinterpret_cast<char*>(cache.get()), _IOFBF, static_cast<std::size_t>(cacheSize));
    writeMode = forWriting;
    return 0;
}

int CDataRecorder::FileOpen()
{
    // A new file may have another encoding, so the first ReadLine looks for a mark again.
    detectedEncoding = 0;
    if (path == nullptr)
        return 1;
    switch (recordType) {
        case RecStdFileBinary:
        case RecStdFileText:
            return OpenStdFile(false);
        case RecFileText:
        case RecFileBinary:
        case RecFileUnicodeText:
            // The cache comes first because OpenArchiCADFile refuses to open without one.
            InitializeFileCache();
            return OpenArchiCADFile();
        default:
            return 1;
    }
}

int CDataRecorder::OpenArchiCADFile()
{
    // The previous file is dropped before the checks, so a failed open leaves no file behind.
    hostFile.reset();
    writeMode = false;
    if (path == nullptr || cache == nullptr || !IsHostFileKind())
        return 1;
    std::unique_ptr<HostFile> file(new HostFile());
    const GSErrCode status = file->Open(path.get(), recordType != RecFileText);
    if ((static_cast<UInt32>(status) & ~3u) == static_cast<UInt32>(APIERR_FILENOTFOUND) || status != NoError)
        return 1;
    hostFile = std::move(file);
    cachePos = 0;
    cacheFill = 0;
    // UTF-16 text has to begin with FF FE, the little-endian mark; without it the open fails. The
    // mark is read past the cache, so reading starts at byte 2 and the line reader does not meet
    // it.
    if (recordType == RecFileUnicodeText) {
        unsigned char mark[2] = {0, 0};
        if (hostFile->Read(mark, 2) != 2 || mark[0] != 0xFF || mark[1] != 0xFE) {
            hostFile.reset();
            return 1;
        }
    }
    return 0;
}

int CDataRecorder::FileCreate(UInt32 /*creator*/, UInt32 /*type*/, int openMode)
{
    // Losses of an earlier file must not be charged to the new one.
    bytesLost = false;
    if (path == nullptr)
        return 1;
    switch (recordType) {
        case RecStdFileBinary:
        case RecStdFileText:
            return OpenStdFile(true);
        case RecFileText:
        case RecFileBinary:
        case RecFileUnicodeText: {
            InitializeFileCache();
            hostFile.reset();
            if (cache == nullptr)
                return 1;
            std::unique_ptr<HostFile> file(new HostFile());
            // The open mode reaches host files only; a stdio file is opened with "w" or "wb",
            // which empties it.
            if (file->Create(path.get(), recordType != RecFileText, openMode) != NoError)
                return 1;
            hostFile = std::move(file);
            writeMode = true;
            return 0;
        }
        default:
            return 1;
    }
}

int CDataRecorder::FileClose()
{
    int result = 0;
    if (IsHostFileKind()) {
        if (hostFile != nullptr) {
            // The pending bytes have to go out before the close. When that fails the file is still
            // closed, and the result stays 1.
            if (writeMode && !FlushCache())
                result = 1;
            if (!hostFile->Close())
                result = 1;
        }
        hostFile.reset();
        cachePos = 0;
        cacheFill = 0;
    } else if (IsStdFileKind()) {
        // fclose writes out the buffered rest, so its failure means missing bytes. The cache is
        // that buffer and may be freed only afterwards.
        if (stdFile != nullptr && std::fclose(stdFile) != 0)
            result = 1;
        stdFile = nullptr;
        cache.reset();
    }
    if (bytesLost)
        result = 1;  // the file lacks bytes a failed write should have put there
    // The flags are cleared for the next file; the path stays, so FileDelete still works after the
    // close.
    bytesLost = false;
    writeMode = false;
    return result;
}

int CDataRecorder::FileDelete()
{
    // Kinds other than host files return 0 with nothing removed.
    if (!IsHostFileKind())
        return 0;
    if (path == nullptr)
        return 1;
    return HostFile::Delete(path.get()) == NoError ? 0 : 1;
}

bool CDataRecorder::FileExists()
{
    if (path == nullptr)
        return false;
    if (IsStdFileKind()) {
        // A separate handle is used, so an open stream is not disturbed. A file that cannot be
        // opened for reading counts as absent.
        std::FILE* f = std::fopen(path.get(), "r");
        if (f == nullptr)
            return false;
        std::fclose(f);
        return true;
    }
    if (IsHostFileKind())
        return HostFile::Exists(path.get());
    return false;
}

// ---- position and size ---------------------------------------------------------------------------

UInt32 CDataRecorder::GetPosition()
{
    switch (recordType) {
        case RecStdFileBinary:
        case RecStdFileText: {
            if (stdFile == nullptr)
                return 0;
            const long p = std::ftell(stdFile);
            // ftell returns -1 on failure, which becomes 0 here.
            return p < 0 ? 0 : static_cast<UInt32>(p);
        }
        case RecMemoryBinary:
        case RecMemoryText:
            return static_cast<UInt32>(memCursor - memStart);
        case RecCountBinary:
        case RecCountText:
            // The count so far serves as the position, so the difference of two calls gives the
            // bytes between them.
            return limit;
        case RecFileText:
        case RecFileBinary:
        case RecFileUnicodeText:
            if (hostFile == nullptr)
                return 0;
            // When writing, cacheFill is 0 and the pending bytes lie beyond the file position: 200
            // plus 30 pending is 230. When reading, the file is ahead by the whole fill: at 4096
            // with 4096 cached and 10 of them used, the position is 10.
            return static_cast<UInt32>(hostFile->GetPosition() + cachePos - cacheFill);
        default:
            return 0;
    }
}

void CDataRecorder::SetPosition(UInt32 position)
{
    switch (recordType) {
        case RecStdFileBinary:
        case RecStdFileText:
            if (stdFile != nullptr)
                std::fseek(stdFile, static_cast<long>(position), SEEK_SET);
            break;
        case RecMemoryBinary:
        case RecMemoryText:
            // A position behind the end of the block is cut to the end.
            if (memStart != nullptr)
                memCursor = memStart + (position <= limit ? position : limit);
            break;
        case RecCountBinary:
        case RecCountText:
            limit = position;
            break;
        case RecFileText:
        case RecFileBinary:
        case RecFileUnicodeText: {
            if (hostFile == nullptr)
                break;
            // Pending bytes belong at the old position, so they are written before the file moves.
            if (writeMode) {
                FlushCache();
                hostFile->SetPosition(position);
                break;
            }
            // The file offset of the first cached byte. With base 1000 and 500 bytes cached,
            // position 1200 only sets cachePos to 200, while 1500 is already outside, so the cache
            // is dropped and the file moves.
            const Int64 base = static_cast<Int64>(hostFile->GetPosition()) - cacheFill;
            if (base <= static_cast<Int64>(position) && static_cast<Int64>(position) - base < cacheFill) {
                cachePos = static_cast<Int32>(static_cast<Int64>(position) - base);
            } else {
                cachePos = 0;
                cacheFill = 0;
                hostFile->SetPosition(position);
            }
            break;
        }
        default:
            break;
    }
}

UInt32 CDataRecorder::GetSize()
{
    switch (recordType) {
        case RecStdFileBinary:
        case RecStdFileText: {
            if (stdFile == nullptr)
                return 0;
            // The size is found by going to the end, so the old position is saved and restored.
            const long here = std::ftell(stdFile);
            std::fseek(stdFile, 0, SEEK_END);
            const long end = std::ftell(stdFile);
            std::fseek(stdFile, here, SEEK_SET);
            return end < 0 ? 0 : static_cast<UInt32>(end);
        }
        case RecFileText:
        case RecFileBinary:
        case RecFileUnicodeText: {
            if (hostFile == nullptr)
                return 0;
            UInt64 size = hostFile->GetSize();
            // Pending output can reach beyond the file's present end. With 200 bytes in the file,
            // the position at 200 and 30 pending, the size is 230; after a step back, the file's
            // own size may be the larger.
            if (writeMode && hostFile->GetPosition() + cachePos > size)
                size = hostFile->GetPosition() + cachePos;
            return static_cast<UInt32>(size);
        }
        default:
            return limit;
    }
}

UInt32 CDataRecorder::GetBytesLeft()
{
    // Counting kinds have no end, so the length check in ReadLength lets them through.
    if (IsCountKind() || !IsKnownKind())
        return kUnlimited;
    const UInt32 size = GetSize();
    const UInt32 pos = GetPosition();
    // A position at or behind the end gives 0 instead of wrapping around.
    return pos < size ? size - pos : 0;
}

bool CDataRecorder::SeekByteStream(const void* pattern, UInt32 length)
{
    // An empty pattern is found where the stream stands; otherwise success leaves the stream just
    // behind the match.
    if (length == 0)
        return true;
    if (pattern == nullptr || IsCountKind() || !IsKnownKind())
        return false;
    const unsigned char* pat = static_cast<const unsigned char*>(pattern);
    if (IsMemoryKind()) {
        if (memStart == nullptr)
            return false;
        const unsigned char* end = memStart + limit;
        for (unsigned char* p = memCursor; static_cast<UInt64>(end - p) >= length; ++p) {
            // memchr jumps to the next place where the first byte fits, and only there is the
            // whole pattern compared. The cursor moves on a match only, so a failed search leaves
            // it in place.
            p = static_cast<unsigned char*>(std::memchr(p, pat[0], static_cast<std::size_t>(end - p)));
            if (p == nullptr || static_cast<UInt64>(end - p) < length)
                return false;
            if (std::memcmp(p, pat, length) == 0) {
                memCursor = p + length;
                return true;
            }
        }
        return false;
    }
    // Files: slide a window over the data; on failure go back where the search began.
    const UInt32 start = GetPosition();
    std::vector<unsigned char> window(length);
    UInt32 at = start;
    for (;;) {
        SetPosition(at);
        // The load fails once fewer than length bytes remain, and that ends the search.
        if (!LoadData(window.data(), length)) {
            SetPosition(start);
            return false;
        }
        if (std::memcmp(window.data(), pat, length) == 0)
            return true;
        // A match has to start with the first pattern byte, so the window may move to its next
        // occurrence. For the pattern ABC, the window XAB moves by 1 and the window XYZ by all 3.
        UInt32 skip = length;
        for (UInt32 i = 1; i < length; ++i) {
            if (window[i] == pat[0]) {
                skip = i;
                break;
            }
        }
        at += skip;
    }
}

// ---- text ----------------------------------------------------------------------------------------

bool CDataRecorder::PeekUnit(UInt32 unitSize, UInt16& unit)
{
    // The unit is consumed: a caller that only wants to look has to set the position back, as
    // SkipLineEnds does.
    unsigned char b[2] = {0, 0};
    if (!LoadData(b, unitSize))
        return false;
    // Two bytes are joined low byte first, so 41 00 gives 0x0041 on any machine.
    unit = unitSize == 2 ? static_cast<UInt16>(b[0] | (b[1] << 8)) : b[0];
    return true;
}

// Steps over the line-end units after a line: LineLast when the data ends among them.
int CDataRecorder::SkipLineEnds(UInt32 unitSize)
{
    if (unitSize == 1 && CachedReading()) {
        // In the cache: the ends are stepped over there; a unit after them means more lines.
        while (cachePos < cacheFill && IsLineEndUnit(cache[static_cast<std::size_t>(cachePos)]))
            ++cachePos;
        // With the cache used up, the loop below goes on, since its reads refill the cache and a
        // line end such as CR LF may be split across two fills.
        if (cachePos < cacheFill)
            return LineMore;
    }
    // A whole run of line ends is taken as one, so blank lines are not reported: a CR LF CR LF b
    // gives the lines a and b. A file ending in CR LF returns LineLast with its last text line.
    UInt16 unit = 0;
    for (;;) {
        const UInt32 before = GetPosition();
        if (!PeekUnit(unitSize, unit))
            return LineLast;
        if (!IsLineEndUnit(unit)) {
            SetPosition(before);
            return LineMore;
        }
    }
}

void CDataRecorder::TakeCachedLineBytes(std::string& raw, std::size_t keep, UInt64& dropped)
{
    // Takes a run of line bytes from the cache in one step, to spare ReadLine a call per byte.
    // When nothing is cached it does nothing, and the caller's PeekUnit refills the cache.
    if (!CachedReading() || cachePos >= cacheFill)
        return;
    const unsigned char* begin = cache.get() + cachePos;
    const unsigned char* end = cache.get() + cacheFill;
    const unsigned char* stop = begin;
    while (stop < end && !IsLineEndUnit(*stop))
        ++stop;
    const std::size_t run = static_cast<std::size_t>(stop - begin);
    const std::size_t room = raw.size() < keep ? keep - raw.size() : 0;
    // What does not fit is counted but still stepped over. With keep 20, 15 bytes held and a run
    // of 12, 5 are appended, dropped grows by 7 and cachePos by 12. The line end itself is left
    // for the caller.
    const std::size_t taken = run < room ? run : room;
    raw.append(reinterpret_cast<const char*>(begin), taken);
    dropped += run - taken;
    cachePos += static_cast<Int32>(run);
}

int CDataRecorder::ReadLine(char* buffer, Int32 maxLength, UInt64* lineLength)
{
    // Other kinds return at once with buffer and length untouched; UTF-16 host files are read by
    // the overload for 16-bit units.
    switch (recordType) {
        case RecStdFileBinary:
        case RecMemoryBinary:
        case RecStdFileText:
        case RecFileText:
        case RecFileBinary:
        case RecMemoryText:
            break;
        default:
            return LineMore;
    }
    // The position is asked only to go back after the first line's probe for a byte-order mark: for a
    // file that is a query of the file system, too dear for every line.
    if (detectedEncoding == 0) {
        UInt32 start = GetPosition();
        unsigned char probe[3] = {0, 0, 0};
        UInt32 got = 0;
        // The probe goes byte by byte so that data shorter than three bytes can still be judged.
        while (got < 3 && LoadData(&probe[got], 1))
            ++got;
        // The result is kept as 2 for a UTF-8 mark, 3 for a UTF-16 little-endian mark and 1 for no
        // mark. The start moves behind a mark, so it does not become part of the first line.
        if (got == 3 && probe[0] == 0xEF && probe[1] == 0xBB && probe[2] == 0xBF) {
            detectedEncoding = 2;
            start += 3;
        } else if (got >= 2 && probe[0] == 0xFF && probe[1] == 0xFE) {
            detectedEncoding = 3;
            start += 2;
        } else {
            detectedEncoding = 1;
        }
        SetPosition(start);
    }
    const UInt32 unitSize = detectedEncoding == 3 ? 2 : 1;

    // Only what the buffer can take after conversion is kept (a UTF-16 unit gives at most 3 bytes of
    // UTF-8, a byte one); the units beyond are counted, not stored.
    const std::size_t keep = maxLength > 0 ? static_cast<std::size_t>(maxLength) * unitSize + 8 : 0;
    std::string raw;
    UInt64 dropped = 0;
    int result = LineMore;
    UInt16 unit = 0;
    bool ended = false;
    for (;;) {
        if (unitSize == 1)
            TakeCachedLineBytes(raw, keep, dropped);
        // The data ended before a line end. What was gathered is still delivered, possibly an
        // empty line, together with LineLast.
        if (!PeekUnit(unitSize, unit)) {
            result = LineLast;
            ended = true;
            break;
        }
        if (IsLineEndUnit(unit))
            break;
        if (raw.size() >= keep) {
            ++dropped;
        } else if (unitSize == 2) {
            raw.push_back(static_cast<char>(unit & 0xFF));
            raw.push_back(static_cast<char>(unit >> 8));
        } else {
            raw.push_back(static_cast<char>(unit));
        }
    }
    if (!ended)
        result = SkipLineEnds(unitSize);

    // Without a buffer the line is still consumed, so a caller can skip lines this way.
    if (buffer == nullptr || maxLength < 1) {
        if (lineLength != nullptr)
            *lineLength = raw.size() + dropped;
        return result;
    }

    std::string line;
    bool utf8 = false;
    if (detectedEncoding == 3) {
        std::u16string units;
        for (std::size_t i = 0; i + 1 < raw.size(); i += 2)
            units.push_back(static_cast<char16_t>(static_cast<unsigned char>(raw[i]) |
                                                  (static_cast<unsigned char>(raw[i + 1]) << 8)));
        line = GS::Utf16ToUtf8(units);
        utf8 = true;
    } else {
        // Single-byte and UTF-8 text: the host's 8-bit code and UTF-8 are the same here.
        line = std::move(raw);
        utf8 = detectedEncoding == 2;
    }
    // The length may exceed what the buffer gets. For 300 single-byte characters and maxLength
    // 100, 108 are kept and 192 dropped, so 300 is reported while 99 are copied.
    if (lineLength != nullptr)
        *lineLength = line.size() + dropped;
    // One byte is reserved for the closing zero. Text known to be UTF-8 is cut only between
    // characters.
    const std::size_t room = static_cast<std::size_t>(maxLength) - 1;
    const std::size_t n = utf8 ? Utf8Prefix(line, room) : (line.size() < room ? line.size() : room);
    std::memcpy(buffer, line.data(), n);
    buffer[n] = 0;
    if (n + 1 < static_cast<std::size_t>(maxLength))
        buffer[n + 1] = 0;
    return result;
}

int CDataRecorder::ReadLine(unsigned short* buffer, Int32 maxUnits)
{
    if (recordType != RecMemoryText && recordType != RecFileUnicodeText)
        return LineMore;
    std::u16string units;
    UInt16 unit = 0;
    int result = LineMore;
    bool ended = false;
    for (;;) {
        if (!PeekUnit(2, unit)) {
            result = LineLast;
            ended = true;
            break;
        }
        // In memory the mark is still part of the data and is skipped wherever it stands; for a
        // host file the open has already consumed it.
        if (recordType == RecMemoryText && unit == 0xFEFF)
            continue;
        if (IsLineEndUnit(unit))
            break;
        units.push_back(static_cast<char16_t>(unit));
    }
    if (!ended)
        result = SkipLineEnds(2);
    if (buffer == nullptr || maxUnits < 1)
        return result;
    // One unit is reserved for the closing zero. A longer line is cut, but its rest has been read,
    // so the next call starts at the next line.
    const std::size_t room = static_cast<std::size_t>(maxUnits) - 1;
    const std::size_t n = units.size() < room ? units.size() : room;
    for (std::size_t i = 0; i < n; ++i)
        buffer[i] = static_cast<unsigned short>(units[i]);
    buffer[n] = 0;
    return result;
}

bool CDataRecorder::WriteLine(const char* text)
{
    // A null text writes just the line end.
    const char* t = text != nullptr ? text : "";
    if (!(*this << t))
        return false;
    const std::size_t n = std::strlen(t);
    // A text that brings its own line end gets no second one.
    if (n > 0 && (t[n - 1] == '\n' || t[n - 1] == '\r'))
        return true;
    return *this << NEWLINE_STRING;
}

// ---- typed writes --------------------------------------------------------------------------------

bool CDataRecorder::operator<<(bool value)
{
    // A bool takes exactly one byte, 0 or 1, whatever its size in memory.
    const unsigned char b = value ? 1 : 0;
    return SaveData(&b, 1);
}
bool CDataRecorder::operator<<(char value) { return SaveData(&value, 1); }
bool CDataRecorder::operator<<(unsigned char value) { return SaveData(&value, 1); }
// Numbers go out in the machine's own byte order; any conversion happens on reading.
bool CDataRecorder::operator<<(short value) { return SaveData(&value, sizeof value); }
bool CDataRecorder::operator<<(unsigned short value) { return SaveData(&value, sizeof value); }
bool CDataRecorder::operator<<(int value) { return SaveData(&value, sizeof value); }
bool CDataRecorder::operator<<(unsigned int value) { return SaveData(&value, sizeof value); }
bool CDataRecorder::operator<<(float value) { return SaveData(&value, sizeof value); }
bool CDataRecorder::operator<<(double value) { return SaveData(&value, sizeof value); }
bool CDataRecorder::operator<<(unsigned long long value) { return SaveData(&value, sizeof value); }

bool CDataRecorder::operator<<(const char* text)
{
    const char* t = text != nullptr ? text : "";
    const std::size_t len = std::strlen(t);
    // The length prefix is a signed 32-bit number, so longer texts are refused before anything is
    // written.
    if (len > static_cast<std::size_t>(std::numeric_limits<Int32>::max()))
        return false;
    const Int32 n = static_cast<Int32>(len);
    // The prefix counts the bytes without the closing zero, which is not stored: "abc" becomes a
    // 4-byte 3 and then three bytes.
    if (HasByteLengthPrefix() && !(*this << n))
        return false;
    return SaveData(t, static_cast<UInt32>(n));
}

bool CDataRecorder::operator<<(const unsigned short* units)
{
    std::size_t len = 0;
    if (units != nullptr)
        while (units[len] != 0)
            ++len;
    // Half the range, so that the byte count, twice the number of units, stays in range too. The
    // prefix holds units, not bytes.
    if (len > static_cast<std::size_t>(std::numeric_limits<Int32>::max() / 2))
        return false;
    const Int32 n = static_cast<Int32>(len);
    if (HasUnitLengthPrefix() && !(*this << n))
        return false;
    return SaveData(units, static_cast<UInt32>(n) * 2);
}

bool CDataRecorder::operator<<(const GS::UniString& text)
{
    const std::size_t len = text.GetLength();
    if (len > static_cast<std::size_t>(std::numeric_limits<Int32>::max() / 2))
        return false;
    const Int32 n = static_cast<Int32>(len);
    if (HasUnitLengthPrefix() && !(*this << n))
        return false;
    return SaveData(text.ToUStr(), static_cast<UInt32>(n) * 2);
}

bool CDataRecorder::operator<<(const API_Guid& guid)
{
    // The fields are packed as 8 + 2 + 4 + 2 bytes in the order Data4, Data3, Data1, Data2; the
    // reading operator takes them apart in the same order, so both have to change together.
    unsigned char bytes[16];
    std::memcpy(bytes, guid.Data4, 8);
    std::memcpy(bytes + 8, &guid.Data3, 2);
    std::memcpy(bytes + 10, &guid.Data1, 4);
    std::memcpy(bytes + 14, &guid.Data2, 2);
    return SaveData(bytes, 16);
}

bool CDataRecorder::operator<<(const API_Coord& coord)
{
    return (*this << coord.x) && (*this << coord.y);
}

bool CDataRecorder::operator<<(const API_Coord3D& coord)
{
    return (*this << coord.x) && (*this << coord.y) && (*this << coord.z);
}

// ---- typed reads ---------------------------------------------------------------------------------

template <class T, class Convert>
bool CDataRecorder::ReadValue(T& value, Convert convert)
{
    // The value is read and converted in a local copy, so the caller's variable changes only on
    // full success.
    T v{};
    if (!LoadData(&v, sizeof v))
        return false;
    if (!TransfersBytes())  // counting and unknown kinds copy nothing
        return true;
    convert(v);
    value = v;
    return true;
}

bool CDataRecorder::operator>>(bool& value)
{
    unsigned char b = 0;
    if (!LoadData(&b, 1))
        return false;
    // Any byte other than 0 reads as true.
    if (TransfersBytes())
        value = b != 0;
    return true;
}

bool CDataRecorder::operator>>(char& value)
{
    return ReadValue(value, [](char&) {});
}

bool CDataRecorder::operator>>(unsigned char& value)
{
    return ReadValue(value, [](unsigned char&) {});
}

bool CDataRecorder::operator>>(short& value)
{
    return ReadValue(value, [this](short& v) { IVShort(platformSign, &v); });
}

bool CDataRecorder::operator>>(unsigned short& value)
{
    return ReadValue(value, [this](unsigned short& v) { IVUShort(platformSign, &v); });
}

bool CDataRecorder::operator>>(int& value)
{
    return ReadValue(value, [this](int& v) { IVLong(platformSign, &v); });
}

bool CDataRecorder::operator>>(unsigned int& value)
{
    return ReadValue(value, [this](unsigned int& v) { IVULong(platformSign, &v); });
}

bool CDataRecorder::operator>>(float& value)
{
    // Floats follow the byte order of the data like every other number.
    return ReadValue(value, [this](float& v) {
        // The conversion works on a 4-byte integer, so the float's bits are copied there and back
        // with memcpy rather than through a cast pointer.
        UInt32 bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        IVULong(platformSign, &bits);
        std::memcpy(&v, &bits, sizeof v);
    });
}

bool CDataRecorder::operator>>(double& value)
{
    return ReadValue(value, [this](double& v) { IVDouble(platformSign, &v); });
}

bool CDataRecorder::operator>>(unsigned long long& value)
{
    return ReadValue(value, [this](unsigned long long& v) {
        UInt64 u = v;
        IVUInt64(platformSign, &u);
        v = u;
    });
}

// Reads a string length of n units and checks it against the data left. On failure the stream goes
// back where the length began.
bool CDataRecorder::ReadLength(Int32& n, UInt32 unitSize)
{
    // When the length itself cannot be read, the stream has not moved; this position is needed for
    // a length that was read and then rejected.
    const UInt32 before = GetPosition();
    Int32 v = 0;
    if (!(*this >> v))
        return false;
    // Checking against the data left stops a damaged length before memory is allocated for it:
    // 1000 units of 2 bytes with 1500 bytes left is refused. A counting kind keeps v at 0 and
    // passes.
    if (v < 0 || static_cast<UInt64>(v) * unitSize > GetBytesLeft()) {
        SetPosition(before);
        return false;
    }
    n = v;
    return true;
}

bool CDataRecorder::ReadString(char* buffer, Int32 capacity)
{
    if (buffer == nullptr || capacity < 1 || !HasByteLengthPrefix())
        return false;
    const UInt32 before = GetPosition();
    Int32 n = 0;
    if (!ReadLength(n, 1))
        return false;
    // The closing zero needs a place, so capacity 10 takes at most 9 bytes. The sum is made in 64
    // bits because n may be the largest Int32. On refusal the stream stands before the length
    // again, so a larger buffer can be tried.
    if (static_cast<Int64>(n) + 1 > capacity) {
        SetPosition(before);
        return false;
    }
    // The text goes through a temporary so that a failed read leaves the caller's buffer
    // unchanged.
    std::string tmp(static_cast<std::size_t>(n), '\0');
    if (!LoadData(tmp.data(), static_cast<UInt32>(n))) {
        SetPosition(before);
        return false;
    }
    if (!TransfersBytes())
        return true;
    IVChars(platformSign, tmp.data(), n);
    std::memcpy(buffer, tmp.data(), static_cast<std::size_t>(n));
    buffer[n] = 0;
    return true;
}

bool CDataRecorder::ReadString(unsigned short* buffer, Int32 capacity)
{
    if (buffer == nullptr || capacity < 1 || !HasUnitLengthPrefix())
        return false;
    const UInt32 before = GetPosition();
    Int32 n = 0;
    if (!ReadLength(n, 2))
        return false;
    // Capacity counts 16-bit units here, the closing zero included.
    if (static_cast<Int64>(n) + 1 > capacity) {
        SetPosition(before);
        return false;
    }
    std::vector<UInt16> tmp(static_cast<std::size_t>(n));
    if (!LoadData(tmp.data(), static_cast<UInt32>(n) * 2)) {
        SetPosition(before);
        return false;
    }
    if (!TransfersBytes())
        return true;
    for (Int32 i = 0; i < n; ++i) {
        IVUShort(platformSign, &tmp[static_cast<std::size_t>(i)]);
        buffer[i] = tmp[static_cast<std::size_t>(i)];
    }
    buffer[n] = 0;
    return true;
}

bool CDataRecorder::operator>>(char** text)
{
    if (text == nullptr || !HasByteLengthPrefix())
        return false;
    const UInt32 before = GetPosition();
    Int32 n = 0;
    if (!ReadLength(n, 1))
        return false;
    // On success the block passes to the caller, who frees it with delete[]; the old pointer in
    // *text is overwritten, not freed. A failed allocation is treated like a short read.
    std::unique_ptr<char[]> block(new (std::nothrow) char[static_cast<std::size_t>(n) + 1]);
    if (block == nullptr || !LoadData(block.get(), static_cast<UInt32>(n))) {
        SetPosition(before);
        return false;
    }
    // When counting, *text keeps its value and the block is freed here.
    if (!TransfersBytes())
        return true;
    IVChars(platformSign, block.get(), n);
    block[static_cast<std::size_t>(n)] = 0;
    *text = block.release();
    return true;
}

bool CDataRecorder::operator>>(GS::UniString& text)
{
    if (!HasUnitLengthPrefix())
        return false;
    const UInt32 before = GetPosition();
    Int32 n = 0;
    if (!ReadLength(n, 2))
        return false;
    if (!TransfersBytes())
        return true;
    // An empty string replaces the old text as well, without a read of zero units.
    if (n == 0) {
        text.Clear();
        return true;
    }
    std::vector<UInt16> tmp(static_cast<std::size_t>(n));
    if (!LoadData(tmp.data(), static_cast<UInt32>(n) * 2)) {
        SetPosition(before);
        return false;
    }
    std::u16string units(static_cast<std::size_t>(n), u'\0');
    for (Int32 i = 0; i < n; ++i) {
        // Each unit is converted by itself, since the byte order concerns the two bytes within a
        // unit.
        IVUShort(platformSign, &tmp[static_cast<std::size_t>(i)]);
        units[static_cast<std::size_t>(i)] = static_cast<char16_t>(tmp[static_cast<std::size_t>(i)]);
    }
    text = GS::UniString(units);
    return true;
}

bool CDataRecorder::operator>>(API_Guid& guid)
{
    unsigned char bytes[16];
    if (!LoadData(bytes, 16))
        return false;
    if (!TransfersBytes())
        return true;
    // All 16 bytes are in hand before the fields are filled. Data4 is a byte array and needs no
    // conversion, unlike the three number fields.
    API_Guid g;
    std::memcpy(g.Data4, bytes, 8);
    std::memcpy(&g.Data3, bytes + 8, 2);
    std::memcpy(&g.Data1, bytes + 10, 4);
    std::memcpy(&g.Data2, bytes + 14, 2);
    IVUShort(platformSign, &g.Data3);
    IVULong(platformSign, &g.Data1);
    IVUShort(platformSign, &g.Data2);
    guid = g;
    return true;
}

bool CDataRecorder::operator>>(API_Coord& coord)
{
    // Two separate reads make up the point, so when y is missing the stream has to go back before
    // x, and coord stays as it was.
    const UInt32 before = GetPosition();
    API_Coord c;
    if (!(*this >> c.x) || !(*this >> c.y)) {
        SetPosition(before);
        return false;
    }
    if (TransfersBytes())
        coord = c;
    return true;
}

bool CDataRecorder::operator>>(API_Coord3D& coord)
{
    const UInt32 before = GetPosition();
    API_Coord3D c;
    // The reads stop at the first failure; a missing z undoes x and y too.
    if (!(*this >> c.x) || !(*this >> c.y) || !(*this >> c.z)) {
        SetPosition(before);
        return false;
    }
    if (TransfersBytes())
        coord = c;
    return true;
}
