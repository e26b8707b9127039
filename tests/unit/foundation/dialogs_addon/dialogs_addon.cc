// The test add-on of the dialog-framework scenarios: the windows of TestWindows.hpp behind the add-on
// entry points, with the test resources as its resource module. tervalon-host loads it like the real
// add-on (tests/scenarios/dialogs/*.tvs).
#include "HostUI.hpp"
#include "TestWindows.hpp"

#ifndef DIALOGS_TEST_RESOURCES
#error "DIALOGS_TEST_RESOURCES must name the test resource folder"
#endif

extern "C" __attribute__((visibility("default"))) API_AddonType CheckEnvironment(API_EnvirParams* envir)
{
    // The add-on's resource module: the test dialogs, palettes, pages and string lists.
    HostUI::SetResourceFolder(DIALOGS_TEST_RESOURCES);
    return DialogsTest::Session::CheckEnvironment(envir);
}

extern "C" __attribute__((visibility("default"))) GSErrCode RegisterInterface()
{
    return DialogsTest::Session::RegisterInterface();
}

extern "C" __attribute__((visibility("default"))) GSErrCode Initialize() { return DialogsTest::Session::Initialize(); }

extern "C" __attribute__((visibility("default"))) GSErrCode FreeData() { return DialogsTest::Session::FreeData(); }
