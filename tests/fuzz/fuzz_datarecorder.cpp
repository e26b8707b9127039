// Reads arbitrary bytes as a memory stream: a script taken from the input's first bytes reads values
// of every kind; a read that fails must leave its target exactly as it was and the position within
// the data. The same bytes are then read line by line, as 8-bit and as UTF-16 text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/CDataRecorder.hpp"

namespace {

// Aborts instead of reporting to its caller, so a broken check ends the run while the offending
// input is still the current one.
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Compares raw bytes, so even a half-written or byte-swapped target shows after a failed read. The
// sentinels passed in are non-zero, so a target cleared on failure is noticed too. A value that
// does read is not judged.
template <class T>
void ReadKeeping(CDataRecorder& rec, const T& sentinel)
{
    T value = sentinel;
    if (!(rec >> value))
        Check(std::memcmp(&value, &sentinel, sizeof(T)) == 0);
}

// Each script byte picks one operation by its remainder modulo 19, and in the last two cases also
// supplies the operand. A failed read does not end the script: later steps go on from wherever the
// stream then stands.
void RunScript(const uint8_t* script, std::size_t scriptSize, std::vector<uint8_t>& data, GS::PlatformSign sign,
               RecorderType kind)
{
    CDataRecorder rec;
    rec.SetRecordType(kind);
    rec.SetSwap(sign);
    rec.SetDataStream(data.empty() ? nullptr : data.data(), static_cast<UInt32>(data.size()));
    for (std::size_t i = 0; i < scriptSize; ++i) {
        switch (script[i] % 19) {
            case 0: ReadKeeping<bool>(rec, true); break;
            case 1: ReadKeeping<char>(rec, 'q'); break;
            case 2: ReadKeeping<unsigned char>(rec, 0xA5); break;
            case 3: ReadKeeping<short>(rec, -1234); break;
            case 4: ReadKeeping<unsigned short>(rec, 4321); break;
            case 5: ReadKeeping<int>(rec, -77777); break;
            case 6: ReadKeeping<unsigned int>(rec, 0xDEADBEEFu); break;
            case 7: ReadKeeping<float>(rec, 1.25f); break;
            case 8: ReadKeeping<double>(rec, -9.5); break;
            case 9: ReadKeeping<unsigned long long>(rec, 0x0123456789ABCDEFull); break;
            case 10: {
                char buf[16];
                std::memset(buf, 'z', sizeof buf);
                char before[16];
                std::memcpy(before, buf, sizeof buf);
                // On success the text must be terminated within its 16 bytes, or later string
                // calls would run past the array.
                if (!(rec >> buf))
                    Check(std::memcmp(buf, before, sizeof buf) == 0);
                else
                    Check(std::memchr(buf, 0, sizeof buf) != nullptr);
                break;
            }
            case 11: {
                unsigned short buf[8] = {7, 7, 7, 7, 7, 7, 7, 7};
                if (!(rec >> buf))
                    for (unsigned short u : buf)
                        Check(u == 7);
                break;
            }
            case 12: {
                // This form allocates the text and hands it over, so it is released here with
                // delete[]. After a failure the pointer must still be null, leaving nothing to
                // free.
                char* text = nullptr;
                if (rec >> &text) {
                    Check(text != nullptr);
                    delete[] text;
                } else {
                    Check(text == nullptr);
                }
                break;
            }
            case 13: {
                GS::UniString s("sentinel");
                if (!(rec >> s))
                    Check(s == GS::UniString("sentinel"));
                break;
            }
            case 14: {
                API_Guid g;
                g.Data1 = 5;
                const API_Guid before = g;
                if (!(rec >> g))
                    Check(g == before);
                break;
            }
            case 15: {
                API_Coord c{3, 4};
                if (!(rec >> c))
                    Check(c.x == 3 && c.y == 4);
                break;
            }
            case 16: {
                API_Coord3D c{3, 4, 5};
                if (!(rec >> c))
                    Check(c.x == 3 && c.y == 4 && c.z == 5);
                break;
            }
            // The script byte is both the first pattern byte and the source of the length: 36
            // searches for one byte (36 % 3 = 0), 17 for all three.
            case 17: {
                const uint8_t pattern[3] = {script[i], 0x11, 0x30};
                const UInt32 before = rec.GetPosition();
                if (!rec.SeekByteStream(pattern, 1 + script[i] % 3))
                    Check(rec.GetPosition() == before);
                break;
            }
            case 18:
                // The extra one makes the end of the data a reachable position and avoids a
                // division by zero when the data is empty. With 10 bytes, script byte 18 gives 18
                // % 11 = 7.
                rec.SetPosition(script[i] % (data.size() + 1));
                break;
        }
        Check(rec.GetPosition() <= data.size());
    }
}

// The buffer is at least 8 bytes longer than the size told to ReadLine, and the surplus holds '#'
// as a guard. With size 0 the whole buffer is guard, so nothing at all may be written.
void ReadLines(std::vector<uint8_t>& data, RecorderType kind, Int32 bufferSize)
{
    CDataRecorder rec;
    rec.SetRecordType(kind);
    rec.SetDataStream(data.empty() ? nullptr : data.data(), static_cast<UInt32>(data.size()));
    std::vector<char> buffer(static_cast<std::size_t>(bufferSize > 0 ? bufferSize : 1) + 8, '#');
    for (std::size_t lines = 0; lines <= data.size() + 1; ++lines) {
        const int r = rec.ReadLine(buffer.data(), bufferSize);
        for (std::size_t k = static_cast<std::size_t>(bufferSize > 0 ? bufferSize : 0); k < buffer.size(); ++k)
            Check(buffer[k] == '#');  // nothing written past the buffer
        if (r == CDataRecorder::LineLast)
            return;
    }
    Check(false);  // every call consumes at least one unit, so the data must have ended
}

// Sizes here count 16-bit units, not bytes; four guard units or more follow the permitted ones.
// The loop limit still counts bytes, which is more than enough calls.
void ReadUnitLines(std::vector<uint8_t>& data, Int32 maxUnits)
{
    CDataRecorder rec;
    rec.SetRecordType(RecMemoryText);
    rec.SetDataStream(data.empty() ? nullptr : data.data(), static_cast<UInt32>(data.size()));
    std::vector<unsigned short> buffer(static_cast<std::size_t>(maxUnits > 0 ? maxUnits : 1) + 4, 0xBEEF);
    for (std::size_t lines = 0; lines <= data.size() + 1; ++lines) {
        const int r = rec.ReadLine(buffer.data(), maxUnits);
        for (std::size_t k = static_cast<std::size_t>(maxUnits > 0 ? maxUnits : 0); k < buffer.size(); ++k)
            Check(buffer[k] == 0xBEEF);
        if (r == CDataRecorder::LineLast)
            return;
    }
    Check(false);
}

}  // namespace

// Byte 0 selects the byte order and two line buffer sizes, byte 1 the script length and the third
// buffer size; the script follows, then the data.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, std::size_t size)
{
    if (size < 2)
        return 0;
    const GS::PlatformSign signs[3] = {GS::Mactel_Platform_Sign, GS::Win_Platform_Sign, GS::Mac_Platform_Sign};
    const GS::PlatformSign sign = signs[input[0] % 3];
    // Capped at what follows the two control bytes: with 10 input bytes, a second byte of 35 gives
    // a script of 3 and data of 5, while 63 gives a script of 8 and no data.
    const std::size_t scriptSize = input[1] % 32 < size - 2 ? input[1] % 32 : size - 2;
    const uint8_t* script = input + 2;
    std::vector<uint8_t> data(input + 2 + scriptSize, input + size);

    RunScript(script, scriptSize, data, sign, RecMemoryBinary);
    RunScript(script, scriptSize, data, sign, RecMemoryText);
    // Sizes run from 1 to 24 here, then 0 to 2 and 0 to 5 below, so zero and very small buffers
    // come up often.
    ReadLines(data, RecMemoryText, 1 + input[0] % 24);
    ReadLines(data, RecMemoryBinary, input[1] % 3);
    ReadUnitLines(data, input[0] % 6);
    return 0;
}
