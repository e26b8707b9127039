/*
 * Reads a delimited text file into points and words the outcome for the user. ReadFile takes the
 * file line by line through a fixed buffer and hands each line to ReadLine, which splits it with
 * ForEachField and converts the coordinates with NumberText. Unusable lines are only counted,
 * whereas a fault of the file as a whole refuses it and leaves the caller's content untouched.
 * ResultText later turns the counters into one message.
 */
#include "exchange/PointImport.hpp"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "exchange/ImportFiles.hpp"
#include "exchange/NumberText.hpp"
#include "foundation/CDataRecorder.hpp"
#include "levels/SpotLevelIdentifier.hpp"

namespace PointImport {

namespace {

// Compared with the stream's detected encoding in ReadFile; only on a match are the lines checked
// as UTF-8.
constexpr Int32 kUtf8Mark = 2;
// The fields a line is read from: the identifier and three coordinates at most.
constexpr std::size_t kFieldsRead = 4;

// Returns a part of the same characters, so the result lives no longer than the text behind
// `text`. Text of white space alone gives an empty view.
std::u16string_view Trimmed(std::u16string_view text)
{
    std::size_t end = text.size();
    while (end > 0 && GS::UniChar::IsWhiteSpace(text[end - 1])) --end;
    std::size_t start = 0;
    while (start < end && GS::UniChar::IsWhiteSpace(text[start])) ++start;
    return text.substr(start, end - start);
}

// Calls add(field) for each field of the line, in order (see SplitLine).
template <class Add>
void ForEachField(std::u16string_view line, const CSVImportSettings& settings, Add add)
{
    // The piece after the last separator is added even when empty: "1;2;" gives three fields, and
    // an empty line gives one.
    auto splitAt = [&](std::u16string_view separator) {
        std::size_t start = 0, at = 0;
        while ((at = line.find(separator, start)) != std::u16string_view::npos) {
            add(line.substr(start, at - start));
            start = at + separator.size();
        }
        add(line.substr(start));
    };
    switch (settings.separator) {
        case CSVImportSettings::Semicolon: splitAt(u";"); break;
        case CSVImportSettings::Comma: splitAt(u","); break;
        case CSVImportSettings::Tab: splitAt(u"\t"); break;
        case CSVImportSettings::Custom:
            // An empty separator would be found at `start` again and again without moving on, so
            // the loop in splitAt would not end.
            if (!settings.customSeparator.IsEmpty()) splitAt(settings.customSeparator.Std());
            break;
        case CSVImportSettings::Space: {
            std::size_t i = 0;
            while (i < line.size()) {
                while (i < line.size() && GS::UniChar::IsWhiteSpace(line[i])) ++i;
                const std::size_t start = i;
                while (i < line.size() && !GS::UniChar::IsWhiteSpace(line[i])) ++i;
                // White space at the end of the line leaves an empty run here, which must not
                // become a field.
                if (i > start) add(line.substr(start, i - start));
            }
            break;
        }
        default: break;
    }
}

// The 8-bit line as the host's text of it (GS::UniString(bytes, CC_Default)) in `text`: a line of ASCII
// bytes, as survey files are, unit by unit into the text's own memory; any other through the host.
void AsText(const char* bytes, std::size_t n, GS::UniString& text)
{
    for (std::size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(bytes[i]) >= 0x80) {
            // One byte outside ASCII sends the whole line through the host, since its meaning
            // depends on the code page. This constructor gets no length, so `bytes` must be
            // zero-terminated.
            text = GS::UniString(bytes, CC_Default);
            return;
        }
    text.Std().assign(bytes, bytes + n);
}

}  // namespace

// Uses the same ForEachField as ReadLine, so both see the same fields, but returns each as a text
// of its own.
GS::Array<GS::UniString> SplitLine(const GS::UniString& line, const CSVImportSettings& settings)
{
    GS::Array<GS::UniString> fields;
    ForEachField(line.Std(), settings, [&](std::u16string_view field) { fields.Push(GS::UniString(std::u16string(field))); });
    return fields;
}

LineOutcome ReadLine(const GS::UniString& line, const CSVImportSettings& settings, Point* point)
{
    // The fields are looked at where they stand in the line; only the identifier is copied out.
    std::u16string_view fields[kFieldsRead];
    std::size_t count = 0;
    ForEachField(line.Std(), settings, [&](std::u16string_view field) {
        // Later fields are counted but not stored, so a line with many columns cannot run past the
        // array.
        if (count < kFieldsRead) fields[count] = field;
        ++count;
    });
    // Every layout needs three coordinates; an unknown separator, which gives no field, ends here
    // too.
    if (count < 3) return LineOutcome::TooFewFields;
    std::size_t first = 0;
    std::u16string_view identifier;
    if (settings.columnLayout == CSVImportSettings::IdXYZ) {
        if (count < 4) return LineOutcome::TooFewFields;
        identifier = fields[0];
        // For "7;1;2;3" the identifier is "7" and the coordinates are fields 1 to 3.
        first = 1;
    } else if (settings.columnLayout == CSVImportSettings::XYZId && count >= 4) {
        // With only three fields the identifier stays empty and the line is still usable.
        identifier = fields[3];
    }
    // Gathered locally first, so a bad third coordinate leaves *point as it was.
    double xyz[3] = {0.0, 0.0, 0.0};
    for (std::size_t k = 0; k < 3; ++k)
        if (!NumberText::TokenToNumber(Trimmed(fields[first + k]), &xyz[k])) return LineOutcome::NotANumber;
    // Applies to the height as well: 12500 becomes 12.5.
    if (settings.unit == CSVImportSettings::Millimeter)
        for (double& v : xyz) v /= 1000.0;
    if (point != nullptr) {
        // Trimming comes before the cut, so leading white space does not use up the permitted
        // units.
        identifier = Trimmed(identifier).substr(0, static_cast<std::size_t>(SpotLevelIdentifier::MaxUnits));
        point->identifier = GS::UniString(std::u16string(identifier));
        point->x = xyz[0];
        point->y = xyz[1];
        point->z = xyz[2];
    }
    return LineOutcome::Usable;
}

// Both `content` and `why` may be null. *content is replaced only on success, *why only on
// refusal.
bool ReadFile(const IO::Location& file, const CSVImportSettings& settings, FileContent* content, GS::UniString* why)
{
    FileContent read;
    const GS::UniString shown = ImportFiles::Shown(file);
    auto refuse = [&](const GS::UniString& text) {
        if (why != nullptr) *why = text;
        return false;
    };
    UInt64 size = 0;
    // The size is checked before the file is opened for reading, so a file over the limit costs no
    // line reading.
    if (!ImportFiles::FileSize(file, &size)) return refuse("The file " + shown + " cannot be opened.");
    const GS::UniString tooLarge = ImportFiles::TooLargeText(file, size);
    if (!tooLarge.IsEmpty()) return refuse(tooLarge);

    CDataRecorder stream(CDataRecorder::TextEncSystem);
    stream.SetRecordType(RecFileText);
    stream.SetFileName(file.ToStdPath().c_str());
    if (stream.FileOpen() != 0) return refuse("The file " + shown + " cannot be opened.");

    std::unique_ptr<char[]> buffer(new char[LineBufferSize]);
    // One text for every line, its memory kept from line to line.
    GS::UniString line;
    bool refused = false;
    GS::UniString reason;
    for (;;) {
        UInt64 length = 0;
        const int state = stream.ReadLine(buffer.get(), LineBufferSize, &length);
        const std::size_t n = std::strlen(buffer.get());
        // Must come before the zero-byte test: a line over 1023 bytes also has a `length` that
        // differs from strlen, and would otherwise refuse the whole file instead of being skipped.
        if (length > static_cast<UInt64>(LineBufferSize - 1)) {
            ++read.lines;
            ++read.tooLong;
        } else if (n != length) {
            // strlen stops at the first zero byte, so a line that fits but measures shorter than
            // `length` contains one.
            reason = "The file " + shown + " is not a text file: it holds a zero byte.";
            refused = true;
        } else if (length > 0) {
            if (stream.GetDetectedEncoding() == kUtf8Mark && !GS::IsValidUtf8(std::string(buffer.get(), n))) {
                reason = "The file " + shown + " begins with a UTF-8 byte-order mark but holds bytes that are not UTF-8 text.";
                refused = true;
            } else {
                ++read.lines;
                AsText(buffer.get(), n, line);
                Point point;
                switch (ReadLine(line, settings, &point)) {
                    case LineOutcome::Usable:
                        // Tested before the push: exactly MaxPoints points are accepted, and the
                        // next usable line refuses the file. Skipped lines do not count towards
                        // the limit.
                        if (read.points.size() >= MaxPoints) {
                            reason = ImportFiles::TooManyPointsText(file);
                            refused = true;
                        } else {
                            read.points.push_back(std::move(point));
                        }
                        break;
                    case LineOutcome::TooFewFields: ++read.tooFewFields; break;
                    case LineOutcome::NotANumber: ++read.notANumber; break;
                }
            }
        }
        // Tested after the line is handled, so text that arrives together with LineLast is still
        // read.
        if (refused || state == CDataRecorder::LineLast) break;
    }
    // Refusals inside the loop set a flag instead of returning, so the stream is closed on those
    // paths too.
    stream.FileClose();
    if (refused) return refuse(reason);
    if (content != nullptr) *content = std::move(read);
    return true;
}

// Works from the counters alone and does not look at content.points, which LoadXYZ has already
// emptied when it asks for the final message.
GS::UniString ResultText(GS::USize created, const FileContent& content, GS::USize refused)
{
    GS::UniString text = created == 0 ? GS::UniString("No spot level was made from the file: ")
                                      : ImportFiles::Count(created, "spot level was", "spot levels were") +
                                            " made from the file: ";
    text += ImportFiles::Count(content.lines, "line", "lines") + " read, " +
            ImportFiles::Count(content.Skipped(), "line", "lines") + " skipped";
    // Collected first so that brackets and commas fit however many reasons apply, as in " (2 with
    // too few fields, 1 with a coordinate that is not a number)". A reason with a count of zero is
    // left out.
    GS::Array<GS::UniString> reasons;
    if (content.tooFewFields > 0)
        reasons.Push(GS::ValueToUniString(static_cast<UInt32>(content.tooFewFields)) + " with too few fields");
    if (content.notANumber > 0)
        reasons.Push(GS::ValueToUniString(static_cast<UInt32>(content.notANumber)) +
                     " with a coordinate that is not a number");
    if (content.tooLong > 0)
        reasons.Push(GS::ValueToUniString(static_cast<UInt32>(content.tooLong)) + " longer than " +
                     GS::ValueToUniString(static_cast<Int32>(LineBufferSize - 1)) + " bytes");
    for (GS::UIndex i = 0; i < reasons.GetSize(); ++i) text += (i == 0 ? " (" : ", ") + reasons[i];
    if (!reasons.IsEmpty()) text += ")";
    // Kept apart from the skipped lines: these lines were usable, but no spot level came of them.
    if (refused > 0) text += "; " + ImportFiles::Count(refused, "spot level was", "spot levels were") + " refused by the host";
    text += ".";
    return text;
}

}  // namespace PointImport
