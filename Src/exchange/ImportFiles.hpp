// The limits of the files the imports read (LandXML and delimited points): a larger file is refused
// before it is read, and a file that gives more points than one import makes is refused whole, each with
// a message that names the limit; and the counts their messages give.
#pragma once

#include "GSRoot.hpp"
#include "IO/File.hpp"
#include "IO/Location.hpp"

namespace ImportFiles {

// Files that are larger are refused (parsed or split into points they would need several times their
// size in memory).
constexpr UInt64 MaxFileSize = 256ull * 1024 * 1024;

// The size of the file; false when it cannot be opened.
inline bool FileSize(const IO::Location& file, UInt64* size)
{
    IO::File stream(file);
    if (stream.GetStatus() != NoError || stream.Open(IO::File::ReadMode) != NoError) return false;
    const bool ok = stream.GetDataLength(size) == NoError;
    stream.Close();
    return ok;
}

// The file's name in double quotes, as messages show it.
inline GS::UniString Shown(const IO::Location& file) { return "\"" + file.ToDisplayText() + "\""; }

// The refusal of a file larger than MaxFileSize; empty for a size within it.
inline GS::UniString TooLargeText(const IO::Location& file, UInt64 size)
{
    if (size <= MaxFileSize) return GS::UniString();
    return "The file " + Shown(file) + " is too large to be read: " + GS::ValueToUniString(static_cast<Int64>(size)) +
           " bytes, at most " + GS::ValueToUniString(static_cast<Int64>(MaxFileSize)) + ".";
}

// Spot levels one import makes at most: a file that gives more points is refused.
constexpr GS::USize MaxPoints = 1000000;

// The refusal of a file that gives more than MaxPoints points.
inline GS::UniString TooManyPointsText(const IO::Location& file)
{
    return "The file " + Shown(file) + " gives more than " + GS::ValueToUniString(static_cast<UInt32>(MaxPoints)) +
           " points, more than one import makes.";
}

// "1 point" / "12 points".
inline GS::UniString Count(GS::USize n, const char* one, const char* many)
{
    return GS::ValueToUniString(static_cast<UInt32>(n)) + " " + (n == 1 ? one : many);
}

}  // namespace ImportFiles
