// The exchange tests that run the add-on's commands: the add-on loaded into a new project of a fresh
// host; faults and alert answers a test leaves are cleared after it.
#pragma once

#include "../core/CoreFixture.hpp"
#include "HostIO.hpp"

namespace ExchangeTest {

class AddOnTest : public CoreTest::CoreFixture {
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        LoadAddOn();
        HostServices::DrainEventLoop();
    }
    void TearDown() override
    {
        HostIO::ClearFaults();
        HostUI::ClearAlertAnswers();
        CoreFixture::TearDown();
    }
};

}  // namespace ExchangeTest
