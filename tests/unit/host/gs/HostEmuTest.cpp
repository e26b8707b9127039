// The host's project file: a file one of whose sections refuses its content leaves the open project as
// it was.
#include <gtest/gtest.h>

#include <cstdio>

#include <nlohmann/json.hpp>

#include "HostEmu.hpp"

namespace {

TEST(ProjectFile, ABadFileLeavesTheOpenProjectAsItWas)
{
    // The callbacks capture nothing and reach this variable through its static storage, which also
    // keeps it valid while the section stays registered.
    static int value = 0;
    HostEmu::RegisterProjectSection({"zz.probe",
                                     [](nlohmann::json& out) { out["value"] = value; },
                                     [](const nlohmann::json& in) {
                                         // Refusing comes before assigning, so the string "x" in
                                         // the bad file never reaches value.
                                         if (!in.at("value").is_number_integer()) return false;
                                         value = in.at("value").get<int>();
                                         return true;
                                     },
                                     [] { value = 0; },
                                     nullptr});
    std::string dir = ::testing::TempDir();
    value = 5;
    ASSERT_TRUE(HostEmu::SaveProjectFile(dir + "/good.json"));
    std::string text = HostEmu::ProjectFileText();
    std::string bad = text;
    // Relies on the saved text having one blank after the colon: the match is 10 characters long,
    // and an npos from find would make replace throw.
    bad.replace(bad.find("\"value\": 5"), 10, "\"value\": \"x\"");
    FILE* f = std::fopen((dir + "/bad.json").c_str(), "wb");
    std::fputs(bad.c_str(), f);
    std::fclose(f);

    // Neither the saved 5 nor the reset callback's 0, so a 7 after a failed open means that
    // neither loading nor resetting took effect.
    value = 7;
    std::string error;
    EXPECT_FALSE(HostEmu::OpenProjectFile(dir + "/bad.json", &error));
    EXPECT_NE(error.find("zz.probe"), std::string::npos) << error;
    EXPECT_EQ(value, 7);
    EXPECT_FALSE(HostEmu::OpenProjectFile(dir + "/missing.json"));
    EXPECT_EQ(value, 7);
    EXPECT_TRUE(HostEmu::OpenProjectFile(dir + "/good.json"));
    EXPECT_EQ(value, 5);
}

}  // namespace
