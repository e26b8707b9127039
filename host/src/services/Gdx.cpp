// The add-on's own location and the extension stand-in beside it; URLs for the desktop opener.
#include <dlfcn.h>

#include <filesystem>

#include "HostIO.hpp"
#include "HostWorld.hpp"
#include "IO/Location.hpp"
#include "Services.hpp"

using namespace Services;

namespace {

// Loads a shared library from a fixed path beside the add-on, keeps its handle in one process-wide
// state, and answers category-name queries by looking up a symbol in it on each call. The presence
// flag governs both loading and the location reported to the add-on, so the two change together.
// URLs are recorded and logged in the same state instead of being opened.
struct GdxState {
    void* library = nullptr;
    bool present = true;
    std::vector<std::string> urls;
};

GdxState& G()
{
    static GdxState s;
    return s;
}

using GetNameProc = bool(Int32, GS::UniString*);
using ListProc = void(std::vector<std::pair<Int32, std::string>>*);

// Where ACAPI_GetOwnLocation points while the stand-in is hidden: a folder without the extension.
std::string HiddenLocation()
{
    std::filesystem::path dir = std::filesystem::path(HostIO::ScratchRoot()) / "no_extension";
    // With an error code, a failed directory creation does not throw; the path is returned all the
    // same.
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::string name = TheAddOn().path.empty() ? std::string("Tervalon.so")
                                                : std::filesystem::path(TheAddOn().path).filename().string();
    return (dir / name).string();
}

}  // namespace

namespace Services {

void OpenGdxStandIn()
{
    GdxState& g = G();
    // A second dlopen would raise the library's reference count, which the single dlclose in
    // CloseGdxStandIn would not balance.
    if (g.library || !g.present) return;
    std::string path = HostServices::GdxStandInPath();
    if (path.empty() || !std::filesystem::exists(path)) return;
    g.library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (g.library == nullptr) {
        const char* msg = dlerror();
        HostEmu::Log("extension stand-in not loaded: " + std::string(msg ? msg : path));
    }
}

void CloseGdxStandIn()
{
    GdxState& g = G();
    if (g.library) {
        dlclose(g.library);
        // The null handle marks the library as unloaded, so queries stop using it and a later open
        // can load it again.
        g.library = nullptr;
    }
    // The names lived in the extension.
    HostWorld::ClearCategoryNames();
}

}  // namespace Services

GSErrCode ACAPI_GetOwnLocation(IO::Location* ownFileLoc)
{
    Trace("ACAPI_GetOwnLocation");
    if (ownFileLoc == nullptr) return APIERR_BADPARS;
    const AddOn& a = TheAddOn();
    if (!a.loaded || a.ownLocation.empty()) return APIERR_GENERAL;
    std::string path = G().present ? a.ownLocation : HiddenLocation();
    *ownFileLoc = IO::Location(GS::UniString::FromUtf8(path));
    return NoError;
}

namespace HostServices {

std::string GdxStandInPath()
{
    const AddOn& a = TheAddOn();
    if (a.ownLocation.empty()) return std::string();
    // An own location of /a/x.so gives /a/Tervalon.gdx/Contents/MacOS/Tervalon.
    std::filesystem::path p = std::filesystem::path(a.ownLocation).parent_path() / "Tervalon.gdx" / "Contents" / "MacOS" / "Tervalon";
    return p.string();
}

bool IsGdxStandInLoaded() { return G().library != nullptr; }

bool GdxCategoryName(Int32 id, GS::UniString* name)
{
    if (G().library == nullptr) return false;
    // Looked up on each call, so no function pointer is kept past dlclose.
    auto* fn = reinterpret_cast<GetNameProc*>(dlsym(G().library, "TervalonGdxStandIn_GetName"));
    return fn != nullptr && fn(id, name);
}

std::vector<std::pair<Int32, std::string>> GdxCategoryNames()
{
    std::vector<std::pair<Int32, std::string>> out;
    if (G().library == nullptr) return out;
    auto* fn = reinterpret_cast<ListProc*>(dlsym(G().library, "TervalonGdxStandIn_List"));
    // The library fills a vector owned by this side, so both must be built with the same C++
    // library layout.
    if (fn) fn(&out);
    return out;
}

void SetGdxStandInPresent(bool present)
{
    GdxState& g = G();
    if (g.present == present) return;
    // Set before the open below, which returns early while the flag is false.
    g.present = present;
    if (!present) CloseGdxStandIn();
    else if (TheAddOn().initialized) OpenGdxStandIn();
}

void OpenURL(const std::string& url)
{
    // The headless host records the request; a desktop opener would get the URL as one argument,
    // never through a shell.
    G().urls.push_back(url);
    HostEmu::Log("open URL: " + url);
    if (HostEmu::IsCallLogging()) Trace("OpenURL " + url);
}

std::vector<std::string> OpenedURLs() { return G().urls; }

}  // namespace HostServices
