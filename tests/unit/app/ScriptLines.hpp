// Shared set-up of the tests that run script lines of tervalon-host in-process: a strict, quiet run
// in an empty project with the built-in library, its work folder under the temporary folder.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "HostEmu.hpp"
#include "HostUI.hpp"
#include "HostWorld.hpp"
#include "Script.hpp"

class ScriptLines : public ::testing::Test {
protected:
    void SetUp() override
    {
        HostEmu::SetStrict(true);
        HostUI::Reset();
        std::string error;
        ASSERT_TRUE(HostWorld::LoadBuiltInLibrary(&error)) << error;
        HostWorld::ResetProject();
        HostWorld::ClearInjectedFailures();
        ctx.file = "<test>";
        ctx.strict = true;
        ctx.quiet = true;
        ctx.workdir = std::filesystem::temp_directory_path() / ("tervalon-script-" + std::to_string(::getpid()));
        ctx.scriptDir = ctx.workdir;
    }
    void TearDown() override
    {
        HostWorld::ClearInjectedFailures();
        HostWorld::ResetProject();
        std::error_code ec;
        std::filesystem::remove_all(ctx.workdir, ec);
    }

    // The failure message of the line, empty when it passes.
    std::string Run(const std::string& line)
    {
        try {
            Script::ExecuteLine(ctx, line);
        } catch (const std::exception& e) {
            return e.what();
        }
        return {};
    }

    // Lines run in order, each passing (failure "") or failing with a message containing `failure`.
    struct LineCase {
        const char* line;
        const char* failure;
    };
    void ExpectLines(const std::vector<LineCase>& cases)
    {
        for (const LineCase& c : cases) {
            std::string got = Run(c.line);
            if (*c.failure == '\0') EXPECT_EQ(got, "") << c.line;
            else EXPECT_NE(got.find(c.failure), std::string::npos) << c.line << "\n  failed with: " << got;
        }
    }

    Script::Context ctx;
};
