// Stand-in of the add-on's GDL extension: a small shared library at the place where the add-on looks
// for its extension. It exports the two functions the add-on calls, logs every call, and keeps the
// published category names in a table for as long as it stays loaded (the host keeps it loaded while
// the add-on is). The parameter-script stand-ins of the element world read the names from the host's
// copy of the table.
#include <map>
#include <string>
#include <vector>

#include "GSRoot.hpp"
#include "HostEmu.hpp"
#include "HostWorld.hpp"

namespace {
std::map<Int32, GS::UniString>& Names()
{
    static std::map<Int32, GS::UniString> names;
    return names;
}
}  // namespace

extern "C" __attribute__((visibility("default"))) void ClearCategoryNames()
{
    HostEmu::Log("extension: ClearCategoryNames");
    HostEmu::LogCall("GDX ClearCategoryNames");
    Names().clear();
    HostWorld::ClearCategoryNames();
}

extern "C" __attribute__((visibility("default"))) void SetCategoryName(Int32 id, const GS::UniString& name)
{
    HostEmu::Log("extension: SetCategoryName " + std::to_string(id) + " " + name.ToUtf8());
    HostEmu::LogCall("GDX SetCategoryName " + std::to_string(id) + " " + name.ToUtf8());
    Names()[id] = name;
    HostWorld::SetCategoryName(id, name.Std());
}

// Host side: reading the table.
extern "C" __attribute__((visibility("default"))) bool TervalonGdxStandIn_GetName(Int32 id, GS::UniString* name)
{
    auto it = Names().find(id);
    if (it == Names().end()) return false;
    if (name) *name = it->second;
    return true;
}

extern "C" __attribute__((visibility("default"))) void TervalonGdxStandIn_List(std::vector<std::pair<Int32, std::string>>* out)
{
    if (out == nullptr) return;
    out->clear();
    for (const auto& [id, name] : Names()) out->emplace_back(id, name.ToUtf8());
}
