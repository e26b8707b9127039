// Script commands of the host services: the add-on session, project actions with their events, menus,
// module commands and the event loop, user edits delivered as notification batches, selection,
// teamwork, stored data (module data, preferences, add-on objects), merge and format handlers, the
// extension stand-in and the tool-settings panels.
//
// Elements are named by guid text ("{...}") or by a script variable holding one ($NAME).
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

#include "HostApi.hpp"
#include "HostEmu.hpp"
#include "HostServices.hpp"
#include "HostWorld.hpp"
#include "Script.hpp"
#include "WorldCommands.hpp"

namespace {

using Script::Args;
using Script::Context;
using Script::Error;
using Script::ErrText;
using Script::Registrar;
using Script::ToShort;

// ---- helpers ------------------------------------------------------------------------------------------

API_Guid GuidArg(const std::string& text) { return Script::ParseGuid(text); }

// Collects the arguments from index `from` to the end of the line, so a command's guid list has to
// come last among its plain arguments. For `user move 1 0 {g}` the caller passes 2 and gets one
// guid. An empty list is an error here, which spares the callers a check of their own; a command
// that accepts an empty list, such as `expect selection`, loops over the arguments itself.
std::vector<API_Guid> Guids(const Args& a, std::size_t from)
{
    std::vector<API_Guid> out;
    for (std::size_t i = from; i < a.Count(); ++i) out.push_back(GuidArg(a.Str(i, "a guid")));
    if (out.empty()) throw Error("expected at least one element guid");
    return out;
}

// count=N of an expectation (from 0); -1 when the line gives none (at least one is expected).
std::int64_t CountOption(const Args& args)
{
    // -1 is free as the mark for "not given" because a parsed count starts at 0. Callers test
    // `want < 0` first: without count= one hit or more passes, while count=0 demands that there be
    // none, and count=2 passes on exactly two.
    auto c = args.Option("count");
    return c ? Script::ParseCount(*c, "a count") : -1;
}

// The line's expect= option against the result of a user action (Script::CheckResult).
void CheckResult(GSErrCode err, const Args& args, const std::string& what) { Script::CheckResult(err, args.Option("expect"), what); }

// Reads a byte value given under one of two option names: for key "md" it looks for mdhex= first
// and then md=, so the hex form wins when a line has both. With neither the result is an empty
// vector, which looks the same as an empty value; a caller that must tell the two apart has to ask
// for the options itself, as `teamwork receive` does.
std::vector<char> BytesOption(const Args& args, const char* key)
{
    // The joined name is a temporary string that lives until the end of this full expression, so
    // its c_str() is valid for the whole call and must not be kept beyond it.
    if (auto hex = args.Option(std::string(key) + "hex")) return Script::ParseHexBytes(*hex, (std::string(key) + "hex=").c_str());
    // The text is taken byte for byte with no terminating zero: data=abc gives 3 bytes.
    if (auto text = args.Option(key)) return std::vector<char>(text->begin(), text->end());
    return {};
}

// Chooses the preferences file: the environment variable wins over the file in the run's work
// folder. The loader below tests the same variable to decide whether the file may be deleted, so
// the two tests have to stay in step; otherwise a file named from outside could be removed at the
// start of a run.
std::string PrefsPath(const Context& ctx)
{
    if (const char* env = std::getenv("TERVALON_PREFERENCES")) return env;
    return (ctx.workdir / "preferences.json").string();
}

// The memory blocks live before the add-on was first loaded: what is live beyond them once FreeData has
// run and the add-on is gone, the add-on left behind.
struct MemoryBaseline {
    // A separate flag is needed because zero live blocks is a valid baseline. It also tells the
    // shutdown hook whether there is anything to compare with.
    bool taken = false;
    Int32 handles = 0, pointers = 0;
} g_memory;

// Loads the add-on for the loader, `addon load` and `session restart`, and turns a failure into a
// script error with the host's reason. Callers do the surrounding steps themselves: setting the
// preferences file before, starting a project after.
void Load(Context& ctx, const std::string& path, Int32 app = APIAppl_HostApplicationID)
{
    // Taken before the first load and kept for the rest of the run. A later load must not renew
    // it, or blocks left behind by an earlier load would become part of the baseline and drop out
    // of the leak count at shutdown.
    if (!g_memory.taken) g_memory = {true, HostEmu::LiveHandleCount(), HostEmu::LivePtrCount()};
    HostServices::LoadOptions options;
    options.applicationId = app;
    std::string error;
    if (!HostServices::LoadAddOn(path, &error, options)) throw Error("cannot load the add-on: " + error);
    // Stored only once the load has succeeded, so after a failure `session restart` still uses the
    // path that was there before. On a restart `path` refers to ctx.addonPath itself, and the
    // assignment changes nothing.
    ctx.addonPath = path;
}

// The add-on protocol of tervalon-host. Without TERVALON_PREFERENCES each run starts with a fresh
// preferences file in its work folder (so runs do not depend on each other); `session restart` keeps
// it within the run.
struct LoaderInstaller {
    // The constructor runs while the program's globals are initialised and only hands over the
    // function; the body of that function runs later, when a script context exists. The global
    // object g_loader is there for this side effect alone.
    LoaderInstaller()
    {
        // The order matters. The old preferences file is removed and the path set before the load,
        // since the add-on reads its preferences when it is loaded. The new project comes last, so
        // that the add-on is already there to receive the project event.
        Script::SetAddonLoader([](Context& ctx, const std::string& path) {
            std::string prefs = PrefsPath(ctx);
            if (!std::getenv("TERVALON_PREFERENCES")) {
                std::error_code ec;
                // The overload with an error code does not throw, so a first run, where no file
                // exists yet, goes on normally. The code is not looked at: a removal that fails
                // does not stop the run either.
                std::filesystem::remove(prefs, ec);
            }
            HostServices::SetPreferencesFile(prefs);
            Load(ctx, path);
            HostServices::NewProject();
        });
    }
} g_loader;

// What an action leaves pending in the event loop is run by this hook, so script lines that follow
// an action can check its effects without a `loop drain` in between.
Script::Hook afterAction(Script::HookKind::AfterAction, 0, [](Context&) { HostServices::DrainEventLoop(); });

// Unloads first and counts afterwards, because the memory the add-on gives back in FreeData must
// be gone before the blocks are compared with the baseline.
Script::Hook shutdown(Script::HookKind::Shutdown, 0, [](Context& ctx) {
    try {
        HostServices::UnloadAddOn();
    } catch (const std::exception& e) {
        // The exception is logged and not passed on, so the memory check below still runs after an
        // unload that failed.
        HostEmu::Log(std::string("unloading the add-on failed: ") + e.what());
    }
    // Once FreeData has run, the add-on holds no memory of the host: a block still live is a leak (a failed
    // run may leave some on its way out, so only a run that went through is judged), and a block written
    // past its end is a misuse (a strict run fails on it, another warns).
    if (!g_memory.taken || ctx.failed) return;
    // Looks at the blocks before the counts are judged, so this check also takes place in a run
    // that has nothing left over and returns two lines further down.
    HostEmu::CheckAllBlocks();
    // The difference to the baseline is what matters, not the number itself: with 3 handles live
    // before the first load and 5 now, 2 are reported. It can be negative when blocks from before
    // the load have been freed since; such a value counts as nothing left.
    const Int32 handles = HostEmu::LiveHandleCount() - g_memory.handles, pointers = HostEmu::LivePtrCount() - g_memory.pointers;
    if (handles <= 0 && pointers <= 0) return;
    // One of the two differences may be negative while the other is positive, so both are clamped
    // for the message: -1 handles and 2 pointers read as 0 handles and 2 pointer blocks.
    const std::string what = "the add-on left " + std::to_string(std::max(handles, 0)) + " memory handle(s) and " +
                             std::to_string(std::max(pointers, 0)) + " pointer block(s) allocated after FreeData";
    if (ctx.strict) throw Error(what);
    ctx.Warn(what);
});

// Writes the entries with one space between them and none at the ends; an empty list gives an
// empty text. Entries that contain spaces themselves run together, so the notifications "begin",
// "4 {...}" and "end" come out in the form in which `expect notifications` takes its arguments.
template <class T>
std::string JoinList(const std::vector<T>& v)
{
    std::ostringstream o;
    for (std::size_t i = 0; i < v.size(); ++i) o << (i ? " " : "") << v[i];
    return o.str();
}

// ---- session ------------------------------------------------------------------------------------------------

Registrar regLoad{"addon load", "[PATH] [app=N] [expect=ok|refused]",
                  "loads the add-on (default: the --addon one) and runs its protocol",
                  [](Context& ctx, const Args& args) {
                      // The scheme of the commands below: `a` holds the plain arguments with the
                      // listed options taken out, so its indexes do not shift when an option
                      // stands between them, and the options are still read from `args`. An option
                      // that the command reads with Option() therefore belongs in this list too,
                      // or it would be counted as a plain argument.
                      Args a = args.Positional({"app", "expect"});
                      a.ExpectCount(0, 1, "addon load [PATH]");
                      // The path from the line goes before the remembered one; the remembered one
                      // is the --addon path or that of the last successful load.
                      std::string path = a.StrOr(0, ctx.addonPath);
                      if (path.empty()) throw Error("no add-on path");
                      Int32 app = static_cast<Int32>(Script::ParseInt(args.Option("app").value_or("1"), "an application id"));
                      // An expected refusal goes to the host directly and not through Load(),
                      // which would turn the refusal into an error. This way neither the
                      // remembered path nor the memory baseline changes, and a later `session
                      // restart` still loads the add-on from before.
                      if (Script::ExpectsRefusal(args.Option("expect"))) {
                          HostServices::LoadOptions o;
                          o.applicationId = app;
                          if (HostServices::LoadAddOn(path, nullptr, o)) throw Error("the add-on loaded, expected a refusal");
                          return;
                      }
                      Load(ctx, path, app);
                  }};

Registrar regUnload{"addon unload", "", "calls FreeData and unloads the add-on",
                    [](Context&, const Args&) { HostServices::UnloadAddOn(); }};

Registrar regRestart{"session restart", "", "quits (quit event, FreeData) and loads the add-on again; preferences stay",
                     [](Context& ctx, const Args&) {
                         // Checked before Quit(), so that a restart with nothing to load fails
                         // without ending the running session first.
                         if (ctx.addonPath.empty()) throw Error("no add-on to restart");
                         HostServices::Quit();
                         // The host's project is reset between the quit and the load, so that the
                         // add-on comes up against an empty state as after a real start.
                         // Preferences are not touched here, unlike in the loader.
                         HostEmu::ResetProject();
                         // Uses the default application id: an app= given to an earlier `addon
                         // load` is not remembered.
                         Load(ctx, ctx.addonPath);
                         HostServices::NewProject();
                     }};

Registrar regExpectReg{"expect registration", "TEXT [count=N]",
                       "fails unless a registration or installation entry equals TEXT",
                       [](Context&, const Args& args) {
                           Args a = args.Positional({"count"});
                           a.ExpectCount(1, 1, "expect registration TEXT");
                           auto log = HostServices::RegistrationLog();
                           // Counts entries that equal the text as a whole. Part of an entry does
                           // not match, in contrast to `expect recorded` and `expect url`, which
                           // search inside the entries.
                           auto n = static_cast<std::int64_t>(std::count(log.begin(), log.end(), a.Str(0, "a text")));
                           std::int64_t want = CountOption(args);
                           if ((want < 0 && n == 0) || (want >= 0 && n != want))
                               throw Error("registration \"" + a.Str(0, "") + "\" found " + std::to_string(n) + " time(s)");
                       }};

Registrar regPrintReg{"registrations print", "", "prints the registration log", [](Context& ctx, const Args&) {
                          for (const auto& l : HostServices::RegistrationLog()) ctx.Say("registration: " + l);
                      }};

// ---- projects ----------------------------------------------------------------------------------------------

Registrar regNew{"project new", "[reset]", "a new project (event 0x1, or 0x2 with reset)", [](Context&, const Args& args) {
                     Args a = args.Positional({});
                     a.ExpectCount(0, 1, "project new [reset]");
                     // The only word accepted is an unquoted reset; "reset" in quotes is refused
                     // as a text. After this check the mere presence of the argument means reset,
                     // which is why a.Has(0) can serve as the flag below.
                     if (a.Has(0) && (a.IsQuoted(0) || a.Str(0, "") != "reset")) throw Error("project new [reset]");
                     HostServices::NewProject(a.Has(0));
                 }};

Registrar regOpen{"project open", "FILE [expect=ok|refused]", "closes the project and opens FILE (events 0x20, 0x4)",
                  [](Context& ctx, const Args& args) {
                      Args a = args.Positional({"expect"});
                      a.ExpectCount(1, 1, "project open FILE");
                      std::string error;
                      bool ok = HostServices::OpenProject(ctx.WorkPath(a.Str(0, "a file")).string(), &error);
                      // With an expected refusal the reason is not looked at: whatever made the
                      // open fail satisfies the line. Without it a failure ends in an error that
                      // carries the host's text.
                      if (Script::ExpectsRefusal(args.Option("expect"))) {
                          if (ok) throw Error("the project opened, expected a failure");
                      } else if (!ok) {
                          throw Error("cannot open the project: " + error);
                      }
                  }};

Registrar regSave{"project save", "FILE", "event 0x8, then writes the project file (its folder is made, as `plan` does)",
                  [](Context& ctx, const Args& a) {
                      a.ExpectCount(1, 1, "project save FILE");
                      const std::filesystem::path file = ctx.WorkPath(a.Str(0, "a file"));
                      // The result of making the folder is ignored on purpose of order: if the
                      // folder cannot be made, writing the file into it fails next, and
                      // SaveProject supplies the error text.
                      std::error_code ec;
                      std::filesystem::create_directories(file.parent_path(), ec);
                      std::string error;
                      if (!HostServices::SaveProject(file.string(), &error)) throw Error("cannot save the project: " + error);
                  }};

Registrar regTemp{"project tempsave", "", "automatic save (event 0x80)", [](Context&, const Args&) { HostServices::TempSave(); }};
Registrar regClose{"project close", "", "event 0x20, then an empty project", [](Context&, const Args&) { HostServices::CloseProject(); }};
Registrar regQuit{"project quit", "", "event 0x40, FreeData, unload", [](Context&, const Args&) { HostServices::Quit(); }};
Registrar regLibrary{"library change", "", "event 0x200000", [](Context&, const Args&) { HostServices::ChangeLibrary(); }};
Registrar regEvent{"project event", "VALUE [PARAM]", "sends any project event value", [](Context&, const Args& a) {
                       // One or two plain arguments; a missing PARAM is sent as 0.
                       a.ExpectCount(1, 2, "project event VALUE [PARAM]");
                       HostServices::SendProjectEvent(static_cast<Int32>(Script::ParseInt(a.Str(0, "a value"), "an event value")),
                                                      static_cast<Int32>(a.IntOr(1, 0)));
                   }};

// ---- menus, commands, event loop -------------------------------------------------------------------------

Registrar regMenu{"menu invoke", "MENU ITEM [expect=...]", "runs a menu item as the user would", [](Context& ctx, const Args& args) {
                      Args a = args.Positional({"expect"});
                      a.ExpectCount(2, 2, "menu invoke MENU ITEM");
                      // Both numbers are narrowed to short before the menu is looked up, because
                      // the host's menu calls take short ids and item numbers.
                      short menu = ToShort(a.Int(0, "a menu id"), "menu id"), item = ToShort(a.Int(1, "an item"), "item");
                      // A user picks only items the menu shows.
                      if (!HostServices::IsMenuRegistered(menu)) {
                          // Two causes give the same missing menu, and the message tells them
                          // apart: an empty path means that there is no add-on to have registered
                          // one, otherwise the add-on is known and simply has no such menu.
                          if (ctx.addonPath.empty())
                              throw Error("there is no menu " + a.Str(0, "") +
                                          ": no add-on was loaded (name it with --addon, e.g. --addon build/addon/Tervalon.so)");
                          throw Error("the add-on registered no menu " + a.Str(0, ""));
                      }
                      // Items count from 1: a menu with 3 items accepts 1, 2 and 3, while 0 and 4
                      // are errors. This is an error of the script line, so expect= does not cover
                      // it; that option is compared only with the result of the command that was
                      // run.
                      const int items = HostServices::MenuItemCount(menu);
                      if (item < 1 || item > items)
                          throw Error("menu " + a.Str(0, "") + " has no item " + a.Str(1, "") + " (it has " +
                                      std::to_string(items) + ")");
                      CheckResult(HostServices::InvokeMenu(menu, item), args, "menu command");
                  }};

Registrar regMenuText{"expect menu-text", "MENU ITEM TEXT", "fails unless the item's text is TEXT",
                      [](Context&, const Args& a) {
                          a.ExpectCount(3, 3, "expect menu-text MENU ITEM TEXT");
                          std::string got = HostServices::MenuItemText(ToShort(a.Int(0, "a menu id"), "menu id"),
                                                                       ToShort(a.Int(1, "an item"), "item"))
                                                .ToUtf8();
                          // The comparison is exact, on the UTF-8 form of the host's text, so
                          // spaces and letter case count.
                          if (got != a.Str(2, "a text")) throw Error("menu item text is " + Script::Shown(got) + ", expected " + Script::Shown(a.Str(2, "")));
                      }};

Registrar regMenuFlags{"expect menu-flags", "MENU ITEM FLAGS", "fails unless the item's flags are FLAGS",
                       [](Context&, const Args& a) {
                           a.ExpectCount(3, 3, "expect menu-flags MENU ITEM FLAGS");
                           GSFlags got = HostServices::MenuItemFlags(ToShort(a.Int(0, "a menu id"), "menu id"),
                                                                     ToShort(a.Int(1, "an item"), "item"));
                           // The whole flag value must match, not single bits: an item whose flags
                           // are 3 does not pass for 1.
                           if (got != a.Int(2, "flags")) throw Error("menu item flags are " + std::to_string(got));
                       }};

Registrar regCommand{"command call", "CODE [version=N] [expect=...]", "calls a module command of the add-on at once",
                     [](Context&, const Args& args) {
                         Args a = args.Positional({"version", "expect"});
                         a.ExpectCount(1, 1, "command call CODE");
                         // Calls the command directly and gives its error code to the expect=
                         // check, whereas commands run by the event loop are looked up afterwards
                         // with `expect command-ran`. The version is 1 unless the line names one.
                         GSErrCode err = HostServices::CallModuleCommand(
                             Script::ParseFourCC(a.Str(0, "a four-character code"), "a code"),
                             static_cast<Int32>(Script::ParseInt(args.Option("version").value_or("1"), "a version")));
                         CheckResult(err, args, "module command");
                     }};

Registrar regDrain{"loop drain", "", "runs the event loop until nothing is pending",
                   [](Context&, const Args&) { HostServices::DrainEventLoop(); }};

Registrar regExpectRan{"expect command-ran", "CODE [count=N]", "fails unless CODE ran from the event loop (N times)",
                       [](Context&, const Args& args) {
                           Args a = args.Positional({"count"});
                           a.ExpectCount(1, 1, "expect command-ran CODE");
                           // The log holds the commands in text form, so CODE is compared as text
                           // and is not parsed as a four-character code as in `command call`.
                           // count=0 can be used to prove that a command did not run.
                           auto log = HostServices::RunCommandLog();
                           auto n = static_cast<std::int64_t>(std::count(log.begin(), log.end(), a.Str(0, "a code")));
                           std::int64_t want = CountOption(args);
                           if ((want < 0 && n == 0) || (want >= 0 && n != want))
                               throw Error("command " + a.Str(0, "") + " ran " + std::to_string(n) + " time(s)");
                       }};

// ---- user edits ---------------------------------------------------------------------------------------------

Registrar regMove{"user move", "DX DY GUID... [dz=Z] [expect=...]", "drags elements (one notification batch)",
                  [](Context&, const Args& args) {
                      // Arguments 0 and 1 are the offset and the guids follow from index 2 to the
                      // end. The vertical part is a named option because a third plain number
                      // would be ambiguous next to the open guid list; it is 0 when left out.
                      Args a = args.Positional({"dz", "expect"});
                      double dz = Script::ParseReal(args.Option("dz").value_or("0"), "dz");
                      CheckResult(HostServices::UserMove(Guids(a, 2), a.Real(0, "dx"), a.Real(1, "dy"), dz), args, "move");
                  }};

Registrar regElevate{"user elevate", "DZ GUID... [expect=...]", "moves elements vertically", [](Context&, const Args& args) {
                         Args a = args.Positional({"expect"});
                         CheckResult(HostServices::UserElevate(Guids(a, 1), a.Real(0, "dz")), args, "elevate");
                     }};

Registrar regRotate{"user rotate", "OX OY ANGLE GUID... [expect=...]", "rotates elements about (OX, OY) by ANGLE radians",
                    [](Context&, const Args& args) {
                        Args a = args.Positional({"expect"});
                        CheckResult(HostServices::UserRotate(Guids(a, 3), a.Real(0, "ox"), a.Real(1, "oy"), a.Real(2, "angle")),
                                    args, "rotate");
                    }};

Registrar regMirror{"user mirror", "AX AY BX BY GUID... [expect=...]", "mirrors elements in the axis A-B",
                    [](Context&, const Args& args) {
                        Args a = args.Positional({"expect"});
                        CheckResult(HostServices::UserMirror(Guids(a, 4), a.Real(0, "ax"), a.Real(1, "ay"), a.Real(2, "bx"),
                                                             a.Real(3, "by")),
                                    args, "mirror");
                    }};

Registrar regStretch{"user stretch", "DX DY X1 Y1 X2 Y2 [X3 Y3 ...] GUID... [expect=...]",
                     "stretches elements by (DX, DY): what lies in the rectangle with corners (X1, Y1), (X2, Y2), or in the "
                     "polygon through three or more points, moves; one Edit notification per element it changes",
                     [](Context&, const Args& args) {
                         Args a = args.Positional({"expect"});
                         // Finds where the numbers end and the guids begin. rfind('{', 0) can
                         // match only at position 0, so this is a test for an opening brace as
                         // first character. In `0.5 0 0 0 2 3 {g}` the scan starts at 2 and stops
                         // at 6, which leaves n = 4 numbers, two corners. Without a guid the scan
                         // runs to the end, and Guids() reports the empty list.
                         std::size_t first = 2;
                         while (first < a.Count() && a.Str(first, "").rfind('{', 0) != 0) ++first;
                         std::size_t n = first - 2;
                         // Points need pairs and there must be at least two of them: 4 numbers are
                         // a rectangle, 6 a triangle, while 2, 5 or 7 are refused.
                         if (n < 4 || n % 2 != 0)
                             throw Error("user stretch DX DY X1 Y1 X2 Y2 [X3 Y3 ...] GUID...: a rectangle's two corners or "
                                         "a polygon's points, then the elements");
                         std::vector<API_Coord> pts;
                         for (std::size_t i = 2; i < first; i += 2) pts.push_back({a.Real(i, "x"), a.Real(i + 1, "y")});
                         std::vector<API_Guid> guids = Guids(a, first);
                         double dx = a.Real(0, "dx"), dy = a.Real(1, "dy");
                         GSErrCode err;
                         // The number of points alone decides the form of the region: exactly two
                         // are opposite corners, three or more are handed on as a polygon in the
                         // order given.
                         if (pts.size() == 2) {
                             // The corners may come in either order, since the box wants its
                             // minimum first: (2, 3) and (0, 1) become the box from (0, 1) to (2,
                             // 3).
                             API_Box box{std::min(pts[0].x, pts[1].x), std::min(pts[0].y, pts[1].y),
                                         std::max(pts[0].x, pts[1].x), std::max(pts[0].y, pts[1].y)};
                             err = HostServices::UserStretch(guids, box, dx, dy);
                         } else {
                             err = HostServices::UserStretch(guids, pts, dx, dy);
                         }
                         CheckResult(err, args, "stretch");
                     }};

Registrar regVertices{"user vertices", "GUID X Y [X Y ...] [expect=...]",
                      "replaces the vertices of a polyline, spline or fill (a fill's contour is closed): one Edit notification",
                      [](Context&, const Args& args) {
                          Args a = args.Positional({"expect"});
                          API_Guid g = GuidArg(a.Str(0, "a guid"));
                          // One guid and at least two points make 5 arguments, and the numbers
                          // after the guid must pair up: 5 and 7 arguments pass, 6 leaves a
                          // coordinate without its partner.
                          if (a.Count() < 5 || (a.Count() - 1) % 2 != 0) throw Error("user vertices GUID X Y X Y ...");
                          std::vector<API_Coord> pts;
                          for (std::size_t i = 1; i < a.Count(); i += 2) pts.push_back({a.Real(i, "x"), a.Real(i + 1, "y")});
                          API_Element e;
                          // The element is read first for two reasons: its type decides how the
                          // vertices have to be laid out, and the edit is handed over as this
                          // element with just its polygon data exchanged.
                          e.header.guid = g;
                          if (GSErrCode err = ACAPI_Element_Get(&e)) throw Error("cannot read the element: " + ErrText(err));
                          API_Element mask;
                          // Value-initialised, so the members that the chosen case does not fill
                          // stay null and the disposal at the end meets only handles allocated
                          // here.
                          API_ElementMemo memo{};
                          auto handle = [](std::size_t bytes) { return BMAllocateHandle(static_cast<GSSize>(bytes)); };
                          std::size_t n = pts.size();
                          switch (e.header.typeID) {
                              case API_HatchID:
                              case API_PolyLineID: {
                                  bool fill = e.header.typeID == API_HatchID;
                                  // A fill's contour must end on its first point. If the script
                                  // has not repeated it, it is added: three corners of a triangle
                                  // become four vertices. The comparison is exact, so a last point
                                  // that is merely close to the first still gets the closing point
                                  // after it. A polyline stays open as given.
                                  if (fill && (pts.front().x != pts.back().x || pts.front().y != pts.back().y)) pts.push_back(pts.front());
                                  // Counted again because the closing point may just have been
                                  // added; the sizes and indexes below depend on it.
                                  n = pts.size();
                                  // The vertices of a polygon memo start at index 1, hence one
                                  // entry more than there are points: for n = 4 the handle has 5
                                  // entries and the points go to 1 through 4. Allocating only n
                                  // would let the last point be written past the end.
                                  memo.coords = reinterpret_cast<API_Coord**>(handle((n + 1) * sizeof(API_Coord)));
                                  for (std::size_t i = 0; i < n; ++i) (*memo.coords)[i + 1] = pts[i];
                                  // One contour needs two entries, and entry 1 holds the index of
                                  // the contour's last vertex, which is n under the counting from
                                  // 1.
                                  memo.pends = reinterpret_cast<Int32**>(handle(2 * sizeof(Int32)));
                                  (*memo.pends)[1] = static_cast<Int32>(n);
                                  // n vertices, one contour and no arcs: the new outline has
                                  // straight edges only, whatever the element had before. The
                                  // count has to agree with the memo filled above.
                                  API_Polygon poly{static_cast<Int32>(n), 1, 0};
                                  if (fill) {
                                      e.hatch.poly = poly;
                                      // Only the polygon field is marked as changed, so the other
                                      // settings of the element are not part of the edit.
                                      ACAPI_ELEMENT_MASK_SET(mask, API_HatchType, poly);
                                  } else {
                                      e.polyLine.poly = poly;
                                      ACAPI_ELEMENT_MASK_SET(mask, API_PolyLineType, poly);
                                  }
                                  break;
                              }
                              case API_SplineID:
                                  // A spline's points start at index 0, unlike those of a polygon,
                                  // so n entries suffice. It has neither contour ends nor a
                                  // polygon record, and the mask is left as it is.
                                  memo.coords = reinterpret_cast<API_Coord**>(handle(n * sizeof(API_Coord)));
                                  for (std::size_t i = 0; i < n; ++i) (*memo.coords)[i] = pts[i];
                                  break;
                              default:
                                  // Thrown before a handle has been allocated, so there is nothing
                                  // to free on this way out.
                                  throw Error("user vertices: not a polyline, spline or fill");
                          }
                          // The outline travels in the memo, and APIMemoMask_Polygon says that
                          // this is the part to take from it. The edit is passed as a stretch, as
                          // if the user had dragged the vertices.
                          GSErrCode err = HostServices::UserEditShape(g, e, mask, &memo, APIMemoMask_Polygon, APIEdit_Stretch);
                          // The handles are freed before the result is judged: CheckResult throws
                          // when the outcome is not the expected one, and the memo would then be
                          // left behind.
                          ACAPI_DisposeElemMemoHdls(&memo);
                          CheckResult(err, args, "vertex edit");
                      }};

Registrar regDelete{"user delete", "GUID... [expect=...]", "deletes elements", [](Context&, const Args& args) {
                        CheckResult(HostServices::UserDelete(Guids(args.Positional({"expect"}), 0)), args, "delete");
                    }};

Registrar regParam{"user param", "GUID NAME VALUE [expect=...]",
                   "sets one parameter in the settings dialog (a quoted VALUE is a text)", [](Context&, const Args& args) {
                       Args a = args.Positional({"expect"});
                       a.ExpectCount(3, 3, "user param GUID NAME VALUE");
                       API_Guid g = GuidArg(a.Str(0, "a guid"));
                       std::string name = a.Str(1, "a parameter name");
                       // The quotes decide the type of the value: 2 is set as a number, "2" as a
                       // text. An unquoted word that is not a number is therefore not taken as a
                       // text.
                       GSErrCode err = a.IsQuoted(2)
                                           ? HostServices::UserSetParameter(g, name.c_str(), GS::Utf8ToUtf16(a.Str(2, "a text")))
                                           : HostServices::UserSetParameter(g, name.c_str(), a.Real(2, "a value"));
                       CheckResult(err, args, "parameter change");
                   }};

Registrar regUndo{"user undo", "[expect=...]", "undoes the last step (one batch of undo notifications)",
                  [](Context&, const Args& args) {
                      // The positional arguments are looked at only for their number: a stray word
                      // on the line is an error and is not silently ignored.
                      args.Positional({"expect"}).ExpectCount(0, 0, "user undo [expect=...]");
                      CheckResult(HostServices::UserUndo(), args, "undo");
                  }};
Registrar regRedo{"user redo", "[expect=...]", "redoes the next step",
                  [](Context&, const Args& args) {
                      args.Positional({"expect"}).ExpectCount(0, 0, "user redo [expect=...]");
                      CheckResult(HostServices::UserRedo(), args, "redo");
                  }};

// Owns the one clipboard that `user copy` fills and `user paste` reads. It is freed when another
// takes its place, and the last one when the program's globals are destroyed.
struct ClipboardHolder {
    HostWorld::Clipboard* clip = nullptr;
    ~ClipboardHolder() { Reset(nullptr); }
    // Frees what it holds and takes over c, which may be null to leave it empty. c must not be the
    // pointer already held, since that would be freed and then kept.
    void Reset(HostWorld::Clipboard* c)
    {
        if (clip) HostWorld::FreeClipboard(clip);
        clip = c;
    }
} g_clipboard;

Registrar regCopy{"user copy", "GUID...", "copies elements to the clipboard", [](Context&, const Args& a) {
                      HostWorld::Clipboard* c = HostWorld::UserCopy(Guids(a, 0));
                      // The new copy is checked before the old one is given up, so after a failed
                      // copy the earlier clipboard can still be pasted.
                      if (c == nullptr) throw Error("copy failed (unknown element)");
                      g_clipboard.Reset(c);
                  }};

Registrar regPaste{"user paste", "DX DY [other=on] [as=NAME] [expect=...]",
                   "pastes the clipboard; the new guids go to NAME1, NAME2, ...", [](Context& ctx, const Args& args) {
                       Args a = args.Positional({"other", "as", "expect"});
                       a.ExpectCount(2, 2, "user paste DX DY");
                       if (!g_clipboard.clip) throw Error("the clipboard is empty");
                       bool other = Script::ParseBool(args.Option("other").value_or("off"), "other");
                       std::vector<API_Guid> created;
                       // The clipboard is read and not consumed: further `user paste` lines can
                       // place the same elements again, until the next copy.
                       GSErrCode err = HostServices::UserPaste(*g_clipboard.clip, a.Real(0, "dx"), a.Real(1, "dy"), other, &created);
                       CheckResult(err, args, "paste");
                       // Done after the result check, so an unexpected outcome leaves the
                       // variables alone. Numbers start at 1: with as=W two pasted elements go to
                       // $W1 and $W2. A variable beyond the new count, such as a $W3 from an
                       // earlier paste, keeps its old value.
                       if (auto name = args.Option("as"))
                           for (std::size_t i = 0; i < created.size(); ++i)
                               ctx.vars[*name + std::to_string(i + 1)] = APIGuidToString(created[i]).ToUtf8();
                   }};

Registrar regDragCopy{"user drag-copy", "DX DY GUID... [dz=Z] [as=NAME] [expect=...]",
                      "drags copies of elements (a Copy notification per object copy); the new guids go to NAME1, NAME2, ...",
                      [](Context& ctx, const Args& args) {
                          Args a = args.Positional({"dz", "as", "expect"});
                          double dz = Script::ParseReal(args.Option("dz").value_or("0"), "dz");
                          std::vector<API_Guid> created;
                          // Works on the elements directly and does not go through g_clipboard, so
                          // a copy taken earlier with `user copy` is still there afterwards. The
                          // guids follow the two offsets, from index 2.
                          GSErrCode err =
                              HostServices::UserDragCopy(Guids(a, 2), a.Real(0, "dx"), a.Real(1, "dy"), dz, &created);
                          CheckResult(err, args, "drag copy");
                          if (auto name = args.Option("as"))
                              for (std::size_t i = 0; i < created.size(); ++i)
                                  ctx.vars[*name + std::to_string(i + 1)] = APIGuidToString(created[i]).ToUtf8();
                      }};

Registrar regNotes{"notifications print", "", "prints the element notifications delivered", [](Context& ctx, const Args&) {
                       for (const auto& n : HostServices::Notifications()) ctx.Say("notification: " + n);
                   }};
Registrar regNotesClear{"notifications clear", "", "forgets the delivered notifications",
                        [](Context&, const Args&) { HostServices::ClearNotifications(); }};
Registrar regExpectNote{"expect notification", "KIND GUID [count=N]",
                        "fails unless KIND (1 new, 4 edit, ...) was delivered for GUID (N times)",
                        [](Context&, const Args& args) {
                            Args a = args.Positional({"count"});
                            a.ExpectCount(2, 2, "expect notification KIND GUID");
                            // Builds the entry in the spelling of the notification log, kind,
                            // space, guid. Parsing the guid and formatting it again gives it the
                            // host's own spelling, so that the comparison as text does not depend
                            // on how the script wrote it.
                            std::string want = std::to_string(a.Int(0, "a kind")) + " " +
                                               APIGuidToString(GuidArg(a.Str(1, "a guid"))).ToUtf8();
                            auto log = HostServices::Notifications();
                            auto n = static_cast<std::int64_t>(std::count(log.begin(), log.end(), want));
                            std::int64_t count = CountOption(args);
                            if ((count < 0 && n == 0) || (count >= 0 && n != count))
                                throw Error("notification \"" + want + "\" delivered " + std::to_string(n) + " time(s)");
                        }};

Registrar regExpectNotes{"expect notifications", "[begin | end | KIND GUID]...",
                         "fails unless the element notifications delivered since the last clear are exactly these, in "
                         "order (a batch reads: begin, KIND GUID per element, end)",
                         [](Context&, const Args& args) {
                             Args a = args.Positional({});
                             // Turns the line into a list of entries as the log has them. A line
                             // with no arguments gives an empty list and so demands that nothing
                             // was delivered since the last clear.
                             std::vector<std::string> want;
                             for (std::size_t i = 0; i < a.Count(); ++i) {
                                 const std::string& t = a.Str(i, "an entry");
                                 if (t == "begin" || t == "end") {
                                     want.push_back(t);
                                     continue;
                                 }
                                 // An entry that is not begin or end takes two arguments, kind and
                                 // guid, and the extra ++i below steps over the guid. `begin 4 {g}
                                 // end` has four arguments and gives three entries: "begin", "4
                                 // {g}" and "end". Without the step the guid would be read as the
                                 // next kind.
                                 want.push_back(std::to_string(a.Int(i, "a kind")) + " " +
                                                APIGuidToString(GuidArg(a.Str(i + 1, "a guid"))).ToUtf8());
                                 ++i;
                             }
                             auto got = HostServices::Notifications();
                             // Compares the number of entries and their order as well as their
                             // text, so one additional notification fails the line. `expect
                             // notification` is the looser check for a single one.
                             if (got != want)
                                 throw Error("the notifications are \"" + JoinList(got) + "\", expected \"" + JoinList(want) + "\"");
                         }};

// ---- selection ----------------------------------------------------------------------------------------------

Registrar regSelect{"select", "GUID... [add=on] [expect=...]", "selects elements as the user would (one selection notification)",
                    [](Context&, const Args& args) {
                        Args a = args.Positional({"add", "expect"});
                        bool add = Script::ParseBool(args.Option("add").value_or("off"), "add");
                        CheckResult(HostServices::UserSelect(Guids(a, 0), add), args, "select");
                    }};
Registrar regDeselect{"deselect all", "", "clears the selection", [](Context&, const Args&) { HostServices::UserDeselectAll(); }};
// The elements of a selection, one per line after a heading ("none" for an empty one).
std::string SelectionText(const std::vector<API_Guid>& guids)
{
    // Only a count of exactly 1 is singular; an empty selection reads "0 elements" with no lines
    // after it.
    std::string text = std::to_string(guids.size()) + (guids.size() == 1 ? " element" : " elements");
    for (const API_Guid& g : guids) text += "\n  " + WorldCommands::ElementLine(g);
    return text;
}
Registrar regExpectSel{"expect selection", "[GUID...]", "fails unless the selection is exactly these, in order",
                       [](Context&, const Args& a) {
                           // Does not use Guids(), which refuses an empty list: here a line
                           // without guids is a valid check that nothing is selected.
                           std::vector<API_Guid> want;
                           for (std::size_t i = 0; i < a.Count(); ++i) want.push_back(GuidArg(a.Str(i, "a guid")));
                           const std::vector<API_Guid> got = HostServices::Selection();
                           // The vectors are compared position by position, so the same elements
                           // selected in another order fail. Both lists go into the message
                           // because the guids alone would not show which element is missing.
                           if (got != want)
                               throw Error("the selection differs: expected " + SelectionText(want) + "\nselected " + SelectionText(got));
                       }};
Registrar regSelPrint{"selection print", "", "prints the selected elements in order, one per line",
                      [](Context& ctx, const Args&) {
                          const std::vector<API_Guid> selected = HostServices::Selection();
                          ctx.Say("selection: " + std::to_string(selected.size()));
                          for (const API_Guid& g : selected) ctx.Say("  " + WorldCommands::ElementLine(g));
                      }};
Registrar regSelFail{"fault selection", "CODE [count=N]", "the next selection reads fail with CODE",
                     [](Context&, const Args& args) {
                         Args a = args.Positional({"count"});
                         a.ExpectCount(1, 1, "fault selection CODE");
                         // One read fails unless count= asks for more. The code may be any number
                         // that the script's integer parser accepts; it is passed on as the error
                         // the add-on will see.
                         HostServices::FailSelectionGet(static_cast<GSErrCode>(Script::ParseInt(a.Str(0, "a code"), "an error code")),
                                                        static_cast<int>(Script::ParseInt(args.Option("count").value_or("1"), "a count")));
                     }};

// ---- teamwork ----------------------------------------------------------------------------------------------

Registrar regTwOn{"teamwork on", "MEMBER", "makes the project a teamwork project; MEMBER is the user",
                  [](Context&, const Args& args) {
                      Args a = args.Positional({});
                      a.ExpectCount(1, 1, "teamwork on MEMBER");
                      HostServices::SetTeamwork(true, ToShort(a.Int(0, "a member id"), "member"));
                  }};
Registrar regTwOff{"teamwork off", "", "a single-user project", [](Context&, const Args&) { HostServices::SetTeamwork(false); }};
Registrar regTwMember{"teamwork member", "ID FULLNAME LOGIN", "adds a member", [](Context&, const Args& a) {
                          a.ExpectCount(3, 3, "teamwork member ID FULLNAME LOGIN");
                          HostServices::AddMember(ToShort(a.Int(0, "an id"), "member"), a.Str(1, "a name"), a.Str(2, "a login"));
                      }};
Registrar regTwUser{"teamwork user", "MEMBER", "switches the current member",
                    [](Context&, const Args& args) {
                        Args a = args.Positional({});
                        a.ExpectCount(1, 1, "teamwork user MEMBER");
                        HostServices::SetCurrentMember(ToShort(a.Int(0, "a member id"), "member"));
                    }};
Registrar regTwOnline{"teamwork online", "on|off", "connects or disconnects the current member",
                      [](Context&, const Args& args) {
                          Args a = args.Positional({});
                          a.ExpectCount(1, 1, "teamwork online on|off");
                          HostServices::SetOnline(Script::ParseBool(a.Str(0, "on or off"), "online"));
                      }};
Registrar regTwReserve{"teamwork reserve", "MEMBER GUID...", "another member reserves free elements",
                       [](Context&, const Args& a) {
                           // The member comes first and the guids start at index 1, the same
                           // layout as in `teamwork release`; `teamwork grant` has two members, so
                           // its guids start at 2.
                           HostServices::MemberReserves(ToShort(a.Int(0, "a member id"), "member"), Guids(a, 1));
                       }};
Registrar regTwRelease{"teamwork release", "MEMBER GUID...", "a member releases elements it holds",
                       [](Context&, const Args& a) {
                           HostServices::MemberReleases(ToShort(a.Int(0, "a member id"), "member"), Guids(a, 1));
                       }};
Registrar regTwGrant{"teamwork grant", "FROM TO GUID...", "member FROM hands the elements it holds to member TO",
                     [](Context&, const Args& a) {
                         HostServices::MemberGrants(ToShort(a.Int(0, "a member id"), "member"),
                                                    ToShort(a.Int(1, "a member id"), "member"), Guids(a, 2));
                     }};
Registrar regTwOwner{"teamwork owner", "GUID MEMBER", "sets an owner without notification (set-up)",
                     [](Context&, const Args& a) {
                         a.ExpectCount(2, 2, "teamwork owner GUID MEMBER");
                         HostServices::SetOwner(GuidArg(a.Str(0, "a guid")), ToShort(a.Int(1, "a member id"), "member"));
                     }};
Registrar regTwRefuse{"teamwork refuse", "reserve|release|grant [GUID] [count=N]",
                      "the server refuses the current member's next requests (count -1: always)", [](Context&, const Args& args) {
                          Args a = args.Positional({"count"});
                          std::string what = a.Str(0, "reserve, release or grant");
                          // The number of arguments depends on the first word: a grant is refused
                          // as such and takes no guid, reserve and release are refused for one
                          // element. The length is therefore checked before the words are told
                          // apart, and an unknown word followed by one argument reaches the last
                          // branch below.
                          if (what == "grant") a.ExpectCount(1, 1, "teamwork refuse grant [count=N]");
                          else a.ExpectCount(2, 2, "teamwork refuse reserve|release GUID [count=N]");
                          // The default differs from that of the `fault` commands: without count=
                          // the refusal is permanent (-1), not for one request.
                          int count = static_cast<int>(Script::ParseInt(args.Option("count").value_or("-1"), "a count"));
                          if (what == "grant") HostServices::RefuseGrant(count);
                          else if (what == "reserve") HostServices::RefuseReservation(GuidArg(a.Str(1, "a guid")), count);
                          else if (what == "release") HostServices::RefuseRelease(GuidArg(a.Str(1, "a guid")), count);
                          else throw Error("teamwork refuse: reserve, release or grant");
                      }};
Registrar regExpectOwner{"expect owner", "GUID MEMBER", "fails unless MEMBER holds the element (0 nobody)",
                         [](Context&, const Args& a) {
                             a.ExpectCount(2, 2, "expect owner GUID MEMBER");
                             short got = HostServices::OwnerOf(GuidArg(a.Str(0, "a guid")));
                             if (got != a.Int(1, "a member id")) throw Error("owner is " + std::to_string(got));
                         }};
Registrar regTwReceive{"teamwork receive", "[md=TEXT|mdhex=HEX] [merge=on] [command=11]",
                       "changes of other members arrive (module data \"\" replaced or merged), event 0x10000",
                       [](Context&, const Args& args) {
                           args.Positional({"md", "mdhex", "merge", "command"})
                               .ExpectCount(0, 0, "teamwork receive [md=TEXT|mdhex=HEX] [merge=on] [command=N]");
                           HostServices::ReceivedChanges changes;
                           // Asks whether the options are there and not whether there are bytes,
                           // since BytesOption returns the same empty vector for both. Without md=
                           // or mdhex= the changes still arrive, but carry no module data, and
                           // merge= and command= are then not looked at.
                           if (args.Option("md") || args.Option("mdhex")) {
                               HostServices::ReceivedModulData md;
                               md.bytes = BytesOption(args, "md");
                               md.merge = Script::ParseBool(args.Option("merge").value_or("off"), "merge");
                               md.mergeCommand = static_cast<Int32>(Script::ParseInt(args.Option("command").value_or("11"), "a command"));
                               changes.modulData.push_back(md);
                           }
                           HostServices::ReceiveChanges(changes);
                       }};

// ---- stored data ----------------------------------------------------------------------------------------------

Registrar regMdSet{"moduledata set", "NAME [data=TEXT|datahex=HEX]", "stores module data (set-up)", [](Context&, const Args& args) {
                       Args a = args.Positional({"data", "datahex"});
                       a.ExpectCount(1, 1, "moduledata set NAME");
                       // With neither data= nor datahex= the entry is stored with zero bytes; that
                       // is different from having no entry, which `expect moduledata` reports as
                       // an error.
                       HostServices::SetModulData(a.Str(0, "a name"), 1, BytesOption(args, "data"));
                   }};
Registrar regMdExpect{"expect moduledata", "NAME [size=N] [keep=VAR] [same=VAR]",
                      "fails unless module data NAME is stored (of N bytes); keep= stores its bytes in a "
                      "variable, same= fails unless they equal the bytes kept there",
                      [](Context& ctx, const Args& args) {
                          Args a = args.Positional({"size", "keep", "same"});
                          a.ExpectCount(1, 1, "expect moduledata NAME");
                          std::vector<char> bytes;
                          if (!HostServices::GetModulData(a.Str(0, "a name"), nullptr, &bytes))
                              throw Error("no module data \"" + a.Str(0, "") + "\"");
                          if (auto size = args.Option("size"))
                              if (static_cast<std::int64_t>(bytes.size()) != Script::ParseCount(*size, "a size"))
                                  throw Error("module data has " + std::to_string(bytes.size()) + " bytes");
                          // The bytes are turned into hex digits because script variables hold
                          // text. Going through unsigned char keeps the value within 0 to 255
                          // where char is signed: the byte 0xE9 gives "e" and then "9".
                          static const char* digits = "0123456789abcdef";
                          std::string hex;
                          for (char c : bytes) {
                              hex += digits[(static_cast<unsigned char>(c) >> 4) & 0xF];
                              hex += digits[static_cast<unsigned char>(c) & 0xF];
                          }
                          // keep= is carried out before same=. Naming one variable for both on the
                          // same line would compare the bytes with themselves, so the bytes have
                          // to be kept by an earlier line.
                          if (auto keep = args.Option("keep")) ctx.vars[*keep] = hex;
                          if (auto same = args.Option("same")) {
                              auto it = ctx.vars.find(*same);
                              if (it == ctx.vars.end()) throw Error("no kept module data \"" + *same + "\"");
                              // Two digits stand for one byte, so comparing the texts compares the
                              // data, and the kept size in the message is half the text's length:
                              // 16 digits are 8 bytes.
                              if (it->second != hex)
                                  throw Error("module data differs from the bytes kept in \"" + *same + "\" (" +
                                              std::to_string(bytes.size()) + " bytes now, " +
                                              std::to_string(it->second.size() / 2) + " kept)");
                          }
                      }};
Registrar regMdFault{"fault moduledata", "[count=N]", "the next module-data stores fail", [](Context&, const Args& args) {
                         args.Positional({"count"}).ExpectCount(0, 0, "fault moduledata [count=N]");
                         HostServices::FailModulDataStores(static_cast<int>(Script::ParseInt(args.Option("count").value_or("1"), "a count")));
                     }};
Registrar regPrefFile{"preferences file", "FILE", "uses FILE (work folder) as the host's preferences file from now on; "
                      "it is kept between runs (the add-on reads it at its next load, e.g. session restart)",
                      [](Context& ctx, const Args& a) {
                          a.ExpectCount(1, 1, "preferences file FILE");
                          // Only the path changes. The file is not deleted as the loader does with
                          // the default one, so what an earlier run has stored in it is there for
                          // the next load.
                          HostServices::SetPreferencesFile(ctx.WorkPath(a.Str(0, "a file")).string());
                      }};
Registrar regPrefClear{"preferences clear", "", "forgets the add-on's stored preferences",
                       [](Context&, const Args&) { HostServices::ClearStoredPreferences(); }};
Registrar regPrefFault{"fault preferences", "[count=N]", "the next preference stores fail", [](Context&, const Args& args) {
                           args.Positional({"count"}).ExpectCount(0, 0, "fault preferences [count=N]");
                           HostServices::FailPreferenceStores(static_cast<int>(Script::ParseInt(args.Option("count").value_or("1"), "a count")));
                       }};
Registrar regPrefEmpty{"fault preferences-empty", "on|off", "reading the preferences gives size 0 (while on)",
                       [](Context&, const Args& args) {
                           Args a = args.Positional({});
                           a.ExpectCount(1, 1, "fault preferences-empty on|off");
                           HostServices::SetPreferencesReadEmpty(Script::ParseBool(a.Str(0, "on or off"), "on or off"));
                       }};
Registrar regPrefExpect{"expect preferences", "[version=N] [size=N] | none", "fails unless preferences are stored (as given)",
                        [](Context&, const Args& args) {
                            Args a = args.Positional({"version", "size"});
                            a.ExpectCount(0, 1, "expect preferences [version=N] [size=N] | none");
                            // The one plain argument allowed is the word none; anything else gets
                            // the usage text as its error.
                            if (a.Has(0) && a.Str(0, "") != "none") throw Error("expect preferences [version=N] [size=N] | none");
                            Int32 version = 0;
                            std::vector<char> bytes;
                            bool have = HostServices::GetStoredPreferences(&version, &bytes);
                            // none is decided before the options are read, so version= and size=
                            // on the same line have no effect then.
                            if (a.Has(0)) {
                                if (have) throw Error("preferences are stored");
                                return;
                            }
                            if (!have) throw Error("no preferences stored");
                            // Each option is checked only if it is given; with neither, the line
                            // just asks that preferences are stored.
                            if (auto v = args.Option("version"))
                                if (version != Script::ParseInt(*v, "a version")) throw Error("preferences version " + std::to_string(version));
                            if (auto s = args.Option("size"))
                                if (static_cast<std::int64_t>(bytes.size()) != Script::ParseCount(*s, "a size"))
                                    throw Error("preferences hold " + std::to_string(bytes.size()) + " bytes");
                        }};
Registrar regObjExpect{"expect addon-object", "NAME [owner=M] [size=N]", "fails unless an add-on object NAME exists",
                       [](Context&, const Args& args) {
                           Args a = args.Positional({"owner", "size"});
                           a.ExpectCount(1, 1, "expect addon-object NAME");
                           // The first object with the name is the one that is judged: a wrong
                           // owner or size fails at once, and later objects of the same name are
                           // not tried. Running through the loop without a match means that there
                           // is no such object.
                           for (const auto& o : HostServices::AddOnObjects()) {
                               if (o.name != a.Str(0, "a name")) continue;
                               if (auto owner = args.Option("owner"))
                                   if (o.owner != Script::ParseInt(*owner, "an owner")) throw Error("owner is " + std::to_string(o.owner));
                               if (auto size = args.Option("size"))
                                   if (static_cast<std::int64_t>(o.bytes.size()) != Script::ParseCount(*size, "a size"))
                                       throw Error("content has " + std::to_string(o.bytes.size()) + " bytes");
                               return;
                           }
                           throw Error("no add-on object \"" + a.Str(0, "") + "\"");
                       }};
Registrar regObjOwner{"addon-object owner", "NAME MEMBER", "sets the teamwork owner of an add-on object (set-up)",
                      [](Context&, const Args& a) {
                          a.ExpectCount(2, 2, "addon-object owner NAME MEMBER");
                          // Add-on objects have owners by guid like elements, so the name is
                          // looked up here and the owner set through the same call as in `teamwork
                          // owner`. It stops at the first object of that name.
                          for (const auto& o : HostServices::AddOnObjects())
                              if (o.name == a.Str(0, "a name")) {
                                  HostServices::SetOwner(o.guid, ToShort(a.Int(1, "a member id"), "member"));
                                  return;
                              }
                          throw Error("no add-on object \"" + a.Str(0, "") + "\"");
                      }};

Registrar regObjFormat{"addon-object format", "save-old|convert-new [filetype=N] [as=VAR] [same=on|off] [expect=...]",
                       "hands the project's add-on objects to the add-on's handler for saving in an older format "
                       "(save-old) or converting from one (convert-new); VAR (default $objects) gets the output as "
                       "NAME:SIZE ...; same=on fails unless the output equals the input record for record",
                       [](Context& ctx, const Args& args) {
                           Args a = args.Positional({"filetype", "as", "same", "expect"});
                           a.ExpectCount(1, 1, "addon-object format save-old|convert-new");
                           std::string which = a.Str(0, "save-old or convert-new");
                           // Only two words get past this point, so the comparison with "save-old"
                           // in the handler call below is enough to tell the directions apart.
                           if (which != "save-old" && which != "convert-new")
                               throw Error("addon-object format: save-old or convert-new, not \"" + which + "\"");
                           std::vector<HostServices::AddOnObjectRecord> in, out;
                           for (const auto& o : HostServices::AddOnObjects()) {
                               // The input is a copy of the project's objects; nothing in this
                               // command writes the handler's output back to them. Every record
                               // has a name, while hasData follows the object, which keeps an
                               // object without content distinct from one whose content has zero
                               // bytes.
                               HostServices::AddOnObjectRecord r;
                               r.guid = o.guid;
                               r.hasName = true;
                               r.name = o.name;
                               r.hasData = o.hasContent;
                               r.bytes = o.bytes;
                               in.push_back(std::move(r));
                           }
                           auto fileType = static_cast<API_FTypeID>(Script::ParseInt(args.Option("filetype").value_or("1"), "a file type"));
                           GSErrCode err = HostServices::CallAddOnObjectFormatHandler(which == "save-old", fileType, in, &out);
                           CheckResult(err, args, "the " + which + " handler");
                           // Entries are NAME:SIZE with a dash for a part that is absent: a record
                           // A of 12 bytes followed by one with neither name nor data gives "A:12
                           // -:-".
                           std::string listing;
                           for (const auto& r : out)
                               listing += (listing.empty() ? "" : " ") + (r.hasName ? r.name : std::string("-")) + ":" +
                                          (r.hasData ? std::to_string(r.bytes.size()) : std::string("-"));
                           // Stored before the same= comparison, so the listing is set even if
                           // that comparison then fails. It is also set when a handler error was
                           // expected and came; it then lists what the handler had put out.
                           ctx.vars[args.Option("as").value_or("objects")] = listing;
                           if (Script::ParseBool(args.Option("same").value_or("off"), "same")) {
                               auto same = [](const HostServices::AddOnObjectRecord& x, const HostServices::AddOnObjectRecord& y) {
                                   return x.guid == y.guid && x.hasName == y.hasName && x.name == y.name &&
                                          x.hasData == y.hasData && x.bytes == y.bytes;
                               };
                               // With both ends given, std::equal also compares the lengths: 2
                               // records against 3 are different, and neither list is read past
                               // its end. The order of the records counts.
                               if (!std::equal(in.begin(), in.end(), out.begin(), out.end(), same))
                                   throw Error("the " + which + " handler's output differs from its input: " + listing);
                           }
                       }};

Registrar regMerge{"merge call",
                   "COMMAND NAME [base=TEXT|basehex=HEX] [data=TEXT|datahex=HEX] [expect-data=TEXT|untouched] [expect=...]",
                   "calls the add-on's module-data merge handler", [](Context&, const Args& args) {
                       Args a = args.Positional({"base", "basehex", "data", "datahex", "expect-data", "expect"});
                       a.ExpectCount(2, 2, "merge call COMMAND NAME");
                       // base and data are passed on even if the line gives none; they are empty
                       // then. dest and written bring back the result, written being needed to
                       // tell an empty result from a destination that was not touched.
                       std::vector<char> base = BytesOption(args, "base"), data = BytesOption(args, "data"), dest;
                       bool written = false;
                       GSErrCode err = HostServices::CallMergeHandler(static_cast<Int32>(a.Int(0, "a merge command")), a.Str(1, "a name"),
                                                                      &base, &data, &dest, &written);
                       CheckResult(err, args, "merge");
                       if (auto want = args.Option("expect-data")) {
                           // The word untouched is reserved and asks that the handler left the
                           // destination alone. Any other text asks both that something was
                           // written and that its bytes equal the text, so an empty merged result
                           // must have been written to match.
                           if (*want == "untouched") {
                               if (written) throw Error("the merge wrote the destination");
                           } else if (!written || std::string(dest.begin(), dest.end()) != *want) {
                               throw Error("merged data differ");
                           }
                       }
                   }};

// ---- extension stand-in, panels, records -------------------------------------------------------------------

Registrar regGdxUpdate{"gdx update", "", "the extension asks the add-on for its names (GDXUpdateNeeded)",
                       [](Context&, const Args&) {
                           // The call reports whether the add-on exports the function at all; an
                           // add-on without it fails the line. What names arrived is checked
                           // separately with `expect gdx-name`.
                           if (!HostServices::CallGDXUpdateNeeded()) throw Error("the add-on exports no GDXUpdateNeeded");
                       }};
Registrar regGdxRemove{"gdx remove", "", "hides the extension stand-in from the add-on",
                       [](Context&, const Args&) { HostServices::SetGdxStandInPresent(false); }};
Registrar regGdxRestore{"gdx restore", "", "shows the extension stand-in again",
                        [](Context&, const Args&) { HostServices::SetGdxStandInPresent(true); }};
Registrar regGdxExpect{"expect gdx-name", "ID TEXT | ID none", "fails unless the extension holds TEXT for ID",
                       [](Context&, const Args& a) {
                           a.ExpectCount(2, 2, "expect gdx-name ID TEXT");
                           GS::UniString name;
                           bool have = HostServices::GdxCategoryName(static_cast<Int32>(a.Int(0, "an id")), &name);
                           // Unquoted none asks that there is no name for the id. In quotes it is
                           // an ordinary text, so a category that is really named none can be
                           // expected too.
                           if (!a.IsQuoted(1) && a.Str(1, "") == "none") {
                               if (have) throw Error("the extension holds \"" + name.ToUtf8() + "\"");
                               return;
                           }
                           if (!have) throw Error("the extension holds no name for " + a.Str(0, ""));
                           if (name.ToUtf8() != a.Str(1, "a text"))
                               throw Error("the extension holds " + Script::Shown(name.ToUtf8()) + ", expected " + Script::Shown(a.Str(1, "")));
                       }};

Registrar regToolOpen{"tool settings", "TYPE | close", "opens the settings dialog of a tool (20, 23, 18) or closes it",
                      [](Context& ctx, const Args& a) {
                          a.ExpectCount(1, 1, "tool settings TYPE|close");
                          // close is recognised as a word before the argument is read as a number,
                          // which it could not be.
                          if (a.Str(0, "") == "close") {
                              HostServices::CloseToolSettings();
                              return;
                          }
                          HostServices::OpenToolSettings(static_cast<Int32>(a.Int(0, "an element type")));
                          // Read after the dialog has been opened, since the id belongs to that
                          // dialog. Later lines reach it as $toolsettings; closing the dialog does
                          // not clear the variable.
                          ctx.vars["toolsettings"] = std::to_string(HostServices::ToolSettingsDialogId());
                      }};

Registrar regExpectUrl{"expect url", "TEXT", "fails unless a URL containing TEXT was opened", [](Context&, const Args& args) {
                           Args a = args.Positional({});
                           a.ExpectCount(1, 1, "expect url TEXT");
                           // Searches within each URL and is content with the first hit. There is
                           // no count= here, so the line can show that a URL was opened but not
                           // that none was.
                           for (const auto& u : HostServices::OpenedURLs())
                               if (u.find(a.Str(0, "a text")) != std::string::npos) return;
                           throw Error("no URL containing \"" + a.Str(0, "") + "\" was opened");
                       }};
Registrar regExpectRecorded{"expect recorded", "TEXT [count=N]", "fails unless a recorded call (ZOOM, RBLD, TWSC, ESPC, OBJS) contains TEXT",
                            [](Context&, const Args& args) {
                                Args a = args.Positional({"count"});
                                a.ExpectCount(1, 1, "expect recorded TEXT");
                                // Counts the recorded calls that contain TEXT, not the places
                                // where it occurs: a call with the text twice adds one.
                                std::int64_t n = 0;
                                for (const auto& r : HostServices::RecordedCalls())
                                    if (r.find(a.Str(0, "a text")) != std::string::npos) ++n;
                                std::int64_t want = CountOption(args);
                                if ((want < 0 && n == 0) || (want >= 0 && n != want))
                                    throw Error("recorded \"" + a.Str(0, "") + "\" " + std::to_string(n) + " time(s)");
                            }};
Registrar regObjs{"answer object-settings", "ok|cancel [lib=UNID] [level=Z] [PARAM=VALUE ...]",
                  "queues an answer of the object settings dialog (\"OBJS\"): OK, optionally with another library part, "
                  "level or parameter values (as `element create object` takes them)",
                  [](Context& ctx, const Args& args) {
                      // Called without a list of names because the parameter names are free and
                      // cannot be listed in advance. The pairs are collected from the raw tokens
                      // in the loop below.
                      Args a = args.Positional();
                      std::vector<std::pair<std::string, std::string>> params;
                      for (const Script::Token& t : args.Tokens()) {
                          const auto eq = t.text.find('=');
                          // A token counts as a pair if it is unquoted and has a name before its
                          // first equals sign. The split is at that first sign, so A=1=2 gives the
                          // key A with the value 1=2.
                          if (t.quoted || eq == std::string::npos || eq == 0) continue;
                          const std::string key = t.text.substr(0, eq);
                          // lib and level are options of the command itself and are read further
                          // down; without this exception they would be assigned as parameters of
                          // the object as well.
                          if (key != "lib" && key != "level") params.emplace_back(key, t.text.substr(eq + 1));
                      }
                      a.ExpectCount(1, 1, "answer object-settings ok|cancel");
                      HostServices::ObjectSettingsAnswer answer;
                      const std::string& button = a.Str(0, "ok or cancel");
                      if (button != "ok" && button != "cancel") throw Error("answer object-settings ok|cancel");
                      answer.ok = button == "ok";
                      // 0 stands for "leave the library part as it is". An unknown name is
                      // reported now, at the script line that has it, and not later when the
                      // add-on opens the dialog.
                      Int32 libInd = 0;
                      if (auto lib = args.Option("lib")) {
                          libInd = HostWorld::FindLibPart(*lib);
                          if (libInd <= 0) throw Error("no library part " + *lib);
                      }
                      // An optional and not a plain number, because 0 is a valid level and must be
                      // distinguishable from a line without level=.
                      std::optional<double> level;
                      if (auto l = args.Option("level")) level = Script::ParseReal(*l, "a level");
                      // Runs when the dialog is answered, long after this command has returned, so
                      // the values are captured as copies; references to the locals would be
                      // dangling by then. The parameters are applied in the order of the line, and
                      // a name given twice ends with its last value.
                      answer.edit = [libInd, level, params](API_Element& e, API_AddParType**& pars) {
                          if (libInd > 0) e.object.libInd = libInd;
                          if (level) e.object.level = *level;
                          for (const auto& [key, value] : params) WorldCommands::AssignParameter(pars, key, value);
                      };
                      // The second argument describes the answer by its command text and its place
                      // in the script, so that a message about it can point to the line that
                      // queued it.
                      HostServices::QueueObjectSettingsAnswer(answer, "answer object-settings " + args.Rest(0) + " (" +
                                                                              ctx.Where() + ")");
                  }};
Registrar regEspc{"answer selection-settings", "[LINE]",
                  "queues what happens when the add-on opens the settings dialog of the selection (\"ESPC\"): "
                  "an optional script line run as the user's edit in that dialog",
                  [](Context& ctx, const Args& a) {
                      std::string line = a.Count() ? a.Rest(0) : std::string();
                      // The queued function keeps this pointer and uses it when the dialog opens,
                      // so the context has to outlive the queued answer. The line itself is
                      // captured as a copy.
                      Context* c = &ctx;
                      HostServices::QueueSelectionSettingsAnswer(
                          [c, line] {
                              if (line.empty()) return;
                              // The queued line runs in the middle of another command, and
                              // executing it may move the context's line number. Putting the
                              // number back lets what the outer command reports afterwards name
                              // its own line.
                              int saved = c->line;
                              Script::ExecuteLine(*c, line);
                              c->line = saved;
                          },
                          "answer selection-settings " + (line.empty() ? std::string() : Script::Shown(line) + " ") + "(" +
                              ctx.Where() + ")");
                  }};
Registrar regExpectRequest{"expect object-request", "TEXT", "fails unless the add-on requested an add-on object with TEXT",
                           [](Context&, const Args& args) {
                               Args a = args.Positional({});
                               a.ExpectCount(1, 1, "expect object-request TEXT");
                               // A match anywhere in the request is enough, and the first one ends
                               // the search.
                               for (const auto& r : HostServices::ObjectRequests())
                                   if (r.find(a.Str(0, "a text")) != std::string::npos) return;
                               throw Error("no add-on object request contains \"" + a.Str(0, "") + "\"");
                           }};
Registrar regClockAdvance{"clock advance", "MS", "advances the host's virtual clock", [](Context&, const Args& a) {
                              a.ExpectCount(1, 1, "clock advance MS");
                              // Time runs forward only, and the clock holds what it reads.
                              std::int64_t ms = Script::ParseCount(a.Str(0, "milliseconds"), "milliseconds");
                              // Written as a subtraction because Now() + ms could itself overflow,
                              // which is undefined for signed numbers. With the clock at INT64_MAX
                              // - 5 an advance of 5 is accepted and 6 is refused.
                              if (ms > INT64_MAX - HostEmu::Now())
                                  throw Error("the clock cannot advance by " + a.Str(0, "") + " ms from " +
                                              std::to_string(HostEmu::Now()) + " ms: it would overflow");
                              HostEmu::AdvanceClock(ms);
                          }};
Registrar regClockExpect{"expect clock", "MS", "fails unless the virtual clock reads MS (waits advance it)",
                         [](Context&, const Args& a) {
                             a.ExpectCount(1, 1, "expect clock MS");
                             // The reading must match to the millisecond; there is no tolerance,
                             // which a virtual clock that moves only when it is advanced makes
                             // possible.
                             if (HostEmu::Now() != a.Int(0, "milliseconds"))
                                 throw Error("the clock reads " + std::to_string(HostEmu::Now()) + " ms");
                         }};
Registrar regStatus{"services status", "", "prints the add-on, project and teamwork state", [](Context& ctx, const Args&) {
                        auto info = HostServices::GetAddOnInfo();
                        // The info is fetched in either case, but its name and path are printed
                        // only while an add-on is loaded; otherwise the line reads none.
                        ctx.Say("add-on: " + (HostServices::IsAddOnLoaded() ? info.name + " (" + info.path + ")" : std::string("none")));
                        // The current member is asked for only in a teamwork project; a
                        // single-user project prints just off.
                        ctx.Say("teamwork: " + std::string(HostServices::IsTeamwork() ? "on, user " + std::to_string(HostServices::CurrentMember()) : "off"));
                        ctx.Say("pending commands: " + std::to_string(HostServices::PendingCommandCount()));
                        ctx.Say("commands run: " + JoinList(HostServices::RunCommandLog()));
                    }};

}  // namespace
