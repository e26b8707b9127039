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

// A TIN of a 3 x 3 grid of unit squares (points "0" to "15" at northing r, easting c, elevation 1), each
// square two faces; the middle square's faces are invisible, so the visible faces cover a ring of 8 m²
// round a void of 1 m².
inline std::string RingSurfaceDoc()
{
    std::string points, faces;
    for (int r = 0; r <= 3; ++r)
        for (int c = 0; c <= 3; ++c)
            points += "<P id=\"" + std::to_string(r * 4 + c) + "\">" + std::to_string(r) + " " + std::to_string(c) + " 1</P>";
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const int a = r * 4 + c;
            const std::string hidden = r == 1 && c == 1 ? " i=\"1\"" : "";
            faces += "<F" + hidden + ">" + std::to_string(a) + " " + std::to_string(a + 1) + " " + std::to_string(a + 5) + "</F>";
            faces += "<F" + hidden + ">" + std::to_string(a) + " " + std::to_string(a + 5) + " " + std::to_string(a + 4) + "</F>";
        }
    return Doc("<Surfaces><Surface name=\"ring\"><Definition surfType=\"TIN\"><Pnts>" + points + "</Pnts><Faces>" + faces +
               "</Faces></Definition></Surface></Surfaces>");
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
