// Shared set-up of the exchange tests: a scratch folder for written files, LandXML documents built from
// a body, and the real survey files of tests/data.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "HostEmu.hpp"
#include "IO/Location.hpp"
#include "exchange/LandXMLLoader.hpp"

namespace ExchangeTest {

namespace fs = std::filesystem;

inline std::string DataFile(const char* name) { return std::string(TERVALON_TESTDATA_DIR) + "/" + name; }

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A LandXML document whose root holds `body`.
inline std::string Doc(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LandXML version=\"1.2\">" + body + "</LandXML>\n";
}

class ScratchFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        scratch = fs::temp_directory_path() / ("tervalon_exchange_" + std::to_string(::getpid()));
        fs::create_directories(scratch);
        HostEmu::ClearLog();
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(scratch, ec);
    }

    // Writes the bytes to a file of the scratch folder; its path.
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const fs::path path = scratch / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    // A loader that read the document (which must load).
    LandXMLLoader Load(const std::string& xml)
    {
        LandXMLLoader loader;
        const IO::Location location(Write("doc.xml", xml).c_str());
        EXPECT_TRUE(loader.LoadFromFile(&location)) << loader.GetErrorText().ToUtf8();
        return loader;
    }

    static bool LoadPath(LandXMLLoader& loader, const std::string& path)
    {
        const IO::Location location(path.c_str());
        return loader.LoadFromFile(&location);
    }

    fs::path scratch;
};

}  // namespace ExchangeTest
