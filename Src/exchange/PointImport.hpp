// The point import from delimited text (the command Tervalon::LoadXYZ): one spot level per usable line
// of a text file (csv, txt, xyz), all of one file in one undo step "Load XYZ". The user chooses the file
// in the open dialog, whose panel (CSVImportFilePanel) sets the options below.
//
// Reading a line:
//   - fields: with separator Space the line splits at runs of white space, and white space at its ends
//     makes no field (aligned columns read as they look); every other separator (";", ",", the tab
//     character, or the custom text, matched as a whole) keeps empty fields, so "1;;2" has three;
//   - the layout picks X, Y, Z and the identifier: XYZ (X;Y;Z, no identifier), IdXYZ (identifier;X;Y;Z;
//     a line of three fields is skipped) or XYZId (X;Y;Z and an optional identifier); further fields are
//     not read;
//   - each of X, Y, Z is read without the white space around it, as a token of NumberText ("1e3" is
//     1000, "20,25" is 20.25, "12 m" is 12, "1,234.5" is 1.234); a field that gives no number skips the
//     line; millimetres are divided by 1000;
//   - the identifier is taken without the white space around it and cut to 255 units; an empty one
//     takes the next automatic identifier.
// A line that does not fit the line buffer (1023 bytes) is skipped whole, never read in pieces.
//
// The file is read completely before anything is made: a file that cannot be read, is larger than
// ImportFiles::MaxFileSize, holds a zero byte (it is not text), begins with a UTF-8 byte-order mark
// but holds bytes that are not UTF-8, or gives more than MaxPoints points is refused with a message and
// nothing is made. A file without a byte-order mark is read in the host's 8-bit code.
//
// Spot levels are placed at (X - offset x, Y - offset y) (the project's location offset) with the
// absolute height Z, in the category chosen in the panel; after the step the user sees how many spot
// levels were made and how many lines were skipped (an error when none was made).
//
// Layouts the import does not read:
//   - the file of the spot-level CSV export ("identifier";"prefix";"suffix";x;y;z): three quoted texts
//     come before the coordinates, so read with the semicolon it was written with, a field that should be
//     a coordinate is a quoted text and every line is skipped as "not a number";
//   - coordinates given northing first (as many surveys write them: number, northing, easting,
//     elevation) are read as they stand, X being the northing;
//   - lengths in feet: the units are metres and millimetres only, so feet are taken as metres.
#pragma once

#include <vector>

#include "GSRoot.hpp"
#include "IO/Location.hpp"
#include "exchange/ImportFiles.hpp"

class TervalonContent;

// The options of the point import, as the add-on object keeps them.
struct CSVImportSettings {
    enum CSVSeparator : Int32 { Semicolon = 1, Comma = 2, Tab = 3, Space = 4, Custom = 5 };
    enum CSVColumnLayout : Int32 { XYZ = 1, IdXYZ = 2, XYZId = 3 };
    enum CSVLengthUnit : Int32 { Meter = 1, Millimeter = 2 };

    Int32 separator = Semicolon;
    Int32 columnLayout = XYZ;
    Int32 category = 1;  // 1-based position in the category list
    Int32 unit = Meter;
    GS::UniString customSeparator;

    // The options held in the add-on's content, and back.
    static CSVImportSettings Of(const TervalonContent& content);
    void StoreIn(TervalonContent& content) const;
};

namespace PointImport {

// The line buffer of the reader, its terminating zero included.
constexpr Int32 LineBufferSize = 1024;
// Points one file may give at most.
constexpr GS::USize MaxPoints = ImportFiles::MaxPoints;

// The fields of a line by the separator (see the file comment). An unknown separator, or a custom one
// that is empty, gives no field.
GS::Array<GS::UniString> SplitLine(const GS::UniString& line, const CSVImportSettings& settings);

struct Point {
    GS::UniString identifier;  // empty: the next automatic identifier
    double x = 0.0, y = 0.0, z = 0.0;  // in metres, as the file gives them (no offset)
};

enum class LineOutcome { Usable, TooFewFields, NotANumber };

// Reads one line; *point is set only for a usable line.
LineOutcome ReadLine(const GS::UniString& line, const CSVImportSettings& settings, Point* point);

// What a file gave.
struct FileContent {
    std::vector<Point> points;
    GS::USize lines = 0;           // lines with text (blank lines are not counted)
    GS::USize tooFewFields = 0;    // skipped lines, by reason
    GS::USize notANumber = 0;
    GS::USize tooLong = 0;
    GS::USize Skipped() const { return tooFewFields + notANumber + tooLong; }
};

// Reads the whole file. False, with *why set, when the file is refused (see the file comment).
bool ReadFile(const IO::Location& file, const CSVImportSettings& settings, FileContent* content, GS::UniString* why);

// The message shown after an import: what was made, what was skipped and what the host refused.
GS::UniString ResultText(GS::USize created, const FileContent& content, GS::USize refused);

}  // namespace PointImport
