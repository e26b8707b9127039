// Reads arbitrary bytes as a module stream and as single-record blocks. Records that fail to load
// must keep their values; the load must end, and every handle must be released.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/CDataStorage.hpp"
#include "HostEmu.hpp"

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// A record of several value kinds, read all-or-nothing.
struct Record : IFileIO {
    int count = -1;
    GS::UniString name = GS::UniString("initial");
    API_Guid guid{};
    API_Coord3D point{1, 2, 3};
    double values[4] = {0, 0, 0, 0};
    int loadedValues = 0;

    bool Read(CDataRecorder& s)
    {
        int n = 0;
        GS::UniString t;
        API_Guid g;
        API_Coord3D p;
        if (!(s >> n) || !(s >> t) || !(s >> g) || !(s >> p))
            return false;
        // A count from the data is checked against the target before it is used.
        if (n < 0 || n > 4)
            return false;
        double v[4] = {0, 0, 0, 0};
        for (int i = 0; i < n; ++i)
            if (!(s >> v[i]))
                return false;
        count = n;
        name = t;
        guid = g;
        point = p;
        std::memcpy(values, v, sizeof v);
        return true;
    }
    bool Load(CDataRecorder& s) override { return Read(s); }
    bool LoadFromUserData(int, CDataRecorder& s) override { return Read(s); }
    bool Untouched() const { return count == -1 && name == GS::UniString("initial") && point.x == 1; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, std::size_t size)
{
    const Int32 handlesBefore = HostEmu::LiveHandleCount();
    GSHandle h = BMAllocateHandle(static_cast<GSSize>(size));
    if (h == nullptr)
        return 0;
    if (size > 0)
        std::memcpy(*h, input, size);
    {
        Record glob, main;
        CDataStorage storage("Tervalon");
        storage.AddModule(&glob, static_cast<Int32>(FourCC("GLOB")));
        storage.AddModule(&main, static_cast<Int32>(FourCC("MAIN")), size % 2 == 0);
        const bool ok = storage.LoadFromHandle(h);
        const auto& rows = storage.GetModules();
        Check(rows[0].loaded || glob.Untouched());
        Check(rows[1].loaded || main.Untouched());
        Check(ok == (!rows[1].required || rows[1].loaded));

        Record single;
        if (!CDataStorage::LoadFromHandle(h, single))
            Check(single.Untouched());
    }
    BMKillHandle(&h);
    Check(HostEmu::LiveHandleCount() == handlesBefore);
    return 0;
}
