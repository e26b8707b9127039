// Reads arbitrary bytes as a delimited point file with the point import. The first three bytes choose
// the options (separator, columns and unit, a custom separator of up to two characters); the rest is
// the file. The read must end; a refused file gives a reason and no content; a read file counts every
// line with text once (as a point or as a skipped line) and gives only finite coordinates and trimmed
// identifiers that fit, where the columns have one. Small files are then imported by the command in the
// add-on's session, as the user would: a refused file makes no undo step, an accepted one at most one
// spot level per point, taken back whole by undo.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.hpp"
#include "IO/Location.hpp"
#include "core/Tervalon.hpp"
#include "exchange/PointImport.hpp"

namespace {

bool Trimmed(const GS::UniString& text)
{
    return text.IsEmpty() || (!GS::UniChar::IsWhiteSpace(text[0]) && !GS::UniChar::IsWhiteSpace(text[text.GetLength() - 1]));
}

GS::USize ObjectCount()
{
    GS::Array<API_Guid> objects;
    ACAPI_Element_GetElemList(API_ObjectID, &objects);
    return objects.GetSize();
}

// The command on the file with these options; the undo steps it added.
std::size_t RunCommand(const std::string& path, const CSVImportSettings& settings)
{
    Fuzz::StartSession();
    Fuzz::Quiet();
    const std::size_t steps = HostWorld::UndoStepNames().size();
    settings.StoreIn(*addOn);
    HostUI::FileAnswer answer;
    answer.path = path;
    HostUI::QueueFileAnswer(answer);
    HostUI::QueueAlertAnswer({1, std::nullopt, std::nullopt});
    addOn->LoadXYZ();
    HostServices::DrainEventLoop();
    HostUI::ClearAlertAnswers();
    return HostWorld::UndoStepNames().size() - steps;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, std::size_t size)
{
    using Fuzz::Check;
    if (size < 3) return 0;
    CSVImportSettings settings;
    settings.separator = input[0] % 6 + 1;  // 6: no separator of the list
    settings.columnLayout = input[1] % 4 + 1;
    settings.unit = (input[1] >> 2) % 3 + 1;
    const char custom[] = {static_cast<char>(';' + input[2] % 4), static_cast<char>(' ' + (input[2] >> 2) % 32), 0};
    settings.customSeparator = GS::UniString(std::string(custom, static_cast<std::size_t>((input[2] >> 7) + 1)).c_str());
    const std::string path = Fuzz::Scratch(input + 3, size - 3, "points.txt");

    PointImport::FileContent content;
    content.lines = 12345;
    GS::UniString why;
    const bool read = PointImport::ReadFile(IO::Location(path.c_str()), settings, &content, &why);
    HostEmu::ClearLog();
    if (!read) {
        Check(!why.IsEmpty());
        Check(content.lines == 12345 && content.points.empty());
    } else {
        Check(content.points.size() + content.Skipped() == content.lines);
        Check(content.points.size() <= PointImport::MaxPoints);
        for (const PointImport::Point& p : content.points) {
            Check(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
            Check(p.identifier.GetLength() <= 255 && Trimmed(p.identifier));
            if (settings.columnLayout != CSVImportSettings::IdXYZ && settings.columnLayout != CSVImportSettings::XYZId)
                Check(p.identifier.IsEmpty());
        }
        Check(!PointImport::ResultText(content.points.size(), content, 0).IsEmpty());
    }
    if (size > 512) return 0;

    const GS::USize before = ObjectCount();
    const std::size_t steps = RunCommand(path, settings);
    const GS::USize made = ObjectCount() - before;
    if (!read || content.points.empty()) {
        Check(steps == 0 && made == 0);
        return 0;
    }
    Check(steps == 1 && made <= content.points.size());
    Check(HostWorld::Undo() == NoError);
    Check(ObjectCount() == before);
    return 0;
}
