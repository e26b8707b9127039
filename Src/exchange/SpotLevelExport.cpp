/*
 * Exports the spot levels of the floor plan as semicolon-separated text. Tervalon::SaveCVS drives
 * the run: it gathers the rows, stops with an alert when there are none, asks for a target,
 * formats everything in memory and hands the bytes to the writer. Since the rows are collected
 * before the dialog opens, a project without spot levels does not lead to a file question. The
 * writer sends the bytes through a CDataRecorder and removes a file it could not complete.
 */
#include "exchange/SpotLevelExport.hpp"

#include <charconv>
#include <cstring>

#include "HostApi.hpp"
#include "HostDialogs.hpp"
#include "core/FloorPlanScope.hpp"
#include "core/Tervalon.hpp"
#include "foundation/CDataRecorder.hpp"
#include "foundation/RARUrud.hpp"

namespace SpotLevelExport {

namespace {

constexpr short kFileStrings = 32560;
constexpr short kSaveTitle = 1;
constexpr short kFileTypeName = 2;

// The text of a text parameter of the list; empty when the list has no such parameter.
GS::UniString TextParameter(const API_ElementMemo& memo, const char* name)
{
    const Int32 i = RARUrud::GetParamIndex(name, memo);
    if (i < 0) return GS::UniString();
    const API_AddParType& p = (*memo.params)[i];
    // A parameter of another type, or an array, counts as missing.
    if (p.typeID != APIParT_CString || p.typeMod == API_ParArray) return GS::UniString();
    // The bound keeps the scan inside the fixed array when the text fills it without a closing
    // zero.
    GS::USize length = 0;
    while (length < static_cast<GS::USize>(API_UAddParStrLen) && p.value.uStr[length] != 0) ++length;
    return GS::UniString(p.value.uStr, length);
}

// A text field: the text between double quotes, each quote inside it written twice, then ";".
void AppendQuoted(std::string& out, const GS::UniString& text)
{
    out += '"';
    for (char c : text.ToUtf8()) {
        // Working byte by byte is enough, since the quote's byte value cannot occur inside a
        // multi-byte UTF-8 sequence; a"b goes out as "a""b";.
        if (c == '"') out += '"';
        out += c;
    }
    out += "\";";
}

void ErrorAlert(const GS::UniString& largeText, const GS::UniString& smallText)
{
    DGAlert(DG_ERROR, GS::UniString("Tervalon - Error"), largeText, smallText, GS::UniString("OK"));
}

GS::UniString FileString(short index)
{
    GS::UniString text;
    ACAPI_Resource_GetLocStr(&text, kFileStrings, index, ACAPI_GetOwnResModule());
    return text;
}

}  // namespace

GS::Array<Row> GatherRows()
{
    GS::Array<Row> rows;
    if (addOn == nullptr) return rows;
    FloorPlanScope floorPlan;
    API_Coord offset{0.0, 0.0};
    ACAPI_Database(APIDb_GetOffsetID, &offset);
    GS::Array<API_Guid> objects;
    ACAPI_Element_GetElemList(API_ObjectID, &objects);
    for (const API_Guid& guid : objects) {
        if (!addOn->IsSameLib(guid, Tervalon::SubTypeSpotLevel, false)) continue;
        API_Element element;
        element.header.guid = guid;
        if (ACAPI_Element_Get(&element) != NoError) continue;
        Row row;
        API_ElementMemo memo;
        // The zeroed memo lets the dispose call below run even when GetMemo failed and set no
        // handles; the row then keeps empty texts.
        std::memset(static_cast<void*>(&memo), 0, sizeof memo);
        if (ACAPI_Element_GetMemo(guid, &memo, APIMemoMask_AddPars) == NoError) {
            row.identifier = TextParameter(memo, "spot_ID");
            row.prefix = TextParameter(memo, "prefix");
            row.suffix = TextParameter(memo, "suffix");
        }
        ACAPI_DisposeElemMemoHdls(&memo);
        row.x = element.object.pos.x + offset.x;
        row.y = element.object.pos.y + offset.y;
        // The level is relative to the story: 2.125 on a story at 100 gives z = 102.125.
        row.z = element.object.level + RARUrud::GetFloorHeight(element.header.floorInd);
        rows.Push(row);
    }
    return rows;
}

std::string FormatNumber(double value)
{
    // Room for the longest double: a sign, 309 digits before the point, the point and six decimals
    // make 317.
    char text[400];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    std::string out(text, result.ec == std::errc() ? result.ptr : text);
    for (char& c : out)
        if (c == '.') c = ',';
    return out;
}

std::string FormatRows(const GS::Array<Row>& rows)
{
    std::string out = "\xEF\xBB\xBF";
    for (const Row& row : rows) {
        AppendQuoted(out, row.identifier);
        AppendQuoted(out, row.prefix);
        AppendQuoted(out, row.suffix);
        out += FormatNumber(row.x) + ";" + FormatNumber(row.y) + ";" + FormatNumber(row.z) + "\r\n";
    }
    return out;
}

bool WriteFile(const IO::Location& location, const std::string& bytes)
{
    CDataRecorder stream(CDataRecorder::TextEncSystem);
    stream.SetRecordType(RecFileText);
    stream.SetFileName(location.ToStdPath().c_str());
    if (stream.FileCreate(FourCC("????"), FourCC("????"), 2) != 0) return false;
    const bool written = stream.SaveData(bytes.data(), static_cast<UInt32>(bytes.size()));
    // The close runs even after a failed write, because the file has to be shut before it is
    // deleted. It also writes out what the cache still holds, so a disk error on a small export
    // first shows here.
    const bool closed = stream.FileClose() == 0;
    if (written && closed) return true;
    stream.FileDelete();
    return false;
}

}  // namespace SpotLevelExport

void Tervalon::SaveCVS()
{
    const GS::Array<SpotLevelExport::Row> rows = SpotLevelExport::GatherRows();
    if (rows.IsEmpty()) {
        SpotLevelExport::ErrorAlert(GS::UniString("No spot level to export!"), GS::UniString());
        return;
    }
    DGTypePopupItem type;
    type.text = SpotLevelExport::FileString(SpotLevelExport::kFileTypeName);
    type.extensions = "csv";
    type.macType = FourCC("CSV ");
    IO::Location chosen;
    if (!DGGetSaveFile(SpotLevelExport::FileString(SpotLevelExport::kSaveTitle), 1, &type, nullptr, &chosen)) return;
    if (!SpotLevelExport::WriteFile(chosen, SpotLevelExport::FormatRows(rows)))
        SpotLevelExport::ErrorAlert(GS::UniString("The spot levels could not be written to the file."),
                                    chosen.ToDisplayText());
}
