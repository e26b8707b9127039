// Reads arbitrary bytes as a delimited point file with the point import's reader. The first three bytes
// choose the options (separator, columns and unit, a custom separator of up to two characters); the
// rest is the file. The read must end; a refused file gives a reason and no content; a read file counts
// every line with text once (as a point or as a skipped line) and gives only finite coordinates and
// identifiers that fit, trimmed, where the columns have one.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "HostEmu.hpp"
#include "IO/Location.hpp"
#include "exchange/PointImport.hpp"

namespace {

void Check(bool condition)
{
    if (!condition) std::abort();
}

const std::string& ScratchPath()
{
    static const std::string path = [] {
        const std::filesystem::path shm("/dev/shm");
        const std::filesystem::path folder = std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path();
        return (folder / ("tervalon_fuzz_points_" + std::to_string(::getpid()) + ".txt")).string();
    }();
    return path;
}

bool Trimmed(const GS::UniString& text)
{
    return text.IsEmpty() || (!GS::UniChar::IsWhiteSpace(text[0]) && !GS::UniChar::IsWhiteSpace(text[text.GetLength() - 1]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, std::size_t size)
{
    if (size < 3) return 0;
    CSVImportSettings settings;
    settings.separator = input[0] % 6 + 1;  // 6: no separator of the list
    settings.columnLayout = input[1] % 4 + 1;
    settings.unit = (input[1] >> 2) % 3 + 1;
    const char custom[] = {static_cast<char>(';' + input[2] % 4), static_cast<char>(' ' + (input[2] >> 2) % 32), 0};
    settings.customSeparator = GS::UniString(std::string(custom, static_cast<std::size_t>((input[2] >> 7) + 1)).c_str());

    const std::string& path = ScratchPath();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    if (size > 3) std::fwrite(input + 3, 1, size - 3, f);
    std::fclose(f);

    PointImport::FileContent content;
    content.lines = 12345;
    GS::UniString why;
    const bool read = PointImport::ReadFile(IO::Location(path.c_str()), settings, &content, &why);
    HostEmu::ClearLog();
    if (!read) {
        Check(!why.IsEmpty());
        Check(content.lines == 12345 && content.points.empty());
        return 0;
    }
    Check(content.points.size() + content.Skipped() == content.lines);
    Check(content.points.size() <= PointImport::MaxPoints);
    for (const PointImport::Point& p : content.points) {
        Check(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        Check(p.identifier.GetLength() <= 255 && Trimmed(p.identifier));
        if (settings.columnLayout != CSVImportSettings::IdXYZ && settings.columnLayout != CSVImportSettings::XYZId)
            Check(p.identifier.IsEmpty());
    }
    // The message over the counts is made whatever they are.
    Check(!PointImport::ResultText(content.points.size(), content, 0).IsEmpty());
    return 0;
}
