// The spot-level CSV export (the command Tervalon::SaveCVS): every spot level of the project in one
// text file that spreadsheets open, one line per spot level:
//
//   EF BB BF (UTF-8 byte-order mark), then per spot level
//   "identifier";"prefix";"suffix";x;y;z CR LF
//
// The texts are the parameters "spot_ID", "prefix" and "suffix" in UTF-8 between double quotes, a double
// quote inside a text written twice (so a ";" or a quote inside a text stays inside its field); x and y
// are the position plus the project's location offset, z the level plus the elevation of the element's
// story; each number with six decimals and a decimal comma, whatever the process locale:
//
//   "12";"";"m";1500,250000;-20,500000;102,125000
#pragma once

#include <string>

#include "GSRoot.hpp"
#include "IO/Location.hpp"

namespace SpotLevelExport {

struct Row {
    GS::UniString identifier, prefix, suffix;
    double x = 0.0, y = 0.0, z = 0.0;
};

// The rows of every spot level among the floor plan's objects, in the host's element order. The floor
// plan is made the current database for the time of the call.
GS::Array<Row> GatherRows();
// The file's bytes for the rows.
std::string FormatRows(const GS::Array<Row>& rows);
// One number as the file writes it ("%.6f" with "," for "."): -0.5 is "-0,500000".
std::string FormatNumber(double value);
// Writes the bytes as the whole file at the location (created, or emptied first). False when the file
// cannot be created or a write fails; a file that was not written whole is removed.
bool WriteFile(const IO::Location& location, const std::string& bytes);

}  // namespace SpotLevelExport
