// The add-on's entry points as a test program links them in, and the set the host's add-on protocol
// takes, for tests that load the add-on inside the test process.
#pragma once

#include "HostApi.hpp"
#include "HostServices.hpp"

extern "C" {
API_AddonType CheckEnvironment(API_EnvirParams* envirParams);
GSErrCode RegisterInterface();
GSErrCode Initialize();
GSErrCode FreeData();
void GDXUpdateNeeded();
}

namespace TestSupport {

inline HostServices::EntryPoints LinkedEntryPoints()
{
    HostServices::EntryPoints entry;
    entry.checkEnvironment = &CheckEnvironment;
    entry.registerInterface = &RegisterInterface;
    entry.initialize = &Initialize;
    entry.freeData = &FreeData;
    entry.gdxUpdateNeeded = &GDXUpdateNeeded;
    return entry;
}

}  // namespace TestSupport
