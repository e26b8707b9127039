// Resources of the add-on's module: string lists and dialog layouts, read from JSON files.
//
//   strings/<id>.json:  {"id": 32550, "strings": ["first", "second", ...]}      (index 1 = first; a null
//                       entry is a string missing from the list)
//   dialogs/<id>.json:  {"id": 32420, "kind": "palette", "title": "...", "size": [w, h],
//                        "items": [{"n": 1, "type": "button", "rect": [l, t, r, b], "text": "...",
//                                   "help": "..." or ["by help index 1", "2", ...]}, ...]}
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "HostEmu.hpp"
#include "UIState.hpp"

#ifndef TERVALON_RESOURCE_DIR
// Supplies string lists and dialog layouts from JSON files in a resource folder or from entries
// registered in code. Lookups go through LoadOnce, which tries the tables in R(), then the
// remembered misses, and only then reads and parses a file. The calls at the end check the module,
// fetch the text through ResourceString and convert it for the caller. SetResourceFolder empties
// all the tables, so it has to come before any registration that should last.
#define TERVALON_RESOURCE_DIR "resources"
#endif

namespace HostUI {
namespace {

struct ResourceTables {
    std::string folder = TERVALON_RESOURCE_DIR;
    // Holds parsed files and registered layouts alike; a lookup does not tell them apart.
    std::map<short, DialogResource> dialogs;
    std::map<short, std::vector<std::optional<std::string>>> strings;
    // Ids whose file was absent or malformed. Only the presence of the key counts; it spares a
    // second read and a second report.
    std::map<short, bool> dialogMissing;
    std::map<short, bool> stringsMissing;
};

ResourceTables& R()
{
    static ResourceTables r;
    return r;
}

const std::map<std::string, short>& TypeNames()
{
    // Used in both directions: ParseDialog looks up the type by name, ItemTypeName searches for
    // the name by type. The names are matched exactly, in lower case.
    static const std::map<std::string, short> m = {
        {"button", DG_ITM_BUTTON},          {"iconbutton", DG_ITM_ICONBUTTON}, {"check", DG_ITM_CHECKBOX},
        {"radio", DG_ITM_RADIOBUTTON},      {"popup", DG_ITM_POPUPCONTROL},    {"tabcontrol", DG_ITM_TABCONTROL},
        {"text", DG_ITM_EDITTEXT},          {"posint", DG_ITM_POSINTEDIT},     {"int", DG_ITM_INTEDIT},
        {"real", DG_ITM_REALEDIT},          {"length", DG_ITM_LENGTHEDIT},     {"angle", DG_ITM_ANGLEEDIT},
        {"static", DG_ITM_STATICTEXT},      {"listbox", DG_ITM_LISTBOX},       {"listview", DG_ITM_LISTVIEW},
        {"useritem", DG_ITM_USERITEM},      {"group", DG_ITM_GROUPBOX},        {"separator", DG_ITM_SEPARATOR},
        {"treeview", DG_ITM_TREEVIEW},      {"usercontrol", DG_ITM_USERCONTROL}, {"icon", DG_ITM_ICON},
    };
    return m;
}

std::string ReadFile(const std::filesystem::path& p, bool* ok)
{
    std::ifstream in(p, std::ios::binary);
    *ok = static_cast<bool>(in);
    // The flag tells an absent file from an empty one: an empty file counts as read, and the JSON
    // parser then rejects it as malformed.
    if (!in) return {};
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return s;
}

short ToShort(const nlohmann::json& j, const char* what)
{
    // Strict about the JSON type: 3.0 and "3" are refused as well. The exception ends up in
    // LoadOnce, which reports it with the resource id.
    if (!j.is_number_integer()) throw std::runtime_error(std::string(what) + " must be an integer");
    auto v = j.get<long long>();
    // Checked before narrowing, since 40000 would otherwise turn into -25536 as a short.
    if (v < -32768 || v > 32767) throw std::runtime_error(std::string(what) + " out of range");
    return static_cast<short>(v);
}

// Throws at the first defect, so a layout is either complete or not kept at all.
DialogResource ParseDialog(const std::string& text, short expectId)
{
    nlohmann::json j = nlohmann::json::parse(text);
    DialogResource d;
    d.id = ToShort(j.at("id"), "id");
    // Catches a file that was copied under a new name while its inner id stayed the same.
    if (d.id != expectId) throw std::runtime_error("id " + std::to_string(d.id) + " in the file of " + std::to_string(expectId));
    d.kind = j.value("kind", "palette");
    d.title = j.value("title", "");
    if (j.contains("size")) {
        d.width = ToShort(j["size"].at(0), "width");
        d.height = ToShort(j["size"].at(1), "height");
    }
    short expected = 1;
    for (const auto& it : j.value("items", nlohmann::json::array())) {
        ItemResource r;
        r.number = ToShort(it.at("n"), "item number");
        // Numbers must run from 1 without gaps or repeats, so item n is found at position n - 1 of
        // the list.
        if (r.number != expected) throw std::runtime_error("items must be numbered 1, 2, ... (got " + std::to_string(r.number) + ")");
        ++expected;
        std::string type = it.at("type").get<std::string>();
        auto tn = TypeNames().find(type);
        if (tn == TypeNames().end()) throw std::runtime_error("unknown item type \"" + type + "\"");
        r.type = tn->second;
        r.subType = static_cast<short>(it.value("subtype", 0));
        const auto& rect = it.at("rect");
        if (!rect.is_array() || rect.size() != 4) throw std::runtime_error("rect must be [left, top, right, bottom]");
        r.left = ToShort(rect[0], "left");
        r.top = ToShort(rect[1], "top");
        r.right = ToShort(rect[2], "right");
        r.bottom = ToShort(rect[3], "bottom");
        // Equal edges pass, so an item may have zero width or height.
        if (r.right < r.left || r.bottom < r.top) throw std::runtime_error("item " + std::to_string(r.number) + " has a negative size");
        r.text = it.value("text", "");
        r.group = static_cast<short>(it.value("group", 0));
        r.value = it.value("value", 0);
        r.realValue = it.value("real", 0.0);
        r.iconId = static_cast<short>(it.value("icon", 0));
        for (const auto& p : it.value("items", nlohmann::json::array())) r.popupItems.push_back(p.get<std::string>());
        // One text becomes a list with a single entry; a list keeps its order, the first entry
        // being help index 1.
        if (it.contains("help")) {
            const nlohmann::json& help = it["help"];
            if (help.is_string())
                r.help.push_back(help.get<std::string>());
            else if (help.is_array())
                for (const auto& h : help) r.help.push_back(h.get<std::string>());
            else
                throw std::runtime_error("help of item " + std::to_string(r.number) + " must be a text or a list of texts");
        }
        d.items.push_back(std::move(r));
    }
    return d;
}

}  // namespace

// Starts from fresh tables, which also drops registered resources and remembered misses. Pointers
// returned by earlier lookups are no longer valid afterwards.
void SetResourceFolder(const std::string& folder)
{
    R() = ResourceTables{};
    R().folder = folder;
}

void RegisterDialogResource(const DialogResource& resource)
{
    // Takes precedence over a file with the same id, because lookups try this table first. It also
    // replaces a layout already loaded.
    R().dialogs[resource.id] = resource;
    R().dialogMissing.erase(resource.id);
}

void RegisterStringList(short listId, const std::vector<std::string>& strings)
{
    // Each text becomes a present entry, so a registered list has no missing strings, unlike one
    // read from a file.
    R().strings[listId] = std::vector<std::optional<std::string>>(strings.begin(), strings.end());
    R().stringsMissing.erase(listId);
}

// The resource in the file `sub`/ID.json, read and parsed on first use and kept; nullptr, remembered,
// when the file is missing or malformed (a misuse report).
template <class T, class Parse>
static const T* LoadOnce(std::map<short, T>& cache, std::map<short, bool>& missing, const char* sub, const char* what,
                         short id, Parse parse)
{
    auto it = cache.find(id);
    // Map entries do not move when others are added, so the pointer stays good while more
    // resources load.
    if (it != cache.end()) return &it->second;
    if (missing.count(id)) return nullptr;
    bool ok = false;
    std::string text = ReadFile(std::filesystem::path(R().folder) / sub / (std::to_string(id) + ".json"), &ok);
    // An absent file is remembered without a report; only a malformed one counts as misuse.
    if (!ok) {
        missing[id] = true;
        return nullptr;
    }
    try {
        // The right side is evaluated first, so when parsing throws, no empty entry is left in the
        // cache to pass for a loaded resource.
        cache[id] = parse(text);
    } catch (const std::exception& e) {
        HostEmu::Violation(std::string(what) + " " + std::to_string(id) + " is malformed: " + e.what());
        missing[id] = true;
        return nullptr;
    }
    return &cache[id];
}

const DialogResource* FindDialogResource(short resId)
{
    auto& r = R();
    return LoadOnce(r.dialogs, r.dialogMissing, "dialogs", "dialog resource", resId,
                    [resId](const std::string& text) { return ParseDialog(text, resId); });
}

static const std::vector<std::optional<std::string>>* FindStrings(short listId)
{
    auto& r = R();
    return LoadOnce(r.strings, r.stringsMissing, "strings", "string list", listId, [listId](const std::string& text) {
        nlohmann::json j = nlohmann::json::parse(text);
        // Compared as int, without narrowing: an id of 65537 in the file does not pass for list 1.
        if (j.at("id").get<int>() != listId) throw std::runtime_error("wrong id");
        std::vector<std::optional<std::string>> v;
        // A null entry keeps its place in the list, so the strings after it keep their index.
        for (const auto& s : j.at("strings"))
            v.push_back(s.is_null() ? std::nullopt : std::optional<std::string>(s.get<std::string>()));
        return v;
    });
}

std::string ItemTypeName(short type)
{
    for (const auto& [name, t] : TypeNames())
        if (t == type) return name;
    // A type without a name is shown by its number, so messages can still identify it.
    return "type " + std::to_string(type);
}

std::optional<std::string> ResourceString(short listId, short index)
{
    const auto* v = FindStrings(listId);
    // An unknown list and an index outside 1 to the list's size give the same result as a null
    // entry: no string.
    if (!v || index < 1 || static_cast<std::size_t>(index) > v->size()) return std::nullopt;
    return (*v)[static_cast<std::size_t>(index - 1)];
}

static std::vector<short> ScanIds(const char* sub)
{
    std::vector<short> ids;
    std::error_code ec;
    // With an error code passed in, a folder that cannot be opened gives an empty range instead of
    // an exception.
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(R().folder) / sub, ec)) {
        if (e.path().extension() != ".json") continue;
        try {
            // A file name that does not start with a number makes stoi throw; the file is then
            // passed over.
            int v = std::stoi(e.path().stem().string());
            if (v >= -32768 && v <= 32767) ids.push_back(static_cast<short>(v));
        } catch (...) {
        }
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Joins the ids of the files with those in the table. Files are judged by name alone, so a
// malformed one is listed too.
std::vector<short> DialogResourceIds()
{
    std::vector<short> ids = ScanIds("dialogs");
    // Layouts loaded from files are already in the list, so only ids not yet present are added.
    for (const auto& [id, d] : R().dialogs)
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    // Needed again, because ids from the table were appended at the end.
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::vector<short> StringListIds()
{
    std::vector<short> ids = ScanIds("strings");
    for (const auto& [id, d] : R().strings)
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

namespace detail {
const DialogResource* Resource(short resId) { return FindDialogResource(resId); }
}  // namespace detail

}  // namespace HostUI

// ---- the programming interface ---------------------------------------------------------------------------

// The add-on's own module. Module 0 is taken as the own module too (callers that pass no module).
GSResModule ACAPI_GetOwnResModule() { return 1; }

static bool IsOwnModule(GSResModule m) { return m == 1 || m == 0; }

// A foreign module, a missing string and an empty string all give an empty text here; the overload
// with a buffer tells a missing string apart by its result.
GS::UniString RSGetIndString(short listId, short index, GSResModule module, short /*stringType*/)
{
    if (!IsOwnModule(module)) return GS::UniString();
    auto s = HostUI::ResourceString(listId, index);
    return s ? GS::UniString::FromUtf8(*s) : GS::UniString();
}

bool RSGetIndString(char* buffer, Int32 bufferSize, short listId, short index, GSResModule module)
{
    if (!buffer || bufferSize < 1) return false;
    // Terminated first, so each later failure leaves the caller with an empty string.
    buffer[0] = 0;
    if (!IsOwnModule(module)) return false;
    auto s = HostUI::ResourceString(listId, index);
    if (!s) return false;
    // One byte is kept for the terminator. With the bytes 61 C3 A9 and a buffer of 3, n starts at
    // 2; the byte there, A9, continues a character, so n drops to 1 and only the first letter is
    // copied.
    std::size_t n = std::min<std::size_t>(s->size(), static_cast<std::size_t>(bufferSize - 1));
    // Do not cut inside a UTF-8 sequence.
    while (n > 0 && n < s->size() && (static_cast<unsigned char>((*s)[n]) & 0xC0) == 0x80) --n;
    std::memcpy(buffer, s->data(), n);
    buffer[n] = 0;
    return true;
}

bool ACAPI_Resource_GetLocStr(GS::UniString* text, short listId, short index, GSResModule module)
{
    if (!text) return false;
    // Cleared before the checks, so a failed call does not leave an earlier text in place.
    text->Clear();
    if (!IsOwnModule(module)) return false;
    auto s = HostUI::ResourceString(listId, index);
    if (!s) return false;
    *text = GS::UniString::FromUtf8(*s);
    return true;
}

// The caller's buffer is taken to hold 256 bytes, as the host's string buffers do.
bool ACAPI_Resource_GetLocStr(char* buffer, short listId, short index, GSResModule module)
{
    return RSGetIndString(buffer, 256, listId, index, module);
}
