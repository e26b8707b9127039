// A second stand-in of the add-on's GDL extension that exports only "SetCategoryName" (no
// "ClearCategoryNames"), built in a folder of its own: an add-on placed beside it meets an incomplete
// extension. Every call is logged like the full stand-in's; the names reach the host's table.
#include <string>

#include "GSRoot.hpp"
#include "HostEmu.hpp"
#include "HostWorld.hpp"

extern "C" __attribute__((visibility("default"))) void SetCategoryName(Int32 id, const GS::UniString& name)
{
    HostEmu::Log("extension (set only): SetCategoryName " + std::to_string(id) + " " + name.ToUtf8());
    HostEmu::LogCall("GDX SetCategoryName " + std::to_string(id) + " " + name.ToUtf8());
    HostWorld::SetCategoryName(id, name.Std());
}
