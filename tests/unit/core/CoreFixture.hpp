// Shared set-up of the add-on core tests: a fresh emulated host with the add-on's own resources and
// built-in library, the add-on loaded through its entry points (linked into the test), streams in
// memory and small element builders.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "HostApi.hpp"
#include "foundation/CDataRecorder.hpp"
#include "foundation/CDialogBase.hpp"
#include "HostEmu.hpp"
#include "HostServices.hpp"
#include "HostUI.hpp"
#include "HostWorld.hpp"
#include "LinkedAddOn.hpp"
#include "core/Tervalon.hpp"
#include "foundation/CDataStorage.hpp"
#include "foundation/RARUrud.hpp"

namespace CoreTest {

namespace fs = std::filesystem;

// Bytes written by a writer: a counting pass, then memory of the counted size.
template <class F>
std::vector<unsigned char> Write(F write)
{
    CDataRecorder counter;
    counter.SetRecordType(RecCountBinary);
    counter.SetPosition(0);
    EXPECT_TRUE(write(counter));
    std::vector<unsigned char> bytes(counter.GetSize());
    CDataRecorder rec;
    rec.SetRecordType(RecMemoryBinary);
    rec.SetDataStream(bytes.empty() ? nullptr : bytes.data(), static_cast<UInt32>(bytes.size()));
    EXPECT_TRUE(write(rec));
    return bytes;
}

// Runs a reader over the bytes; `left` receives the bytes it did not consume.
template <class F>
bool Read(std::vector<unsigned char> bytes, F read, UInt32* left = nullptr, UInt32 storageTag = 0)
{
    CDataRecorder rec;
    rec.SetRecordType(RecMemoryBinary);
    rec.storageTag = storageTag;
    rec.SetDataStream(bytes.empty() ? nullptr : bytes.data(), static_cast<UInt32>(bytes.size()));
    const bool ok = read(rec);
    if (left != nullptr) *left = rec.GetBytesLeft();
    return ok;
}

// Little-endian byte builder for hand-written streams.
struct Bytes {
    std::vector<unsigned char> b;
    Bytes& I16(Int16 v) { return Raw(&v, 2); }
    Bytes& I32(Int32 v) { return Raw(&v, 4); }
    Bytes& F64(double v) { return Raw(&v, 8); }
    Bytes& U8(unsigned char v) { return Raw(&v, 1); }
    Bytes& Bool(bool v) { return U8(v ? 1 : 0); }
    Bytes& Text(const std::u16string& t)
    {
        I32(static_cast<Int32>(t.size()));
        return Raw(t.data(), t.size() * 2);
    }
    Bytes& Append(const std::vector<unsigned char>& more)
    {
        b.insert(b.end(), more.begin(), more.end());
        return *this;
    }
    Bytes& Raw(const void* p, std::size_t n)
    {
        const auto* c = static_cast<const unsigned char*>(p);
        b.insert(b.end(), c, c + n);
        return *this;
    }
};

// Links two elements inside a command.
inline void Link(const API_Guid& from, const API_Guid& to, LinkFlag flag)
{
    ASSERT_EQ(ACAPI_CallUndoableCommand("Link", [&] { return LinkElements(from, to, flag); }), NoError);
}

// The element's header, which must be readable.
inline API_Elem_Head Header(const API_Guid& guid)
{
    API_Elem_Head h{};
    h.guid = guid;
    EXPECT_EQ(ACAPI_Element_GetHeader(&h), NoError);
    return h;
}

// The host is reset for every test; the add-on is loaded only where a test asks for it.
class CoreFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        HostServices::UnloadAddOn();
        HostUI::Reset();
        CDialogBase::UnregisterPalettes();
        HostEmu::ResetProject();
        HostWorld::ResetProject();
        std::string error;
        ASSERT_TRUE(HostWorld::LoadBuiltInLibrary(&error)) << error;
        scratch = fs::temp_directory_path() / ("tervalon_core_" + std::to_string(::getpid()));
        fs::create_directories(scratch);
        HostServices::SetPreferencesFile((scratch / "preferences.json").string());
        HostServices::ClearStoredPreferences();
        HostEmu::ClearLog();
    }
    void TearDown() override
    {
        HostServices::UnloadAddOn();
        HostServices::SetGdxStandInPresent(true);
        HostServices::SetPreferencesFile("");
        HostUI::SetModalHandler(nullptr);
        CDialogBase::UnregisterPalettes();
        HostUI::Reset();
        std::error_code ec;
        fs::remove_all(scratch, ec);
    }

    // Runs the add-on protocol with the entry points linked into the test, then a new project.
    void LoadAddOn(bool newProject = true)
    {
        std::string error;
        ASSERT_TRUE(HostServices::LoadAddOnEntryPoints(TestSupport::LinkedEntryPoints(), TERVALON_ADDON_PATH, &error))
            << error;
        ASSERT_NE(addOn, nullptr);
        // As an installation has it: the extension that names the categories is beside the add-on.
        ASSERT_TRUE(HostServices::IsGdxStandInLoaded());
        if (newProject) HostServices::NewProject();
    }

    // A teamwork project, as the member opens it in a new session: the add-on learns of the member from
    // the opening alone.
    void OpenTeamworkProject(short member)
    {
        HostServices::SetTeamwork(true, member);
        const std::string file = (scratch / "teamwork.tvp").string();
        ASSERT_TRUE(HostServices::SaveProject(file));
        HostServices::Quit();
        LoadAddOn(false);
        ASSERT_TRUE(HostServices::OpenProject(file));
    }

    // New elements of the type go on the layer: the type's defaults changed as the user changes them.
    static GSErrCode PutNewElementsOn(API_ElemTypeID type, API_AttributeIndex layer)
    {
        API_Element defaults;
        defaults.header.typeID = type;
        if (GSErrCode err = ACAPI_Element_GetDefaults(&defaults, nullptr)) return err;
        API_Element mask;
        ACAPI_ELEMENT_MASK_CLEAR(mask);
        ACAPI_ELEMENT_MASK_SET(mask, API_Elem_Head, layer);
        defaults.header.layer = layer;
        return ACAPI_Element_ChangeDefaults(&defaults, nullptr, &mask);
    }

    // Creates an object of a library part (unique id or main guid) on a layer, inside a command.
    static API_Guid CreateObject(const char* libPart, double x, double y, API_AttributeIndex layer = 1,
                                 double level = 0.0)
    {
        API_Guid guid{};
        const Int32 libInd = HostWorld::FindLibPart(libPart);
        EXPECT_GT(libInd, 0) << libPart;
        GSErrCode err = ACAPI_CallUndoableCommand("Create Object", [&]() -> GSErrCode {
            API_Element e;
            e.header.typeID = API_ObjectID;
            ACAPI_Element_GetDefaults(&e, nullptr);
            e.header.layer = layer;
            e.object.libInd = libInd;
            e.object.pos = {x, y};
            e.object.level = level;
            if (GSErrCode err = ACAPI_Element_Create(&e, nullptr)) return err;
            guid = e.header.guid;
            return NoError;
        });
        EXPECT_EQ(err, NoError);
        return guid;
    }

    // The memo of a one-contour polyline through the points, with arcs (1-based begin and end vertex,
    // signed angle); the caller disposes it.
    static API_ElementMemo PolylineMemo(const std::vector<API_Coord>& points, const std::vector<API_PolyArc>& arcs = {})
    {
        API_ElementMemo memo;
        std::memset(static_cast<void*>(&memo), 0, sizeof memo);
        memo.coords = reinterpret_cast<API_Coord**>(BMAllocateHandle(static_cast<GSSize>((points.size() + 1) * sizeof(API_Coord))));
        (*memo.coords)[0] = {-1.0, 0.0};
        for (std::size_t i = 0; i < points.size(); ++i) (*memo.coords)[i + 1] = points[i];
        memo.pends = reinterpret_cast<Int32**>(BMAllocateHandle(2 * sizeof(Int32)));
        (*memo.pends)[0] = 0;
        (*memo.pends)[1] = static_cast<Int32>(points.size());
        if (!arcs.empty()) {
            memo.parcs = reinterpret_cast<API_PolyArc**>(BMAllocateHandle(static_cast<GSSize>(arcs.size() * sizeof(API_PolyArc))));
            for (std::size_t i = 0; i < arcs.size(); ++i) (*memo.parcs)[i] = arcs[i];
        }
        return memo;
    }

    static API_Guid CreatePolyline(const std::vector<API_Coord>& points, API_AttributeIndex layer = 1,
                                   const std::vector<API_PolyArc>& arcs = {})
    {
        API_Guid guid{};
        GSErrCode err = ACAPI_CallUndoableCommand("Create Polyline", [&]() -> GSErrCode {
            API_Element e;
            e.header.typeID = API_PolyLineID;
            ACAPI_Element_GetDefaults(&e, nullptr);
            e.header.layer = layer;
            e.polyLine.poly.nCoords = static_cast<Int32>(points.size());
            e.polyLine.poly.nSubPolys = 1;
            e.polyLine.poly.nArcs = static_cast<Int32>(arcs.size());
            API_ElementMemo memo = PolylineMemo(points, arcs);
            GSErrCode err = ACAPI_Element_Create(&e, &memo);
            ACAPI_DisposeElemMemoHdls(&memo);
            guid = e.header.guid;
            return err;
        });
        EXPECT_EQ(err, NoError);
        return guid;
    }

    // A ridge object at `origin` (story-relative level) on the line, with the spot levels on the line, tied
    // as the ridge-line command ties them.
    static API_Guid Ridge(const API_Guid& line, const std::vector<API_Guid>& spots, API_Coord origin = {0, 0},
                          double level = 0.0)
    {
        const API_Guid ridge = CreateObject(Tervalon::subType[Tervalon::SubTypeRidgeLine], origin.x, origin.y, 1, level);
        EXPECT_EQ(ACAPI_CallUndoableCommand("Ridge", [&]() -> GSErrCode {
                      ConnectionData record;
                      record.connectionType = ConnectionData::ConnRidgeLine;
                      CDataStorage::SaveToElement(ridge, ConnectionData::UserDataVersion, record);
                      LinkElements(ridge, line, LinkLineGeometry);
                      LinkElements(line, ridge, LinkChild);
                      for (const API_Guid& spot : spots) {
                          LinkElements(ridge, spot, LinkParent);
                          LinkElements(spot, ridge, LinkChild);
                          LinkElements(line, spot, LinkLineGeometry);
                          LinkElements(spot, line, LinkLineGeometry);
                      }
                      return NoError;
                  }),
                  NoError);
        return ridge;
    }

    // The element's link targets with their flags, in the host's order.
    static std::vector<std::pair<API_Guid, GSFlags>> Links(const API_Guid& from)
    {
        GS::Array<API_Guid> targets;
        ACAPI_Element_GetLinks(from, &targets);
        std::vector<std::pair<API_Guid, GSFlags>> links;
        for (const API_Guid& to : targets) {
            GSFlags flags = -1;
            ACAPI_Element_GetLinkFlags(from, to, &flags);
            links.emplace_back(to, flags);
        }
        return links;
    }

    // An element read from the floor plan, which must be readable.
    static API_Element Element(const API_Guid& guid)
    {
        API_Element e;
        e.header.guid = guid;
        EXPECT_EQ(ACAPI_Element_Get(&e, APIElemMask_FromFloorplan), NoError);
        return e;
    }
    // A number parameter, or a cell (row, column from 0) of an array parameter; -999 when missing.
    static double Number(const API_Guid& guid, const char* name, Int32 row = -1, Int32 column = 0)
    {
        API_ElementMemo memo{};
        EXPECT_EQ(ACAPI_Element_GetMemo(guid, &memo, APIMemoMask_AddPars), NoError);
        const Int32 i = RARUrud::GetParamIndex(name, memo.params);
        double v = -999.0;
        if (i >= 0) v = row < 0 ? (*memo.params)[i].value.real : RARUrud::GetDimReal((*memo.params)[i], row, column);
        ACAPI_DisposeElemMemoHdls(&memo);
        return v;
    }

    static Tervalon::SubType Kind(int k) { return static_cast<Tervalon::SubType>(k); }

    fs::path scratch;
};

}  // namespace CoreTest
