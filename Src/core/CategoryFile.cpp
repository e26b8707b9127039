// The category file: the category list written to and read from a semicolon-separated UTF-8 text file, so
// that a set of categories with their layers (by name) can travel from one project into another.
//
//   EF BB BF, then one line per category: "id";"name";"layer 0";"layer 1";"layer 2";"layer 3";"layer 4";
//   "layer 5"; followed by CR LF (the last line too). No header line, no escaping.
//
// Reading accepts LF, CR and CR LF line ends and skips blank lines; a file without byte-order mark is
// read in the host's default character code. A file is refused as a whole, with the structure alert and
// without touching the model, when it has a line that is not eight quoted fields (or that is too long to
// be one, or holds a zero byte), or a first field that is not a number an id can hold. Ids are taken as
// the file gives them; a file without any category line empties the model. Rows beyond what the model
// holds (maxId + 1) are left out and names longer than its elements can carry are shortened, each with
// a warning.
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/CDataRecorder.hpp"
#include "HostDialogs.hpp"
#include "FTM/FileTypeManager.hpp"
#include "IO/Folder.hpp"
#include "IO/Location.hpp"
#include "foundation/RARUrud.hpp"
#include "core/SpotLevelCategories.hpp"
#include "core/Tervalon.hpp"

const char* const SpotLevelCategories::FileAlertTitle = "Tervalon Categories";
const char* const SpotLevelCategories::FileAlertText = "Something is wrong with the file structure.";

namespace {

constexpr short kFileStrings = 32560;
constexpr Int32 kFieldCount = 8;
// Room for eight fields of 255 characters (up to three UTF-8 bytes each) many times over; a line that
// reaches the end of the buffer is refused rather than cut.
constexpr Int32 kLineBufferSize = 65536;
constexpr char kUnwritten = '\x7F';
// The longest name the model can carry to its elements: the text of their "categoryName" parameter.
constexpr GS::USize kMaxNameLength = API_UAddParStrLen - 1;

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

GS::UniString FileString(short index)
{
    GS::UniString text;
    ACAPI_Resource_GetLocStr(&text, kFileStrings, index, ACAPI_GetOwnResModule());
    return text;
}

void StructureAlert()
{
    DGAlert(DG_ERROR, GS::UniString(SpotLevelCategories::FileAlertTitle),
            GS::UniString(SpotLevelCategories::FileAlertText), GS::UniString());
}

// What an import left out: the rows beyond what the model holds, the ends of names too long for it.
void CapAlert(bool rowsLeft, bool namesCut, Int32 maxRows)
{
    GS::UniString text;
    if (rowsLeft)
        text += GS::UniString("The file holds more categories than a project can: only the first ") +
                DGLongToString(maxRows, 8) + " were read.";
    if (namesCut) {
        if (!text.IsEmpty()) text += " ";
        text += GS::UniString("Category names longer than ") + DGLongToString(static_cast<Int32>(kMaxNameLength), 8) +
                " characters were shortened.";
    }
    DGAlert(DG_WARNING, GS::UniString(SpotLevelCategories::FileAlertTitle), text, GS::UniString());
}

bool WriteText(CDataRecorder& stream, const GS::UniString& text)
{
    const std::string bytes = text.ToUtf8();
    return bytes.empty() || stream.SaveData(bytes.data(), static_cast<UInt32>(bytes.size()));
}

// The eight fields of one category line; false when the line is not eight quoted fields.
bool SplitCategoryLine(const GS::UniString& line, GS::Array<GS::UniString>& fields)
{
    fields.Clear();
    line.Split(GS::UniString("\";\""), &fields, GS::KeepEmptyParts);
    if (fields.GetSize() != static_cast<UInt32>(kFieldCount)) return false;
    GS::UniString& first = fields[0];
    GS::UniString& last = fields[kFieldCount - 1];
    // The line must open with a quote and close with quote and semicolon, or the fields would lose text.
    if (first.IsEmpty() || first[0] != u'"') return false;
    if (!last.EndsWith(GS::UniString("\";"))) return false;
    first.DeleteFirst();
    last.DeleteLast();
    last.DeleteLast();
    return true;
}

}  // namespace

// ---- helpers -----------------------------------------------------------------------------------------------

GS::UniString SpotLevelCategories::GetLayerNameById(Int32 layer)
{
    API_Attribute attribute;
    attribute.header.typeID = API_LayerID;
    attribute.header.index = layer;
    if (ACAPI_Attribute_Get(&attribute) != NoError) return GS::UniString();
    attribute.header.name[sizeof(attribute.header.name) - 1] = 0;
    return GS::UniString::FromUtf8(attribute.header.name);
}

GS::UniString SpotLevelCategories::AddQuotesAndSemicolon(const GS::UniString& text)
{
    return GS::UniString("\"") + text + "\";";
}

Int32 SpotLevelCategories::FindLayerByName(const GS::UniString& name)
{
    API_AttributeIndex count = 0;
    if (ACAPI_Attribute_GetNum(API_LayerID, &count) != NoError) return -1;
    for (Int32 i = 1; i <= count; ++i) {
        // A layer the host cannot read counts as one with an empty name.
        if (GetLayerNameById(i) == name) return i;
    }
    return -1;
}

Int32 SpotLevelCategories::CreateNewLayer(const GS::UniString& name)
{
    API_Attribute attribute;
    attribute.header.typeID = API_LayerID;
    attribute.header.flags = 0;
    const std::string bytes = name.ToUtf8();
    // A name the layer record cannot hold whole would create a layer of another name.
    if (bytes.empty() || bytes.size() >= sizeof(attribute.header.name)) return defaultLayer;
    std::memcpy(attribute.header.name, bytes.data(), bytes.size());
    if (ACAPI_Attribute_Create(&attribute) != NoError || attribute.header.index < 1) return defaultLayer;
    return attribute.header.index;
}

// ---- export ------------------------------------------------------------------------------------------------

bool SpotLevelCategories::ExportCategoryFile(const IO::Location& file)
{
    CDataRecorder stream(CDataRecorder::TextEncSystem);
    stream.SetRecordType(RecFileText);
    stream.SetFileName(file.ToStdPath().c_str());
    if (stream.FileCreate(FourCC("????"), FourCC("????"), 2) != 0) return false;

    static const unsigned char bom[3] = {0xEF, 0xBB, 0xBF};
    bool ok = stream.SaveData(bom, 3);
    for (Int32 i = 0; ok && i < GetCategoryCount(); ++i) {
        const UInt32 p = static_cast<UInt32>(i);
        ok = WriteText(stream, AddQuotesAndSemicolon(DGLongToString(ids[p], 9))) &&
             WriteText(stream, AddQuotesAndSemicolon(names[p]));
        for (Int32 s = 0; ok && s < CategoryLayers::SlotCount; ++s)
            ok = WriteText(stream, AddQuotesAndSemicolon(GetLayerNameById(layers[p][s])));
        ok = ok && stream.SaveData("\r\n", 2);
    }
    const bool closed = stream.FileClose() == 0;
    return ok && closed;
}

void SpotLevelCategories::ExportCategorySettings()
{
    DGTypePopupItem type;
    type.text = FileString(2);
    type.extensions = "csv";
    type.macType = FourCC("CSV ");
    IO::Location chosen;
    if (!DGGetSaveFile(FileString(7), 1, &type, nullptr, &chosen)) return;
    // No message either way; a file that cannot be written is simply not there (or incomplete).
    ExportCategoryFile(chosen);
}

// ---- import ------------------------------------------------------------------------------------------------

SpotLevelCategories::FileResult SpotLevelCategories::ImportCategoryFile(const IO::Location& file)
{
    CDataRecorder stream(CDataRecorder::TextEncSystem);
    stream.SetRecordType(RecFileText);
    stream.SetFileName(file.ToStdPath().c_str());
    if (stream.FileOpen() != 0) return FileResult::CannotOpen;

    // The reader ends each line with two zero bytes and leaves the rest of the buffer alone: filled
    // with a byte that is never a zero, the buffer tells where the line ends even when the line itself
    // holds a zero byte.
    std::unique_ptr<char[]> buffer(new char[kLineBufferSize]);
    std::memset(buffer.get(), kUnwritten, kLineBufferSize);
    const Int32 maxRows = maxId + 1;
    std::vector<GS::Array<GS::UniString>> rows;
    std::vector<Int32> rowIds;
    std::size_t lines = 0;
    bool bad = false;
    bool namesCut = false;
    for (;;) {
        const int state = stream.ReadLine(buffer.get(), kLineBufferSize);
        std::size_t end = kLineBufferSize;
        while (end > 0 && buffer[end - 1] == kUnwritten) --end;
        // A line that fills the buffer may have been cut: refuse it rather than import shortened names.
        if (end < 2 || end + 4 >= static_cast<std::size_t>(kLineBufferSize)) {
            bad = true;
            break;
        }
        const std::size_t length = end - 2;
        // Not text: the rest of the line would be lost without a word.
        const bool zeroInside = std::memchr(buffer.get(), 0, length) != nullptr;
        const GS::UniString line = zeroInside || length == 0 ? GS::UniString() : GS::UniString(buffer.get(), CC_Default);
        std::memset(buffer.get(), kUnwritten, end);
        if (zeroInside) {
            bad = true;
            break;
        }
        if (length > 0) {
            GS::Array<GS::UniString> fields;
            const bool split = SplitCategoryLine(line, fields);
            double number = 0.0;
            const std::string idText = split ? fields[0].ToUtf8() : std::string();
            // The id is taken as the file gives it; it must be a number an id can hold.
            if (!split || !RARUrud::ConvertToNum(idText.c_str(), &number) || !(number > -2147483649.0) ||
                !(number < 2147483648.0)) {
                bad = true;
                break;
            }
            // Rows beyond what the model holds are not read (the user is told); every line is checked.
            if (++lines <= static_cast<std::size_t>(maxRows)) {
                GS::UniString& name = fields[1];
                if (name.GetLength() > kMaxNameLength) {
                    GS::USize keep = kMaxNameLength;
                    if (IsHighSurrogate(name[keep - 1])) --keep;  // never half a character
                    name = name.GetPrefix(keep);
                    namesCut = true;
                }
                rowIds.push_back(static_cast<Int32>(number));  // truncated toward zero
                rows.push_back(fields);
            }
        }
        if (state == CDataRecorder::LineLast) break;
    }
    if (bad) {
        stream.FileClose();
        StructureAlert();
        return FileResult::BadStructure;
    }

    // A file without any category line empties the model.
    ClearCategorySettings();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        CategoryLayers row;
        for (Int32 s = 0; s < CategoryLayers::SlotCount; ++s) {
            const GS::UniString& layerName = rows[r][static_cast<UInt32>(s + 2)];
            Int32 layer = FindLayerByName(layerName);
            if (layer < 0) layer = CreateNewLayer(layerName);
            row[s] = layer;
        }
        names.Push(rows[r][1]);
        ids.Push(rowIds[r]);
        layers.Push(row);
    }
    stream.FileClose();
    if (lines > static_cast<std::size_t>(maxRows) || namesCut) CapAlert(lines > static_cast<std::size_t>(maxRows), namesCut, maxRows);
    if (addOn != nullptr) addOn->UpdateGDX();
    return FileResult::Imported;
}

bool SpotLevelCategories::ImportCategorySettings()
{
    DG::FileDialog dialog(DG::FileDialog::OpenFile);
    dialog.SetTitle(FileString(3));
    dialog.EnablePreview(true);

    FTM::FileTypeManager manager("MyManager");
    dialog.AddFilters(FTM::UnknownGroup);
    const GS::UniString description = FileString(4);
    const FTM::TypeID type = manager.AddType(FTM::FileType(description, "csv", FourCC("TEXT")), FTM::RootGroup);
    const FTM::GroupID group = manager.AddGroup(description, FTM::RootGroup);
    manager.AddTypeToGroup(type, group);
    dialog.AddFilterGroup(group);
    dialog.SelectFilter(1);

    Tervalon* const addon = addOn;
    IO::Location start;
    if (addon != nullptr && !addon->lastImportFolder.IsEmpty()) {
        start = IO::Location(addon->lastImportFolder);
    } else {
        IO::FileSystem::GetSpecialLocation(IO::FileSystem::UserDocuments, &start);
    }
    if (!start.IsEmpty()) dialog.SetFolder(start);

    if (!dialog.Invoke()) {
        if (addon != nullptr) addon->UpdateGDX();
        return false;
    }
    const IO::Location chosen = dialog.GetSelectedFile();
    if (addon != nullptr) {
        GS::UniString folder;
        if (dialog.GetFolder().ToPath(&folder) == NoError) addon->lastImportFolder = folder;
    }
    const FileResult result = ImportCategoryFile(chosen);
    if (result == FileResult::CannotOpen && addon != nullptr) addon->UpdateGDX();
    return result == FileResult::Imported;
}
