// Script commands of the user interface: windows and their items, modal dialogs, alerts, point /
// line / polygon input, file dialogs, scratch files and fault injection of files and pictures, and the
// probes that stand in for an add-on in scenarios without one.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <sstream>

#include "GSXML/GSXML.hpp"
#include "HostEmu.hpp"
#include "HostIO.hpp"
#include "HostServices.hpp"
#include "HostUI.hpp"
#include "Script.hpp"

namespace {

using Script::Args;
using Script::Context;
using Script::Error;
using Script::ErrText;
using Script::Registrar;
using Script::Shown;
using Script::ToShort;

// ---- helpers ------------------------------------------------------------------------------------------------

// A window named by its live id or its resource id; it must be open.
short Window(const Args& a, std::size_t i)
{
    // The id as the script wrote it is kept apart from the resolved one, so that the error below
    // can name what the script asked for. ResolveWindow answers 0 for a window that is not open,
    // and 0 would be useless in the message.
    short given = ToShort(a.Int(i, "a window (resource or live id)"), "window id");
    short id = HostUI::ResolveWindow(given);
    if (!id) throw Error("window " + std::to_string(given) + " is not open");
    return id;
}

// Converts and range-checks the number, nothing more. Whether the window has such an item shows
// when the item is used, and negative values pass, which lets "dialog click" take -1 for the close
// box.
short ItemArg(const Args& a, std::size_t i) { return ToShort(a.Int(i, "an item number"), "item number"); }

// Runs the action, turning the host's refusals into script errors.
template <class F>
void UserAction(F&& f)
{
    // Handlers are tried in order, so the two that rethrow must stand before the one for
    // std::runtime_error. An exception of either type thereby leaves unchanged, even if its class
    // derives from runtime_error, and its type is still there for whoever catches it further out.
    try {
        f();
    } catch (const HostEmu::StrictViolation&) {
        throw;
    } catch (const Error&) {
        throw;
    } catch (const std::runtime_error& e) {
        // The text stays the same and just the type changes. The modal, input and file dialog
        // wrappers of this file catch Error alone, so a host refusal has to become one before they
        // can add where the line was queued.
        throw Error(e.what());
    }
}

std::string Join(const std::vector<std::string>& v)
{
    // The separator goes before each element but the first: "a" and "b" give "a|b", and an empty
    // list gives an empty string. A "|" inside an element is not escaped, so the result is meant
    // for comparing and printing, not for splitting again.
    std::string s;
    for (std::size_t i = 0; i < v.size(); ++i) s += (i ? "|" : "") + v[i];
    return s;
}

// Reads two or three consecutive arguments starting at i. A missing z yields 0.0, which is also a
// legal z, so hasZ is what tells "1 2" from "1 2 0"; it must not be null because it is written in
// either case.
API_Coord3D Coord(const Args& a, std::size_t i, bool* hasZ)
{
    API_Coord3D c;
    c.x = a.Real(i, "x");
    c.y = a.Real(i + 1, "y");
    *hasZ = a.Has(i + 2);
    c.z = *hasZ ? a.Real(i + 2, "z") : 0.0;
    return c;
}

// Modal dialog scripts: per resource id, each a list of script lines.
struct ModalScript {
    // The resource id is the key by which the modal handler picks the script. The live id cannot
    // serve, since the dialog does not exist yet when the script is queued.
    short resId;
    std::vector<std::string> lines;
    // Script position of the "modal" command, taken when it was queued. The lines run much later,
    // while some other line is executing, so messages need this to point back to their origin.
    std::string where;
};
// The queue is shared: "modal" appends to it, the modal handler takes entries out, UnusedAnswers
// reports what is left and the shutdown hook empties it. Being a function-local static, it is
// constructed on first use and does not depend on the order in which global objects are
// initialised.
std::vector<ModalScript>& ModalQueue()
{
    static std::vector<ModalScript> q;
    return q;
}

// Context for callbacks that receive none, such as the modal handler, queued input actions and
// file dialog actions. It points to the context passed to the start hook, is not owned here, and
// is null before that hook and again after shutdown.
Context* g_ctx = nullptr;

// Whether the live window `id` is open and shown (a modal dialog that has closed is no longer shown).
bool IsShown(short id)
{
    // The window list is asked afresh on each call, because the script line that just ran may have
    // closed the window. An id that is no longer listed and one that is listed but hidden both
    // count as not shown.
    for (const auto& w : HostUI::Windows())
        if (w.id == id) return w.visible;
    return false;
}

void RunNested(Context& ctx, const std::string& line)
{
    // Runs a script line from within another one that has not finished. Executing the inner line
    // may move ctx.line, so the value of the outer line is put back for whatever reports a
    // position after the inner line has returned.
    int saved = ctx.line;
    Script::ExecuteLine(ctx, line);
    ctx.line = saved;
}

// ---- start and finish --------------------------------------------------------------------------------------

Script::Hook startHook(Script::HookKind::Start, -100, [](Context& ctx) {
    // From here on the callbacks queued by script lines can reach the context. The context must
    // stay alive until the shutdown hook has cleared this pointer.
    g_ctx = &ctx;
    HostUI::SetModalHandler([](short dialId, short resId) {
        auto& q = ModalQueue();
        // The first entry with a matching resource id wins, so several scripts queued for the same
        // dialog are used in the order they were queued. Entries for other dialogs are passed over
        // and keep their place. If nothing matches, the handler returns without having done
        // anything.
        for (auto it = q.begin(); it != q.end(); ++it) {
            if (it->resId != resId) continue;
            // The entry is copied and erased before any of its lines run. A line may open another
            // modal dialog or queue a further script, and either changes the vector and would
            // invalidate the iterator. It also means that a script counts as used as soon as it
            // starts, even if one of its lines fails.
            ModalScript ms = *it;
            q.erase(it);
            HostEmu::Log("modal dialog " + std::to_string(resId) + " runs its script (" + ms.where + ")");
            // Modal dialogs can nest, so the outer dialog's $modal is remembered and put back once
            // the inner script has run through. If the variable did not exist, it exists
            // afterwards with an empty value.
            std::string saved = g_ctx->vars.count("modal") ? g_ctx->vars["modal"] : std::string();
            g_ctx->vars["modal"] = std::to_string(dialId);
            for (const std::string& line : ms.lines) {
                // Tested before each line, including the first, but not after the last, so the
                // final line is free to close the dialog. With three lines of which the second
                // closes it, the third is not run and the failure names it.
                if (!IsShown(dialId)) {
                    // A line the dialog closed before is a step the script expected and the user never took.
                    std::string what = "modal dialog " + std::to_string(resId) + " (" + ms.where +
                                       ") closed before its script line " + Script::Shown(line) + " ran";
                    // The failure is stored in the context as well as thrown, because the code
                    // between here and the script line may swallow exceptions, as "probe guarded"
                    // does. The first failure is kept, so a later one does not hide the original
                    // cause.
                    if (g_ctx->nestedFailure.empty()) g_ctx->nestedFailure = what;
                    throw Error(what);
                }
                try {
                    RunNested(*g_ctx, line);
                } catch (const Error& e) {
                    // Says which dialog's script failed and where it was queued, since the line
                    // being executed at the top level is the one that opened the dialog. With
                    // nested modal dialogs each level adds its own prefix, the outermost first.
                    throw Error("in the script of modal dialog " + std::to_string(resId) + " (" + ms.where + "): " + e.what());
                }
            }
            // Reached when all lines have run without an exception. The return that follows also
            // matters: the loop's iterator became invalid with the erase above and must not be
            // advanced.
            g_ctx->vars["modal"] = saved;
            return;
        }
    });
});

// A queued alert or file answer whose check failed fails the line that showed the alert or dialog, in
// any mode.
Script::Hook answerChecks(Script::HookKind::AfterAction, 50, [](Context&) {
    // Such a check fails deep inside the alert or dialog call, where the calling code could lose
    // an exception. The host collects the failures instead, and they are raised here once the
    // action is over. When there are several, the first one is reported.
    auto failed = HostUI::TakeFailedAnswerChecks();
    if (!failed.empty()) throw Error(failed.front());
});

// Every queued answer, input, file answer, modal script and settings dialog answer nothing has used,
// each by what the script queued and where.
std::vector<std::string> UnusedAnswers()
{
    // Gathers from three places: the answers and inputs held by HostUI, the modal scripts held in
    // this file, and the settings dialog answers held by HostServices. A new kind of queued answer
    // has to be added here, because both the finish hook and "expect no-pending" rely on this
    // list.
    std::vector<std::string> unused = HostUI::UnusedAnswers();
    for (const ModalScript& m : ModalQueue()) unused.push_back("modal " + std::to_string(m.resId) + " (" + m.where + ")");
    for (std::string& a : HostServices::UnusedSettingsAnswers()) unused.push_back(std::move(a));
    return unused;
}

std::string JoinUnused(const std::vector<std::string>& unused)
{
    // Entries are separated by "; " because they are whole phrases that may contain commas and the
    // "|" used elsewhere. Two entries "a" and "b" become "a; b".
    std::string s;
    for (const std::string& u : unused) s += (s.empty() ? "" : "; ") + u;
    return s;
}

// What a script queued and never saw used is a mistake of the script or of the add-on: a test run fails,
// any other run warns, naming each.
Script::Hook finishHook(Script::HookKind::Finish, 100, [](Context& ctx) {
    const std::vector<std::string> unused = UnusedAnswers();
    if (unused.empty()) return;
    // The throw ends the hook, so one error has to carry the complete list. Without strict mode
    // nothing is thrown and each entry can have its own warning.
    if (ctx.strict) throw Error("queued but never used: " + JoinUnused(unused));
    for (const std::string& u : unused) ctx.Warn("queued but never used: " + u);
});

Script::Hook shutdownHook(Script::HookKind::Shutdown, 100, [](Context&) {
    ModalQueue().clear();
    // The handler is removed before the context pointer is cleared, because it uses g_ctx without
    // testing it. Queued input and file dialog actions do test the pointer and simply do nothing
    // once it is null.
    HostUI::SetModalHandler(nullptr);
    g_ctx = nullptr;
});

// ---- windows and items ---------------------------------------------------------------------------------------

Registrar regList{"dialog list", "", "prints the open windows", [](Context& ctx, const Args&) {
                      for (const auto& w : HostUI::Windows()) {
                          std::ostringstream o;
                          o << "window " << w.id << " res " << w.resId << " kind " << w.kind;
                          // Parent and guid are printed when the window has them, so the number of
                          // words before "visible" or "hidden" varies from window to window.
                          if (w.parent) o << " in " << w.parent;
                          if (!w.guid.empty()) o << " guid " << w.guid;
                          o << (w.visible ? " visible" : " hidden") << (w.docked ? " docked" : "") << " at " << w.left
                            << "," << w.top << " size " << w.width << "x" << w.height << " \"" << w.title << "\"";
                          ctx.Say(o.str());
                      }
                  }};

// One line per item, so that a script writer finds an item's number without the resource files.
Registrar regItems{"dialog items", "DIALOG",
                   "prints the items of a window: number, type, text, value, visible, enabled, help text",
                   [](Context& ctx, const Args& a) {
                       a.ExpectCount(1, 1, "dialog items DIALOG");
                       short id = Window(a, 0);
                       HostUI::ItemState st;
                       // Items are numbered from 1, and the loop ends at the first number for
                       // which the host has no item. A window without items therefore prints
                       // nothing, which is not an error.
                       for (short item = 1; HostUI::GetItemState(id, item, &st); ++item) {
                           char value[32];
                           // The three numeric edit types keep their number in realValue, all
                           // others are shown by their integer value. "%g" gives six significant
                           // digits without trailing zeros: 2.50 prints as 2.5 and 1234567 as
                           // 1.23457e+06, so use "expect item" with real= for an exact check.
                           if (st.type == DG_ITM_REALEDIT || st.type == DG_ITM_LENGTHEDIT || st.type == DG_ITM_ANGLEEDIT)
                               std::snprintf(value, sizeof value, "%g", st.realValue);
                           else
                               std::snprintf(value, sizeof value, "%d", static_cast<int>(st.value));
                           ctx.Say("item " + std::to_string(item) + " " + HostUI::ItemTypeName(st.type) + " " +
                                   Script::Shown(st.text) + " value " + value + " visible " + (st.visible ? "on" : "off") +
                                   " enabled " + (st.enabled ? "on" : "off") +
                                   (st.helpText.empty() ? std::string() : " help " + Script::Shown(st.helpText)));
                       }
                   }};

Registrar regClick{"dialog click", "DIALOG ITEM", "clicks an item (-1 = the close box)",
                   [](Context&, const Args& a) {
                       a.ExpectCount(2, 2, "dialog click DIALOG ITEM");
                       // Window and item are resolved inside the action, yet their errors arrive
                       // unchanged, because UserAction passes Error through.
                       UserAction([&] { HostUI::Click(Window(a, 0), ItemArg(a, 1)); });
                   }};

Registrar regClose{"dialog close", "DIALOG", "clicks the close box of a window", [](Context&, const Args& a) {
                       a.ExpectCount(1, 1, "dialog close DIALOG");
                       // Takes the same path as clicking an item, with the toolkit's pseudo item
                       // for the close box in place of an item number. The window's callback sees
                       // it as a click, in contrast to "dialog request-close".
                       UserAction([&] { HostUI::Click(Window(a, 0), DG_CLOSEBOX); });
                   }};

Registrar regRequestClose{"dialog request-close", "DIALOG",
                          "asks a modal dialog to close (close request; its answer closes it)",
                          [](Context&, const Args& a) {
                              a.ExpectCount(1, 1, "dialog request-close DIALOG");
                              // A request can be turned down, so the dialog may still be open
                              // afterwards. For windows with the recording callback of this file,
                              // the answer is the number set with "probe close-answer", and 0
                              // keeps the dialog open.
                              UserAction([&] { HostUI::RequestClose(Window(a, 0)); });
                          }};

Registrar regRow{"dialog row", "DIALOG ITEM ROW [X]", "clicks row ROW of a list at x position X",
                 [](Context&, const Args& a) {
                     a.ExpectCount(3, 4, "dialog row DIALOG ITEM ROW [X]");
                     UserAction([&] {
                         // Without X the click lands at x position 0. The x matters to callbacks
                         // that ask which part of the row was hit; ProbeItemDetail logs it
                         // together with the row.
                         HostUI::ClickListRow(Window(a, 0), ItemArg(a, 1), ToShort(a.Int(2, "a row"), "row"),
                                              ToShort(a.IntOr(3, 0), "x"));
                     });
                 }};

Registrar regRows{"dialog select-rows", "DIALOG ITEM ROW...", "selects list rows (change message)",
                  [](Context&, const Args& a) {
                      // Two arguments are enough: without any ROW the host receives an empty list
                      // of rows. That is why the count is tested by hand here, as there is no
                      // upper limit either.
                      if (a.Count() < 2) throw Error("usage: dialog select-rows DIALOG ITEM ROW...");
                      std::vector<short> rows;
                      for (std::size_t i = 2; i < a.Count(); ++i) rows.push_back(ToShort(a.Int(i, "a row"), "row"));
                      UserAction([&] { HostUI::SelectListRows(Window(a, 0), ItemArg(a, 1), rows); });
                  }};

Registrar regType{"dialog type", "DIALOG ITEM TEXT [expect=ok|refused]",
                  "types TEXT into an edit field (change message); expect=refused: the field must refuse it and keep its value",
                  [](Context&, const Args& args) {
                      // The positional view leaves out expect=, so the indices 0 to 2 are window,
                      // item and text wherever the option stands on the line. The option itself is
                      // read from the full args.
                      Args a = args.Positional({"expect"});
                      a.ExpectCount(3, 3, "dialog type DIALOG ITEM TEXT [expect=ok|refused]");
                      const bool refusal = Script::ExpectsRefusal(args.Option("expect"));
                      // Window and item are resolved once, ahead of the action, since the item
                      // number is needed again for the message after it.
                      const short window = Window(a, 0);
                      const short item = ItemArg(a, 1);
                      const std::string& text = a.Str(2, "a text");
                      bool refused = false;
                      UserAction([&] {
                          // Only the field's refusal of the value answers expect=refused; a window or item
                          // the user cannot type into fails the line either way.
                          try {
                              HostUI::TypeText(window, item, text);
                          } catch (const HostUI::RefusedValue&) {
                              // Without expect=refused the exception goes on to UserAction, which
                              // treats it like any other refusal of the host. With it, the refusal
                              // is the wanted result and is merely noted, so that the test after
                              // the action can tell it from an accepted value.
                              if (!refusal) throw;
                              refused = true;
                          }
                      });
                      // Tested after the action, because acceptance shows itself only by TypeText
                      // returning normally. By then the field has already taken the text, and the
                      // message says so.
                      if (refusal && !refused) throw Error("item " + std::to_string(item) + " of window " + a.Str(0, "") + " took " + Shown(text) +
                                               ", expected the field to refuse it");
                  }};

Registrar regCheck{"dialog check", "DIALOG ITEM on|off", "sets a check box (change message)",
                   [](Context&, const Args& a) {
                       a.ExpectCount(3, 3, "dialog check DIALOG ITEM on|off");
                       // The word is parsed before the host is touched, so a misspelled state
                       // fails the line without sending a message to the window.
                       bool on = Script::ParseBool(a.Str(2, "on or off"), "on or off");
                       UserAction([&] { HostUI::SetCheck(Window(a, 0), ItemArg(a, 1), on); });
                   }};

Registrar regRadio{"dialog radio", "DIALOG ITEM", "selects a radio button (change message)",
                   [](Context&, const Args& a) {
                       a.ExpectCount(2, 2, "dialog radio DIALOG ITEM");
                       UserAction([&] { HostUI::SelectRadio(Window(a, 0), ItemArg(a, 1)); });
                   }};

Registrar regPopup{"dialog popup", "DIALOG ITEM POS", "selects entry POS (1-based) of a pop-up (change message)",
                   [](Context&, const Args& a) {
                       a.ExpectCount(3, 3, "dialog popup DIALOG ITEM POS");
                       UserAction([&] {
                           // The position counts from 1, as in the toolkit, and is range-checked
                           // just for fitting a short. Whether the pop-up has that many entries is
                           // for the host to decide.
                           HostUI::SelectPopup(Window(a, 0), ItemArg(a, 1), ToShort(a.Int(2, "an entry"), "entry"));
                       });
                   }};

Registrar regRoll{"dialog rolldown", "DIALOG ITEM", "toggles a roll-down header (change message only)",
                  [](Context&, const Args& a) {
                      a.ExpectCount(2, 2, "dialog rolldown DIALOG ITEM");
                      UserAction([&] { HostUI::ToggleRollDown(Window(a, 0), ItemArg(a, 1)); });
                  }};

Registrar regTab{"dialog tab", "DIALOG ITEM TAB", "selects a tab of a tab control (change message only)",
                 [](Context&, const Args& a) {
                     a.ExpectCount(3, 3, "dialog tab DIALOG ITEM TAB");
                     UserAction([&] { HostUI::SelectTab(Window(a, 0), ItemArg(a, 1), ToShort(a.Int(2, "a tab"), "tab")); });
                 }};

Registrar regResize{"dialog resize", "DIALOG WIDTH HEIGHT", "the user resizes a window (messages 13, then 12)",
                    [](Context&, const Args& a) {
                        a.ExpectCount(3, 3, "dialog resize DIALOG WIDTH HEIGHT");
                        UserAction([&] {
                            HostUI::Resize(Window(a, 0), ToShort(a.Int(1, "a width"), "width"),
                                           ToShort(a.Int(2, "a height"), "height"));
                        });
                    }};

Registrar regMove{"dialog move", "DIALOG LEFT TOP", "the user moves a window", [](Context&, const Args& a) {
                      a.ExpectCount(3, 3, "dialog move DIALOG LEFT TOP");
                      UserAction([&] {
                          HostUI::Move(Window(a, 0), ToShort(a.Int(1, "left"), "left"), ToShort(a.Int(2, "top"), "top"));
                      });
                  }};

Registrar regDock{"dialog dock", "DIALOG on|off", "docks or undocks a palette", [](Context&, const Args& a) {
                      a.ExpectCount(2, 2, "dialog dock DIALOG on|off");
                      // Parsed ahead of the action for the same reason as in "dialog check": a bad
                      // word must not leave the palette half handled.
                      bool on = Script::ParseBool(a.Str(1, "on or off"), "on or off");
                      UserAction([&] { HostUI::SetDocked(Window(a, 0), on); });
                  }};

Registrar regMouse{"mouse", "X Y", "sets the mouse position (screen pixels)", [](Context&, const Args& a) {
                       a.ExpectCount(2, 2, "mouse X Y");
                       HostUI::SetMousePosition(ToShort(a.Int(0, "x"), "x"), ToShort(a.Int(1, "y"), "y"));
                   }};

Registrar regPalMsg{"palette message", "REFERENCE-ID MESSAGE",
                    "sends a palette-manager message (1 close, 2 hide, 3 show, 4 disable, 5 enable, 6 open, 7 visible?)",
                    [](Context& ctx, const Args& a) {
                        a.ExpectCount(2, 2, "palette message REFERENCE-ID MESSAGE");
                        auto ref = static_cast<Int32>(a.Int(0, "a reference id"));
                        auto msg = a.Int(1, "a message (1..7)");
                        // The number is checked before it is cast to the enumeration, so a value
                        // such as 0 or 8 cannot reach the palette's handler as a message that does
                        // not exist.
                        if (msg < 1 || msg > 7) throw Error("palette messages are 1..7");
                        bool visible = false;
                        UserAction([&] { visible = HostUI::SendPaletteMessage(ref, static_cast<API_PaletteMessageID>(msg)); });
                        // Message 7 is a question, the others are orders. $visible is therefore
                        // written for 7 alone and keeps its earlier value after any other message.
                        if (msg == 7) ctx.vars["visible"] = visible ? "1" : "0";
                    }};

Registrar regPalAll{"palette broadcast", "MESSAGE", "sends a palette-manager message to every registered palette",
                    [](Context&, const Args& a) {
                        a.ExpectCount(1, 1, "palette broadcast MESSAGE");
                        auto msg = a.Int(0, "a message (1..7)");
                        // Same limits as for a single palette. No result is offered here: with
                        // several palettes answering, one $visible would not say whose answer it
                        // holds.
                        if (msg < 1 || msg > 7) throw Error("palette messages are 1..7");
                        HostUI::BroadcastPaletteMessage(static_cast<API_PaletteMessageID>(msg));
                    }};

Registrar regExpectPalReg{
    "expect palette-registered", "REFERENCE-ID [flags=N] | none",
    "fails unless a palette is registered with the palette manager under REFERENCE-ID (none: no palette at all)",
    [](Context&, const Args& args) {
        Args a = args.Positional({"flags"});
        a.ExpectCount(1, 1, "expect palette-registered REFERENCE-ID [flags=N]");
        // A copy or view of the registrations is fetched once and both forms of the command work
        // on it. The reference ids in it are compared as integers, without converting the script's
        // number to a smaller type first.
        auto regs = HostUI::RegisteredPalettes();
        // The word has to be handled before the argument is read as a number. In this form flags=
        // has nothing to be compared with and is not looked at.
        if (a.Str(0, "") == "none") {
            if (!regs.empty()) throw Error("expected no registered palette, found " + std::to_string(regs.size()));
            return;
        }
        auto ref = a.Int(0, "a reference id");
        for (const auto& r : regs) {
            // The first registration with the reference id decides the outcome: either its flags
            // differ and the line fails, or the line succeeds. The error at the end is reached
            // when no registration carries the id.
            if (r.referenceId != ref) continue;
            if (auto f = args.Option("flags"); f && Script::ParseInt(*f, "flags") != r.controlFlags)
                throw Error("palette " + std::to_string(ref) + " registered with flags " + std::to_string(r.controlFlags));
            return;
        }
        throw Error("no palette registered under " + std::to_string(ref));
    }};

// expect window RESID open|closed|visible|hidden|docked|undocked [count=N]
Registrar regExpectWindow{
    "expect window", "RESID open|closed|visible|hidden|docked|undocked [width=W] [height=H] [left=X] [top=Y] [title=T]",
    "checks the state of the window made from resource RESID", [](Context&, const Args& args) {
        Args a = args.Positional({"width", "height", "left", "top", "title"});
        a.ExpectCount(2, 2, "expect window RESID STATE");
        short res = ToShort(a.Int(0, "a resource id"), "resource id");
        const std::string& st = a.Str(1, "a state");
        short id = HostUI::FindWindow(res);
        // "closed" is the one state in which a missing window is a success, so it is settled first
        // and leaves the size, position and title options unchecked. All other states need a
        // window to look at.
        if (st == "closed") {
            if (id) throw Error("expected window " + std::to_string(res) + " to be closed, it is open");
            return;
        }
        // This comes before the state word is validated, so a misspelled state on a window that is
        // not open is reported as "not open" and not as an unknown state.
        if (!id) throw Error("expected window " + std::to_string(res) + " to be " + st + ", it is not open");
        HostUI::WindowInfo w;
        // The window's entry is copied out of the list, so the checks below all use one consistent
        // picture of it. The id comes from FindWindow, which looked the window up by resource.
        for (const auto& x : HostUI::Windows())
            if (x.id == id) w = x;
        if (st == "visible" && !w.visible) throw Error("window " + std::to_string(res) + " is hidden");
        if (st == "hidden" && w.visible) throw Error("window " + std::to_string(res) + " is visible");
        if (st == "docked" && !w.docked) throw Error("window " + std::to_string(res) + " is not docked");
        if (st == "undocked" && w.docked) throw Error("window " + std::to_string(res) + " is docked");
        if (st != "open" && st != "visible" && st != "hidden" && st != "docked" && st != "undocked")
            throw Error("unknown window state \"" + st + "\"");
        // Compares a number when its option is present and does nothing otherwise. With width=300
        // on a window 280 wide, it reports "expected width 300, got 280" behind the window's
        // resource id.
        auto num = [&](const char* key, int have) {
            if (auto v = args.Option(key); v && Script::ParseInt(*v, key) != have)
                throw Error("window " + std::to_string(res) + ": expected " + key + " " + *v + ", got " + std::to_string(have));
        };
        num("width", w.width);
        num("height", w.height);
        num("left", w.left);
        num("top", w.top);
        // The title must match completely, unlike in "expect alert" and "expect prompt", where a
        // part of the text is enough.
        if (auto t = args.Option("title"); t && *t != w.title)
            throw Error("window " + std::to_string(res) + ": expected title " + Shown(*t) + ", got " + Shown(w.title));
    }};

Registrar regExpectWindowTitle{"expect title", "DIALOG TEXT", "checks a window's title", [](Context&, const Args& a) {
                                   a.ExpectCount(2, 2, "expect title DIALOG TEXT");
                                   short id = Window(a, 0);
                                   // The title is read through the toolkit call an add-on would
                                   // use and not from the host's window list. The comparison is
                                   // byte for byte on the UTF-8 text.
                                   std::string t = DGGetDialogTitle(id).ToUtf8();
                                   if (t != a.Str(1, "a title"))
                                       throw Error("expected title " + Shown(a.Str(1, "")) + ", got " + Shown(t));
                               }};

// expect item DIALOG ITEM key=value ...
Registrar regExpectItem{
    "expect item", "DIALOG ITEM [enabled=on|off] [visible=on|off] [text=T] [value=N] [real=X] [popup=A|B] "
                   "[selected=N] [rows=N] [row=R:TEXT] [selrows=1,3|none] [icon=N] [help=N] [helptext=T] [focus=on|off] [left=N] [top=N] "
                   "[right=N] [bottom=N] [color=R:r,g,b]",
    "checks the state of an item", [](Context&, const Args& args) {
        // Each property name appears twice, here and in the chain of comparisons below. Here it is
        // kept out of the positional arguments, there it is checked, so a new property has to be
        // added in both places.
        Args a = args.Positional({"enabled", "visible", "focus", "text", "value", "real", "popup", "selected", "rows", "row",
                                  "selrows", "color", "icon", "help", "helptext", "left", "top", "right", "bottom"});
        a.ExpectCount(2, 2, "expect item DIALOG ITEM key=value...");
        short id = Window(a, 0);
        short item = ItemArg(a, 1);
        HostUI::ItemState st;
        // One snapshot of the item serves all properties on the line. The focus is the exception,
        // because it is asked from the host when its turn comes.
        if (!HostUI::GetItemState(id, item, &st)) throw Error("window " + a.Str(0, "") + " has no item " + a.Str(1, ""));
        std::string where = "item " + std::to_string(item) + " of window " + a.Str(0, "");
        // This helper leaves by throwing every time. The row and color branches depend on that:
        // they call it for a row number out of range and then index the rows without a further
        // test.
        auto mismatch = [&](const std::string& key, const std::string& want, const std::string& got) {
            throw Error(where + ": expected " + key + " " + want + ", got " + got);
        };
        for (const auto& tok : args.Tokens()) {
            // Tokens marked as quoted and tokens without "=" are not properties. The window and
            // the item number are passed over this way, as they were already read above.
            if (tok.quoted) continue;
            auto eq = tok.text.find('=');
            if (eq == std::string::npos) continue;
            // The split is made at the first "=", so the value may contain more of them: text=a=b
            // yields the key "text" and the value "a=b".
            std::string key = tok.text.substr(0, eq), val = tok.text.substr(eq + 1);
            if (key == "enabled") {
                if (Script::ParseBool(val, key.c_str()) != st.enabled) mismatch(key, val, st.enabled ? "on" : "off");
            } else if (key == "visible") {
                if (Script::ParseBool(val, key.c_str()) != st.visible) mismatch(key, val, st.visible ? "on" : "off");
            } else if (key == "focus") {
                bool f = HostUI::HasFocus(id, item);
                if (Script::ParseBool(val, key.c_str()) != f) mismatch(key, val, f ? "on" : "off");
            } else if (key == "text") {
                if (val != st.text) mismatch(key, Shown(val), Shown(st.text));
            } else if (key == "value") {
                if (Script::ParseInt(val, "value") != st.value) mismatch(key, val, std::to_string(st.value));
            } else if (key == "real") {
                double want = Script::ParseReal(val, "real");
                // The tolerance is absolute and absorbs rounding from parsing and storing. The
                // message prints six decimals, so a difference further back, such as 1.0000001
                // against 1, shows as "got 1.000000".
                if (std::abs(want - st.realValue) > 1e-9) mismatch(key, val, std::to_string(st.realValue));
            } else if (key == "popup") {
                // The whole list of entries is compared, in order. A pop-up with entries A and B
                // matches popup=A|B but neither popup=A nor popup=B|A.
                if (val != Join(st.popupItems)) mismatch(key, Shown(val), Shown(Join(st.popupItems)));
            } else if (key == "selected") {
                if (Script::ParseInt(val, "selected") != st.popupSelected) mismatch(key, val, std::to_string(st.popupSelected));
            } else if (key == "rows") {
                if (Script::ParseCount(val, "rows") != static_cast<std::int64_t>(st.rows.size()))
                    mismatch(key, val, std::to_string(st.rows.size()));
            } else if (key == "row") {
                // The first colon ends the row number and everything behind it is text, so
                // row=2:a:b looks for "a:b" in row 2. Cells of a multi-column row are joined by
                // "|" before the comparison.
                auto colon = val.find(':');
                if (colon == std::string::npos) throw Error("row=R:TEXT (cells joined by |)");
                auto r = Script::ParseInt(val.substr(0, colon), "row");
                // Rows count from 1 in scripts and from 0 in the vector, hence the limits here and
                // the r - 1 in the next step. An empty list has no valid row, so any number is
                // refused.
                if (r < 1 || r > static_cast<std::int64_t>(st.rows.size())) mismatch("row", std::to_string(r), "no such row");
                std::string got = Join(st.rows[static_cast<std::size_t>(r - 1)].cells);
                if (got != val.substr(colon + 1)) mismatch("row " + std::to_string(r), Shown(val.substr(colon + 1)), Shown(got));
            } else if (key == "selrows") {
                // "none" (or nothing) for a list without a selected row
                std::string got;
                // Builds the list in ascending order without spaces: with rows 1 and 3 selected it
                // is "1,3". The comparison is made on text, so the script has to write the numbers
                // in the same form.
                for (std::size_t r = 0; r < st.rows.size(); ++r)
                    if (st.rows[r].selected) got += (got.empty() ? "" : ",") + std::to_string(r + 1);
                if (got.empty()) got = "none";
                if (got != (val.empty() ? "none" : val)) mismatch(key, val, got);
            } else if (key == "color") {
                auto colon = val.find(':');
                if (colon == std::string::npos) throw Error("color=R:r,g,b");
                auto r = Script::ParseInt(val.substr(0, colon), "row");
                if (r < 1 || r > static_cast<std::int64_t>(st.rows.size())) mismatch("row", std::to_string(r), "no such row");
                const auto& row = st.rows[static_cast<std::size_t>(r - 1)];
                // The three components are compared as text, without spaces or leading zeros: a
                // red row gives "255,0,0" if its components are 255, 0 and 0, and color=1:255, 0,
                // 0 would not match.
                std::string got = std::to_string(row.r) + "," + std::to_string(row.g) + "," + std::to_string(row.b);
                if (got != val.substr(colon + 1)) mismatch("colour of row " + std::to_string(r), val.substr(colon + 1), got);
            } else if (key == "icon") {
                if (Script::ParseInt(val, "icon") != st.iconId) mismatch(key, val, std::to_string(st.iconId));
            } else if (key == "help") {
                if (Script::ParseInt(val, "help") != st.helpIndex) mismatch(key, val, std::to_string(st.helpIndex));
            } else if (key == "helptext") {
                if (val != st.helpText) mismatch(key, Shown(val), Shown(st.helpText));
            } else if (key == "left" || key == "top" || key == "right" || key == "bottom") {
                // The last choice needs no test of its own, because the condition of this branch
                // admits just the four edge names and three of them are handled before it.
                int got = key == "left" ? st.left : key == "top" ? st.top : key == "right" ? st.right : st.bottom;
                if (Script::ParseInt(val, key.c_str()) != got) mismatch(key, val, std::to_string(got));
            } else {
                // A misspelled property must fail. If it were ignored, the line would pass
                // although it checked nothing.
                throw Error("unknown item property \"" + key + "\"");
            }
        }
    }};

Registrar regItemVar{"dialog read", "DIALOG ITEM NAME", "stores the text of an item in the variable NAME",
                     [](Context& ctx, const Args& a) {
                         a.ExpectCount(3, 3, "dialog read DIALOG ITEM NAME");
                         HostUI::ItemState st;
                         // Window and item are resolved as for any other command, so a closed
                         // window and a missing item give different errors.
                         if (!HostUI::GetItemState(Window(a, 0), ItemArg(a, 1), &st)) throw Error("no such item");
                         ctx.vars[a.Str(2, "a name")] = st.text;
                     }};

// ---- modal dialogs ----------------------------------------------------------------------------------------------

Registrar regModal{"modal", "RESID LINE...",
                   "queues a script for the next modal dialog RESID: each LINE (quoted) runs while it is open; "
                   "$modal names the dialog",
                   [](Context& ctx, const Args& a) {
                       // A script without lines would be used up by the dialog without doing
                       // anything, so at least one line is required.
                       if (a.Count() < 2) throw Error("usage: modal RESID \"LINE\" ...");
                       ModalScript ms;
                       ms.resId = ToShort(a.Int(0, "a resource id"), "resource id");
                       // The lines are stored as text and executed when the dialog opens. A
                       // mistake in one of them therefore shows up at that point, with the
                       // position recorded here added to the message.
                       for (std::size_t i = 1; i < a.Count(); ++i) ms.lines.push_back(a.Str(i, "a line"));
                       ms.where = ctx.Where();
                       ModalQueue().push_back(std::move(ms));
                   }};

// ---- alerts ---------------------------------------------------------------------------------------------------------

Registrar regAlert{"alert answer", "BUTTON [type=N] [text=T]",
                   "queues the answer to the next alert (BUTTON 1..3); type and text are checked when given",
                   [](Context& ctx, const Args& args) {
                       Args a = args.Positional({"type", "text"});
                       a.ExpectCount(1, 1, "alert answer BUTTON [type=N] [text=T]");
                       HostUI::AlertAnswer ans;
                       ans.button = ToShort(a.Int(0, "a button (1..3)"), "button");
                       // Checked while queuing, so that the error points to the line with the
                       // mistake and not to the later one that shows the alert.
                       if (ans.button < 1 || ans.button > 3) throw Error("alert buttons are 1..3");
                       // Type and text are filled in when the script names them. A field left
                       // alone keeps its default and so asks for no check; a check that fails is
                       // raised later by the AfterAction hook.
                       if (auto t = args.Option("type")) ans.type = ToShort(Script::ParseInt(*t, "type"), "type");
                       if (auto t = args.Option("text")) ans.text = *t;
                       // The label repeats the command with its arguments and position. It is what
                       // identifies this answer if the script ends without an alert having used
                       // it.
                       HostUI::QueueAlertAnswer(ans, "alert answer " + args.Rest(0) + " (" + ctx.Where() + ")");
                   }};

Registrar regExpectAlert{"expect alert", "TEXT [count=N]",
                         "fails unless an alert shown so far contains TEXT in its title or texts",
                         [](Context&, const Args& args) {
                             Args a = args.Positional({"count"});
                             a.ExpectCount(1, 1, "expect alert TEXT [count=N]");
                             const std::string& t = a.Str(0, "a text");
                             std::size_t n = 0;
                             // Each alert counts once, even when the text occurs in its title and
                             // in its body. The search distinguishes upper and lower case.
                             for (const auto& al : HostUI::Alerts())
                                 if (al.title.find(t) != std::string::npos || al.largeText.find(t) != std::string::npos ||
                                     al.smallText.find(t) != std::string::npos)
                                     ++n;
                             // With count= the number must match exactly, so count=0 is the way to
                             // demand that no such alert was shown. Without it, one or more will
                             // do.
                             if (auto c = args.Option("count")) {
                                 if (static_cast<std::int64_t>(n) != Script::ParseCount(*c, "a count"))
                                     throw Error("expected " + *c + " alerts mentioning \"" + t + "\", found " + std::to_string(n));
                             } else if (n == 0) {
                                 throw Error("expected an alert mentioning \"" + t + "\", none was shown");
                             }
                         }};

Registrar regExpectAlerts{"expect alerts", "N", "fails unless exactly N alerts were shown so far",
                          [](Context&, const Args& a) {
                              a.ExpectCount(1, 1, "expect alerts N");
                              auto n = Script::ParseCount(a.Str(0, "a count"), "a count");
                              // Counts everything since the host began its list, not since the
                              // last check, so a later "expect alerts" in the same script has to
                              // include the alerts already expected earlier.
                              if (n != static_cast<std::int64_t>(HostUI::Alerts().size()))
                                  throw Error("expected " + std::to_string(n) + " alerts, " +
                                              std::to_string(HostUI::Alerts().size()) + " were shown");
                          }};

Registrar regExpectReport{"expect report", "TEXT", "fails unless a report line contains TEXT",
                          [](Context&, const Args& a) {
                              a.ExpectCount(1, 1, "expect report TEXT");
                              // One matching line is enough and ends the search with success. The
                              // error after the loop is thus reached when no line matches,
                              // including when nothing was reported at all.
                              for (const auto& r : HostUI::Reports())
                                  if (r.find(a.Str(0, "a text")) != std::string::npos) return;
                              throw Error("expected a report line containing \"" + a.Str(0, "") + "\"");
                          }};

// ---- input ----------------------------------------------------------------------------------------------------

Registrar regClickIn{"input click", "X Y [Z] [on=GUID] [neig=N] [auto]",
                     "queues a click of the next point or line input; on= names the element hit, auto asks the "
                     "hit test",
                     [](Context& ctx, const Args& args) {
                         Args a = args.Positional({"on", "neig"});
                         bool autoHit = false;
                         std::vector<Script::Token> nums;
                         // The word "auto" may stand anywhere on the line, so it is sorted out
                         // first and the other tokens form a new argument list. For "input click 1
                         // 2 auto" that list holds two numbers, and "auto" is not mistaken for a z
                         // value. A quoted "auto" is not taken as the keyword.
                         for (const auto& t : a.Tokens()) {
                             if (!t.quoted && t.text == "auto") autoHit = true;
                             else nums.push_back(t);
                         }
                         Args n(nums);
                         n.ExpectCount(2, 3, "input click X Y [Z] [on=GUID] [auto]");
                         HostUI::InputAction act;
                         act.kind = HostUI::InputAction::Click;
                         // hasZ goes into the action along with the position, so the input can
                         // tell a click with an explicit height of 0 from one without any height.
                         act.pos = Coord(n, 0, &act.hasZ);
                         act.autoHit = autoHit;
                         act.label = "input click " + args.Rest(0) + " (" + ctx.Where() + ")";
                         // The element stays at its default unless on= names one, and the same
                         // holds for neig=. Both come from the full args, since the positional
                         // view has left them out.
                         if (auto on = args.Option("on")) act.element = Script::ParseGuid(*on);
                         if (auto ng = args.Option("neig")) act.neigId = static_cast<Int32>(Script::ParseInt(*ng, "neig"));
                         HostUI::QueueInput(act);
                     }};

Registrar regMoveIn{"input move", "X Y [Z]", "queues a cursor move during the next input (rubber-line callback)",
                    [](Context& ctx, const Args& a) {
                        a.ExpectCount(2, 3, "input move X Y [Z]");
                        HostUI::InputAction act;
                        act.kind = HostUI::InputAction::Move;
                        act.label = "input move " + a.Rest(0) + " (" + ctx.Where() + ")";
                        // As with a click, the presence of a height is recorded. A move does not
                        // finish the input; it feeds the callback that draws the rubber line, for
                        // example ProbeRubberLine in this file.
                        act.pos = Coord(a, 0, &act.hasZ);
                        HostUI::QueueInput(act);
                    }};

Registrar regCancelIn{"input cancel", "", "queues a cancel of the next input", [](Context& ctx, const Args& a) {
                          // The cancel takes its place in the same queue as clicks and moves, so
                          // moves queued ahead of it are played first.
                          a.ExpectCount(0, 0, "input cancel");
                          HostUI::InputAction act;
                          act.kind = HostUI::InputAction::Cancel;
                          act.label = "input cancel (" + ctx.Where() + ")";
                          HostUI::QueueInput(act);
                      }};

Registrar regDoIn{"input do", "LINE...", "queues script lines to run while an input waits (palette actions)",
                  [](Context& ctx, const Args& a) {
                      if (a.Count() < 1) throw Error("usage: input do \"LINE\" ...");
                      // The position is taken now and copied into each action, because ctx will
                      // have moved on to another line by the time the action runs.
                      std::string where = ctx.Where();
                      for (std::size_t i = 0; i < a.Count(); ++i) {
                          std::string line = a.Str(i, "a line");
                          // Each line becomes an action of its own, so two lines take two places
                          // in the queue and each is reported separately if it is not used. File
                          // dialog lines differ: they are run together by a single callback.
                          HostUI::InputAction act;
                          act.kind = HostUI::InputAction::Action;
                          act.label = "input do " + Script::Shown(line) + " (" + where + ")";
                          // Line and position are captured by value. They are local to this
                          // command, which has long returned when the input calls the action.
                          act.action = [line, where]() {
                              if (!g_ctx) return;
                              try {
                                  RunNested(*g_ctx, line);
                              } catch (const Error& e) {
                                  throw Error("in the input action queued at " + where + ": " + e.what());
                              }
                          };
                          HostUI::QueueInput(act);
                      }
                  }};

// The clicks of a polygon or polyline input: X Y pairs; "arc=ANGLE" before a pair makes the edge that
// leads to that point an arc of that signed angle (radians, counter-clockwise positive); after the last
// pair of a polygon it makes the closing edge one.
void QueuePoly(const Context& ctx, const Args& args, bool close)
{
    const char* usage = close ? "usage: input polygon X1 Y1 [arc=ANGLE] X2 Y2 ... [arc=ANGLE]"
                              : "usage: input polyline X1 Y1 [arc=ANGLE] X2 Y2 ...";
    // The result is not used, because the position of an arc= among the coordinates carries
    // meaning and the positional view would lose it. The loop below goes through the tokens in
    // their written order.
    args.Positional({"arc"});
    HostUI::InputAction act;
    act.kind = HostUI::InputAction::Poly;
    act.closePoly = close;
    act.label = std::string(close ? "input polygon " : "input polyline ") + args.Rest(0) + " (" + ctx.Where() + ")";
    std::vector<double> nums;
    // An arc angle that was read but not yet assigned to an edge. It waits for the next complete
    // pair or, at the end of a polygon, for the closing edge.
    std::optional<double> arc;
    for (const Script::Token& t : args.Tokens()) {
        if (!t.quoted && t.text.rfind("arc=", 0) == 0) {
            // Refuses two angles in a row, since the first would have no edge, and an angle
            // between an x and its y. An even count of numbers means that the last pair is
            // complete.
            if (arc || nums.size() % 2 != 0) throw Error("arc= stands between two points, before the point its edge leads to");
            double angle = Script::ParseReal(t.text.substr(4), "an arc angle");
            // 0 is refused because a stored 0 means a straight edge. From a full turn on, about
            // 6.283 radians, the angle no longer describes a single arc between two points, so 7
            // is refused and -3 is accepted.
            if (angle == 0.0 || std::fabs(angle) >= 2 * std::numbers::pi)
                throw Error("an arc angle lies between -2 pi and 2 pi and is not 0, got " + t.text.substr(4));
            arc = angle;
            continue;
        }
        // An even count so far means that an x comes next, an odd count a y. This just chooses the
        // name used in the message when the number cannot be parsed.
        nums.push_back(Script::ParseReal(t.text, nums.size() % 2 == 0 ? "x" : "y"));
        // The pair is complete. Point and angle are pushed together, so arcs[i] belongs to the
        // edge leading to points[i], and the pending angle is cleared so it is not used twice. An
        // angle ahead of the first pair bends the edge from the input's start point.
        if (nums.size() % 2 == 0) {
            act.points.push_back(API_Coord3D{nums[nums.size() - 2], nums.back(), 0.0});
            act.arcs.push_back(arc.value_or(0.0));
            arc.reset();
        }
    }
    // Catches both a line without coordinates and a last x without y. It has to come after the
    // loop, as the count is not known before.
    if (nums.empty() || nums.size() % 2 != 0) throw Error(usage);
    if (arc && !close) throw Error("a polyline has no closing edge: arc= after its last point");
    // Adds the edge behind the last point, so there is one angle more than there are points. For
    // "4 0 arc=1.5 4 3" the points are (4,0) and (4,3) and the angles 0, 1.5 and 0. A polyline
    // gets 0 here, since the line above has refused anything else.
    act.arcs.push_back(arc.value_or(0.0));
    // When all edges are straight the list is emptied, so an empty list stands for "no arcs" and a
    // filled one contains at least one angle that is not 0.
    if (std::all_of(act.arcs.begin(), act.arcs.end(), [](double x) { return x == 0.0; })) act.arcs.clear();
    HostUI::QueueInput(act);
}

Registrar regPolyIn{"input polygon", "X1 Y1 [arc=ANGLE] X2 Y2 ... [arc=ANGLE]",
                    "queues the clicks of the next polygon input after its start point; the user closes the polygon; "
                    "arc=ANGLE makes the edge to the next point (or, last, the closing edge) an arc",
                    [](Context& ctx, const Args& a) { QueuePoly(ctx, a, true); }};
Registrar regPolylineIn{"input polyline", "X1 Y1 [arc=ANGLE] X2 Y2 ...",
                        "queues the clicks of the next polygon input after its start point, left open; arc=ANGLE "
                        "makes the edge to the next point an arc",
                        [](Context& ctx, const Args& a) { QueuePoly(ctx, a, false); }};

Registrar regExpectPrompt{"expect prompt", "TEXT", "fails unless an input was shown with a prompt containing TEXT",
                          [](Context&, const Args& a) {
                              a.ExpectCount(1, 1, "expect prompt TEXT");
                              // Looks through all inputs shown so far, including cancelled ones,
                              // and stops at the first prompt that contains the text.
                              for (const auto& r : HostUI::Inputs())
                                  if (r.prompt.find(a.Str(0, "a text")) != std::string::npos) return;
                              throw Error("no input prompt contained \"" + a.Str(0, "") + "\"");
                          }};

Registrar regExpectInputs{"expect inputs", "N [cancelled=M]", "fails unless N inputs ran so far (M of them cancelled)",
                          [](Context&, const Args& args) {
                              Args a = args.Positional({"cancelled"});
                              a.ExpectCount(1, 1, "expect inputs N [cancelled=M]");
                              auto n = Script::ParseCount(a.Str(0, "a count"), "a count");
                              const auto& in = HostUI::Inputs();
                              // The total is checked before the cancelled ones, so a wrong total
                              // is reported even when the number of cancelled inputs would be
                              // wrong too. Cancelled inputs are part of the total.
                              if (n != static_cast<std::int64_t>(in.size()))
                                  throw Error("expected " + std::to_string(n) + " inputs, " + std::to_string(in.size()) + " ran");
                              if (auto c = args.Option("cancelled")) {
                                  std::int64_t k = 0;
                                  // Adds the flag itself, which counts 1 for a cancelled input and
                                  // 0 for a completed one.
                                  for (const auto& r : in) k += r.cancelled;
                                  if (k != Script::ParseCount(*c, "a count"))
                                      throw Error("expected " + *c + " cancelled inputs, got " + std::to_string(k));
                              }
                          }};

Registrar regExpectRubber{"expect rubber-lines", "N", "fails unless N rubber lines were drawn so far",
                          [](Context&, const Args& a) {
                              a.ExpectCount(1, 1, "expect rubber-lines N");
                              auto n = Script::ParseCount(a.Str(0, "a count"), "a count");
                              if (n != static_cast<std::int64_t>(HostUI::RubberLines().size()))
                                  throw Error("expected " + std::to_string(n) + " rubber lines, " +
                                              std::to_string(HostUI::RubberLines().size()) + " were drawn");
                          }};

Registrar regExpectPending{"expect no-pending", "", "fails while queued alert answers, inputs, file answers, modal "
                                                    "scripts or settings dialog answers remain unused",
                           [](Context&, const Args&) {
                               // Uses the same list as the finish hook, but at a point the script
                               // chooses and with an error in any mode, whereas the finish hook
                               // only warns outside strict mode.
                               const std::vector<std::string> unused = UnusedAnswers();
                               if (!unused.empty()) throw Error("unused answers remain: " + JoinUnused(unused));
                           }};

Registrar regExpectProcess{"expect process", "TEXT", "fails unless a process-window call contains TEXT",
                           [](Context&, const Args& a) {
                               a.ExpectCount(1, 1, "expect process TEXT");
                               for (const auto& l : HostUI::ProcessWindowLog())
                                   if (l.find(a.Str(0, "a text")) != std::string::npos) return;
                               throw Error("no process-window call contained \"" + a.Str(0, "") + "\"");
                           }};

// ---- files -------------------------------------------------------------------------------------------------------

Registrar regFileAnswer{
    "file answer", "PATH [folder=DIR] [title=T] [LINE...]",
    "queues the answer of the next file dialog: PATH (relative to the work folder; its folder is made); "
    "folder= is the dialog's current folder afterwards; quoted LINEs run while the dialog shows, with $panel "
    "naming its panel",
    [](Context& ctx, const Args& args) {
        Args a = args.Positional({"folder", "title"});
        if (a.Count() < 1) throw Error("usage: file answer PATH [folder=DIR] [title=T] [LINE...]");
        HostUI::FileAnswer ans;
        // The path is made absolute and freed of "." and ".." by text alone, so the file need not
        // exist. "out/../a.csv" becomes a.csv in the work folder. The answer then no longer
        // depends on the current directory.
        ans.path = std::filesystem::absolute(ctx.WorkPath(a.Str(0, "a path"))).lexically_normal().string();
        ans.label = "file answer " + a.Str(0, "") + " (" + ctx.Where() + ")";
        if (auto f = args.Option("folder"))
            ans.folder = std::filesystem::absolute(ctx.WorkPath(*f)).lexically_normal().string();
        // The user chooses in folders that exist: the scratch file system makes them.
        std::error_code ec;
        // Creates the folder that holds the path and not the path itself, so an answer may name a
        // file that is still to be written. The overload with an error code is used so that a
        // failure does not throw from here.
        std::filesystem::create_directories(std::filesystem::path(ans.path).parent_path(), ec);
        if (!ans.folder.empty()) std::filesystem::create_directories(ans.folder, ec);
        // The title is compared when the dialog is shown, not now. A difference comes back through
        // the list of failed answer checks and fails the line that opened the dialog.
        if (auto t = args.Option("title")) ans.expectTitle = *t;
        std::vector<std::string> lines;
        for (std::size_t i = 1; i < a.Count(); ++i) lines.push_back(a.Str(i, "a line"));
        // The callback is set when there are lines to run; otherwise it stays empty, and the
        // dialog is answered without running any script.
        if (!lines.empty()) {
            std::string where = ctx.Where();
            ans.panelActions = [lines, where](short panelId) {
                if (!g_ctx) return;
                // Set before the first line so that all of them can address the panel by $panel.
                // The variable is not reset afterwards and keeps the number of the last panel.
                g_ctx->vars["panel"] = std::to_string(panelId);
                for (const auto& l : lines) {
                    try {
                        RunNested(*g_ctx, l);
                    } catch (const Error& e) {
                        // The exception ends the callback, so lines behind the failed one do not
                        // run. Position and original text are combined, because the top-level line
                        // is the one that opened the dialog.
                        throw Error("in the file-dialog action queued at " + where + ": " + e.what());
                    }
                }
            };
        }
        HostUI::QueueFileAnswer(ans);
    }};

Registrar regFileCancel{"file cancel", "", "queues a cancel of the next file dialog", [](Context& ctx, const Args& a) {
                            a.ExpectCount(0, 0, "file cancel");
                            HostUI::FileAnswer ans;
                            // A cancel carries no path, no expected title and no panel lines. It
                            // uses one place in the same queue as "file answer", so the order of
                            // both commands decides which dialog is cancelled.
                            ans.cancel = true;
                            ans.label = "file cancel (" + ctx.Where() + ")";
                            HostUI::QueueFileAnswer(ans);
                        }};

Registrar regExpectFileDialog{
    "expect file-dialog", "[title=T] [filters=N] [filter=I:TEXT] [selected=N] [start=DIR] [kind=open|save]",
    "checks the last file dialog shown", [](Context& ctx, const Args& args) {
        // The command takes options and no positional arguments, which makes a forgotten key, such
        // as a bare title, an error. The view is needed for this count alone; the options are read
        // from args.
        args.Positional({"title", "kind", "filters", "filter", "selected", "start"})
            .ExpectCount(0, 0, "expect file-dialog [title=T] [kind=open|save] [filters=N] [filter=I:TEXT] [selected=N] [start=DIR]");
        const auto& fd = HostUI::FileDialogs();
        if (fd.empty()) throw Error("no file dialog was shown");
        // Checks refer to the most recent dialog. To check an earlier one, the line has to stand
        // before the next dialog is opened.
        const auto& d = fd.back();
        if (auto t = args.Option("title"); t && *t != d.title)
            throw Error("expected file dialog title " + Shown(*t) + ", got " + Shown(d.title));
        if (auto k = args.Option("kind"); k && *k != d.kind) throw Error("expected a " + *k + " dialog, got " + d.kind);
        if (auto n = args.Option("filters"); n && Script::ParseCount(*n, "filters") != static_cast<std::int64_t>(d.filters.size()))
            throw Error("expected " + *n + " filters, got " + std::to_string(d.filters.size()) + ": " + Join(d.filters));
        if (auto s = args.Option("selected"); s && Script::ParseInt(*s, "selected") != d.selectedFilter)
            throw Error("expected filter " + *s + " selected, got " + std::to_string(d.selectedFilter));
        if (auto f = args.Option("filter")) {
            // Split at the first colon, so the filter's text may itself contain colons. The index
            // counts from 1: filter=2:TEXT is compared with the second entry, which is filters[1]
            // in the vector.
            auto colon = f->find(':');
            if (colon == std::string::npos) throw Error("filter=I:TEXT");
            auto i = Script::ParseInt(f->substr(0, colon), "filter index");
            if (i < 1 || i > static_cast<std::int64_t>(d.filters.size())) throw Error("no filter " + std::to_string(i));
            if (d.filters[static_cast<std::size_t>(i - 1)] != f->substr(colon + 1))
                throw Error("filter " + std::to_string(i) + " is " + Shown(d.filters[static_cast<std::size_t>(i - 1)]));
        }
        if (auto s = args.Option("start")) {
            // The folder is normalised in the same way as folder= of "file answer", so that both
            // spellings of one folder compare equal as text. start= without a value demands that
            // the dialog was given no start folder.
            std::string want = s->empty() ? std::string() : std::filesystem::absolute(ctx.WorkPath(*s)).lexically_normal().string();
            if (want != d.startFolder) throw Error("expected start folder \"" + want + "\", got \"" + d.startFolder + "\"");
        }
    }};

std::string ReadAll(const std::filesystem::path& p)
{
    // Binary mode keeps line ends as they are in the file. Size and content checks rely on that,
    // since they count and compare raw bytes.
    std::ifstream in(p, std::ios::binary);
    if (!in) throw Error("cannot read " + p.string());
    std::stringstream b;
    // For an empty file this sets the fail state of b, as no character was inserted, but b.str()
    // still gives the correct empty string. Testing b here would therefore reject empty files.
    b << in.rdbuf();
    return b.str();
}

Registrar regFileWrite{"file write", "PATH TEXT", "writes TEXT (\\n escapes) to a file of the work folder",
                       [](Context& ctx, const Args& a) {
                           a.ExpectCount(2, 2, "file write PATH TEXT");
                           auto p = ctx.WorkPath(a.Str(0, "a path"));
                           // The parent folders are created first, because opening a file for
                           // writing does not create them.
                           std::filesystem::create_directories(p.parent_path());
                           std::ofstream out(p, std::ios::binary | std::ios::trunc);
                           out << a.Str(1, "a text");
                           // One test covers opening and writing: a stream that failed to open
                           // stays in its fail state, and the output to it then does nothing.
                           if (!out) throw Error("cannot write " + p.string());
                       }};

Registrar regFileCopy{"file copy", "SOURCE DEST", "copies a file (SOURCE relative to the script) into the work folder",
                      [](Context& ctx, const Args& a) {
                          a.ExpectCount(2, 2, "file copy SOURCE DEST");
                          // Source and destination have different bases. The source lies beside
                          // the script and is treated as read-only input, while the copy lands in
                          // the work folder, where the other file commands look for it.
                          auto src = ctx.ScriptPath(a.Str(0, "a source file"));
                          auto dst = ctx.WorkPath(a.Str(1, "a destination"));
                          std::filesystem::create_directories(dst.parent_path());
                          std::error_code ec;
                          // Without overwrite_existing a second copy to the same destination would
                          // be an error. The error code is used instead of an exception so that
                          // the message can name the source.
                          std::filesystem::copy_file(src, dst, std::filesystem::copy_options::overwrite_existing, ec);
                          if (ec) throw Error("cannot copy " + src.string() + ": " + ec.message());
                      }};

Registrar regExpectFile{"expect file", "PATH exists|missing [size=N] [text=T] [contains=T] [lacks=T] [same=OTHER]",
                        "checks a file of the work folder (same=: byte for byte the content of file OTHER)",
                        [](Context& ctx, const Args& args) {
                            Args a = args.Positional({"size", "text", "contains", "lacks", "same"});
                            a.ExpectCount(2, 2, "expect file PATH exists|missing");
                            auto p = ctx.WorkPath(a.Str(0, "a path"));
                            // A folder of that name is not a regular file, so it counts as
                            // missing. It would make no sense to read its content below.
                            bool exists = std::filesystem::is_regular_file(p);
                            const std::string& st = a.Str(1, "exists or missing");
                            // For a missing file the line ends here, and options such as size= are
                            // not looked at, since there is nothing to compare them with.
                            if (st == "missing") {
                                if (exists) throw Error("expected " + p.string() + " not to exist");
                                return;
                            }
                            if (st != "exists") throw Error("expected exists or missing");
                            if (!exists) throw Error("expected " + p.string() + " to exist");
                            // The file is read once and all options are checked against the same
                            // bytes, so they cannot see different states of it.
                            std::string bytes = ReadAll(p);
                            if (auto s = args.Option("size"); s && Script::ParseCount(*s, "size") != static_cast<std::int64_t>(bytes.size()))
                                throw Error(p.string() + " has " + std::to_string(bytes.size()) + " bytes, expected " + *s);
                            if (auto t = args.Option("text"); t && *t != bytes)
                                throw Error(p.string() + " holds " + Shown(bytes) + ", expected " + Shown(*t));
                            if (auto t = args.Option("contains"); t && bytes.find(*t) == std::string::npos)
                                throw Error(p.string() + " does not contain \"" + *t + "\"");
                            if (auto t = args.Option("lacks"); t && bytes.find(*t) != std::string::npos)
                                throw Error(p.string() + " contains \"" + *t + "\"");
                            if (auto other = args.Option("same")) {
                                const auto q = ctx.WorkPath(*other);
                                if (!std::filesystem::is_regular_file(q)) throw Error("expected " + q.string() + " to exist");
                                const std::string theirs = ReadAll(q);
                                if (theirs != bytes) {
                                    // Ends up as the index of the first difference, counted from
                                    // 0. If one file is the beginning of the other, it is the
                                    // length of the shorter: "abc" against "abcd" differs from
                                    // byte 3.
                                    std::size_t at = 0;
                                    while (at < bytes.size() && at < theirs.size() && bytes[at] == theirs[at]) ++at;
                                    throw Error(p.string() + " differs from " + q.string() + " from byte " + std::to_string(at));
                                }
                            }
                        }};

Registrar regExpectPng{"expect png", "PATH WIDTH HEIGHT", "checks that a file is a PNG picture of that size",
                       [](Context& ctx, const Args& a) {
                           a.ExpectCount(3, 3, "expect png PATH WIDTH HEIGHT");
                           // Read with the standard library through ReadAll and not through the
                           // host's file classes, which are what an add-on would use.
                           std::string bytes = ReadAll(ctx.WorkPath(a.Str(0, "a path")));
                           HostIO::FaultPause pause;  // a picture fault injected for the add-on stays
                           GSPixMapHandle pm = GX::ImageBase::ConvertToPixMap(bytes.data(), static_cast<GS::USize>(bytes.size()));
                           if (!pm) throw Error(a.Str(0, "") + " is not a readable picture");
                           // Both sizes are taken and the picture is released before any of the
                           // checks below, because each of them may throw and would otherwise
                           // leave the picture allocated.
                           int w = GXGetGSPixMapWidth(pm), h = GXGetGSPixMapHeight(pm);
                           GXDeleteGSPixMap(pm);
                           // Decoding alone does not prove the format, so the signature is checked
                           // too: a PNG file starts with eight bytes, and the second to fourth are
                           // the letters PNG. The length is tested first, as compare throws when
                           // its start lies beyond the end.
                           if (bytes.size() < 8 || bytes.compare(1, 3, "PNG") != 0) throw Error(a.Str(0, "") + " is not a PNG file");
                           if (w != a.Int(1, "a width") || h != a.Int(2, "a height"))
                               throw Error(a.Str(0, "") + " is " + std::to_string(w) + " x " + std::to_string(h));
                       }};

Registrar regFault{"fault", "file-open|file-write|file-close|file-read|image-decode|image-zero-resolution|image-write|xml|"
                            "boolean [skip=N] [always]",
                   "injects a fault of host files, pictures, XML parsing or polygon Boolean operations", [](Context&, const Args& args) {
                       Args a = args.Positional({"skip"});
                       if (a.Count() < 1) throw Error("usage: fault KIND [skip=N] [always]");
                       // Built on the first use of the command and kept. The names are the ones
                       // listed in the usage text, so a new kind needs an entry in both.
                       static const std::map<std::string, HostIO::Fault> kinds = {
                           {"file-open", HostIO::Fault::FileOpen},
                           {"file-write", HostIO::Fault::FileWrite},
                           {"file-close", HostIO::Fault::FileClose},
                           {"file-read", HostIO::Fault::FileRead},
                           {"image-decode", HostIO::Fault::ImageDecode},
                           {"image-zero-resolution", HostIO::Fault::ImageZeroResolution},
                           {"image-write", HostIO::Fault::ImageWrite},
                           {"xml", HostIO::Fault::XmlParse},
                           {"boolean", HostIO::Fault::PolygonBoolean}};
                       auto k = kinds.find(a.Str(0, "a fault kind"));
                       if (k == kinds.end()) throw Error("unknown fault kind \"" + a.Str(0, "") + "\"");
                       // skip= has been left out of the positional view, so "always" is the second
                       // argument whether it is written before or after skip=. For "fault xml
                       // skip=2 always" the view holds "xml" and "always", and skip is 2.
                       bool always = a.Count() > 1 && a.Str(1, "") == "always";
                       int skip = 0;
                       if (auto s = args.Option("skip")) skip = static_cast<int>(Script::ParseInt(*s, "skip"));
                       HostIO::InjectFault(k->second, skip, always);
                   }};

Registrar regFaultClear{"fault clear", "", "removes every injected file, picture, XML and Boolean fault",
                        [](Context&, const Args&) { HostIO::ClearFaults(); }};

}  // namespace

// ---- probes: host-side stand-ins for an add-on, to exercise the interface from a script --------------------

namespace {

// One message as the recording callback received it, in the order of the callback's own
// parameters. Further message data is not kept.
struct ProbeMsg {
    short message, dialId, item;
};
// Filled by ProbeCallback for all probe windows together and read by "expect message". Only "probe
// clear" empties it, so counts span several windows and lines until then.
std::vector<ProbeMsg>& ProbeLog()
{
    static std::vector<ProbeMsg> v;
    return v;
}
// The answers to clicks and to close requests are shared by all windows with the recording
// callback, and they stay in force until a script sets them again. Both start at 0, which leaves a
// dialog open.
short g_probeAnswer = 0;
short g_probeCloseAnswer = 0;

// What an add-on reads back when a list, a pop-up or a tab control talks to it: the clicked row and x,
// the chosen entry, the selected rows, the tab shown.
void ProbeItemDetail(short message, short dialId, short item)
{
    // The same message number means different things for different kinds of item, so the type
    // decides which query is made. For other types nothing is logged beyond the line ProbeCallback
    // writes.
    const short type = DGGetItemType(dialId, item);
    const bool list = type == DG_ITM_LISTBOX || type == DG_ITM_LISTVIEW;
    const std::string what = "probe item " + std::to_string(item);
    if (message == DG_MSG_CLICK && list) {
        short x = 0;
        // Asked while the click message is being handled, just as an add-on would do in its
        // callback. The x position comes back through the pointer.
        const short row = DGListGetClickedRow(dialId, item, &x);
        HostEmu::Log(what + " clicked row " + std::to_string(row) + " at x " + std::to_string(x));
    } else if (message == DG_MSG_CHANGE && list) {
        // With nothing selected the buffer still gets one element, so that the call receives a
        // valid pointer and a length of at least 1. How many entries are filled is told by its
        // return value, and the loop below goes by that and not by the buffer's size.
        std::vector<short> rows(static_cast<std::size_t>(std::max<short>(DGListGetSelCount(dialId, item), 1)));
        const short n = DGListGetSelItems(dialId, item, rows.data(), static_cast<short>(rows.size()));
        std::string sel;
        // Selected rows 2 and 5 are logged as "2,5". An empty result is logged as "none", so the
        // line in the log is never left without a value.
        for (short i = 0; i < n; ++i) sel += (i ? "," : "") + std::to_string(rows[static_cast<std::size_t>(i)]);
        HostEmu::Log(what + " selects rows " + (sel.empty() ? "none" : sel));
    } else if (message == DG_MSG_CHANGE && type == DG_ITM_POPUPCONTROL) {
        HostEmu::Log(what + " selects entry " + std::to_string(DGPopUpGetSelected(dialId, item)) + " \"" +
                     DGGetItemText(dialId, item).ToUtf8() + "\"");
    } else if (message == DG_MSG_CHANGE && type == DG_ITM_TABCONTROL) {
        HostEmu::Log(what + " shows tab " + std::to_string(DGGetItemValLong(dialId, item)));
    }
}

short ProbeCallback(short message, short dialId, short item, DGUserData, DGMessageData)
{
    // The message is recorded and logged first, so it is on record even if one of the queries that
    // follow fails, and in the log its details stand below it.
    ProbeLog().push_back({message, dialId, item});
    HostEmu::Log("probe message " + std::to_string(message) + " item " + std::to_string(item));
    ProbeItemDetail(message, dialId, item);
    // Clicks and close requests are the messages whose answer a script can choose. The return
    // value can end a dialog, so all other messages get 0.
    if (message == DG_MSG_CLICK) return g_probeAnswer;
    if (message == DG_MSG_CLOSEREQUEST) return g_probeCloseAnswer;
    return 0;
}

Registrar regProbeOpen{"probe open", "RESID [modeless]",
                       "opens a window from a resource with a recording callback (as a palette, or modeless); "
                       "$window names it",
                       [](Context& ctx, const Args& a) {
                           a.ExpectCount(1, 2, "probe open RESID [modeless]");
                           short res = ToShort(a.Int(0, "a resource id"), "resource id");
                           // The second argument chooses between two toolkit calls. They differ in
                           // the palette's extra GUID, which is left null here, and share the
                           // recording callback, so "expect message" works the same for both.
                           short id = a.Has(1) && a.Str(1, "") == "modeless"
                                          ? DGModelessInit(1, res, 1, ProbeCallback, 0)
                                          : DGCreateDockablePalette(1, res, 1, ProbeCallback, 0, GS::Guid());
                           // Both calls answer 0 when the window cannot be made. This must be
                           // caught before the window is shown and before $window is written.
                           if (!id) throw Error("resource " + std::to_string(res) + " cannot be opened");
                           DGShowModelessDialog(id);
                           ctx.vars["window"] = std::to_string(id);
                       }};

Registrar regProbeModal{"probe modal", "RESID", "runs a modal dialog with the recording callback; $result is its result",
                        [](Context& ctx, const Args& a) {
                            a.ExpectCount(1, 1, "probe modal RESID");
                            // The call returns when the dialog has ended, so whatever should
                            // happen inside it has to be queued beforehand with "modal". The lines
                            // of that script run during this call.
                            short r = DGModalDialog(1, ToShort(a.Int(0, "a resource id"), "resource id"), 1, ProbeCallback, 0);
                            ctx.vars["result"] = std::to_string(r);
                        }};

Registrar regProbeAnswer{"probe click-answer", "N", "the recording callback answers clicks with N (non-zero closes)",
                         [](Context&, const Args& a) {
                             a.ExpectCount(1, 1, "probe click-answer N");
                             g_probeAnswer = ToShort(a.Int(0, "an answer"), "answer");
                         }};

Registrar regProbeCloseAnswer{"probe close-answer", "N",
                              "the recording callback answers a close request with N (the closing item; 0 keeps the "
                              "dialog open)",
                              [](Context&, const Args& a) {
                                  a.ExpectCount(1, 1, "probe close-answer N");
                                  g_probeCloseAnswer = ToShort(a.Int(0, "an answer"), "answer");
                              }};

Registrar regProbeSet{"probe set", "DIALOG ITEM VALUE", "sets an item's value from code (no change message)",
                      [](Context&, const Args& a) {
                          a.ExpectCount(3, 3, "probe set DIALOG ITEM VALUE");
                          // Goes straight to the toolkit and not through HostUI's user actions, so
                          // it imitates the program changing a value and not the user. "dialog
                          // type" is the counterpart that acts as the user.
                          DGSetItemValDouble(Window(a, 0), ItemArg(a, 1), a.Real(2, "a value"));
                      }};

Registrar regProbeGuarded{"probe guarded", "LINE",
                          "runs LINE inside a catch-all, as an add-on callback that swallows every error would",
                          [](Context& ctx, const Args& a) {
                              a.ExpectCount(1, 1, "probe guarded \"LINE\"");
                              // Catches everything, including strict violations, and lets the line
                              // succeed. It is meant for checking that a failure is noticed
                              // although the exception was lost; the modal handler, for one, keeps
                              // its own record in the context for that case.
                              try {
                                  RunNested(ctx, a.Str(0, "a line"));
                              } catch (...) {
                                  HostEmu::Log("probe: an error was swallowed");
                              }
                          }};

Registrar regProbeClear{"probe clear", "", "forgets the recorded messages", [](Context&, const Args&) { ProbeLog().clear(); }};

Registrar regExpectProbe{"expect message", "MESSAGE [item=N] [count=N]",
                         "counts the messages the recording callback received (default: at least one)",
                         [](Context&, const Args& args) {
                             Args a = args.Positional({"item", "count"});
                             a.ExpectCount(1, 1, "expect message MESSAGE [item=N] [count=N]");
                             auto msg = a.Int(0, "a message number");
                             // Left empty when no item is named, in which case messages of any
                             // item count. An explicit item=0 is thus different from leaving the
                             // option out.
                             std::optional<std::int64_t> item;
                             if (auto i = args.Option("item")) item = Script::ParseInt(*i, "item");
                             std::int64_t n = 0;
                             for (const auto& m : ProbeLog())
                                 if (m.message == msg && (!item || m.item == *item)) ++n;
                             std::string what = "message " + std::to_string(msg) + (item ? " for item " + std::to_string(*item) : "");
                             // As with alerts, count= demands the exact number and count=0 demands
                             // none, while without it a single message is enough.
                             if (auto c = args.Option("count")) {
                                 if (n != Script::ParseCount(*c, "a count"))
                                     throw Error("expected " + *c + " x " + what + ", received " + std::to_string(n));
                             } else if (n == 0) {
                                 throw Error("expected " + what + ", none was received");
                             }
                         }};

Registrar regProbeReport{"probe report", "TEXT [alert]",
                         "writes a line to the report window as the add-on does, with an information alert when asked",
                         [](Context&, const Args& a) {
                             a.ExpectCount(1, 2, "probe report TEXT [alert]");
                             if (a.Has(1) && a.Str(1, "") != "alert") throw Error("probe report TEXT [alert]");
                             // The second argument can be nothing but "alert" once the line above
                             // has passed, so its mere presence serves as the flag for the alert.
                             ACAPI_WriteReport(GS::UniString::FromUtf8(a.Str(0, "a text")), a.Has(1));
                         }};

Registrar regProbeAlert{"probe alert", "TYPE TITLE TEXT [BUTTON1 [BUTTON2 [BUTTON3]]]",
                        "shows an alert as the add-on would; $answer is the button pressed",
                        [](Context& ctx, const Args& a) {
                            a.ExpectCount(3, 6, "probe alert TYPE TITLE TEXT [BUTTON1 [BUTTON2 [BUTTON3]]]");
                            // Missing buttons become empty strings, so one call covers one to
                            // three buttons. The texts are converted from the script's UTF-8 to
                            // the toolkit's string type.
                            auto u = [&](std::size_t i) { return GS::UniString::FromUtf8(a.StrOr(i, "")); };
                            // The TEXT argument goes in as the large text, and the small text is
                            // left empty. The call returns once the alert is answered, for
                            // instance by the next entry queued with "alert answer".
                            short r = DGAlert(ToShort(a.Int(0, "a type"), "type"), u(1), u(2), GS::UniString(), u(3), u(4), u(5));
                            ctx.vars["answer"] = std::to_string(r);
                        }};

// $x $y $z of an input's answer, 4 decimals.
void SetCoordVars(Context& ctx, const API_Coord3D& p)
{
    // Fixed decimals give a predictable text for scripts to compare: 1.5 is stored as "1.5000".
    // The buffer is reused for the three values, and each is copied into its variable before the
    // next one is printed.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", p.x);
    ctx.vars["x"] = buf;
    std::snprintf(buf, sizeof buf, "%.4f", p.y);
    ctx.vars["y"] = buf;
    std::snprintf(buf, sizeof buf, "%.4f", p.z);
    ctx.vars["z"] = buf;
}

Registrar regProbePoint{"probe point", "[PROMPT]",
                        "asks for a point as the add-on would; $x $y $z and $hit, or $cancelled = 1",
                        [](Context& ctx, const Args& args) {
                            Args a = args.Positional({});
                            a.ExpectCount(0, 1, "probe point [PROMPT]");
                            API_GetPointType pt;
                            pt.prompt = GS::UniString::FromUtf8(a.StrOr(0, ""));
                            GSErrCode err = ACAPI_Interface(APIIo_GetPointID, &pt, nullptr);
                            // Any error code counts as cancelled, not just the user's own cancel.
                            // After one, the line ends early and $x, $y, $z and $hit keep whatever
                            // an earlier input left in them, so scripts should look at $cancelled
                            // first.
                            ctx.vars["cancelled"] = err == NoError ? "0" : "1";
                            if (err != NoError) return;
                            SetCoordVars(ctx, pt.pos);
                            // A null GUID means that the click hit no element. It is turned into
                            // an empty value, which is easier to test in a script than a row of
                            // zeros.
                            ctx.vars["hit"] = IsNullGuid(pt.neig.guid) ? "" : APIGuidToString(pt.neig.guid).ToUtf8();
                        }};

Registrar regProbePoly{"probe polygon", "X Y [method=0|3] [arcs]",
                       "asks for a polygon (method 0) or polyline (3) starting at (X, Y), with arc edges when arcs "
                       "is given; $n is the vertex count or 0, $arcs lists the arcs as BEGIN-END:ANGLE",
                       [](Context& ctx, const Args& args) {
                           Args a = args.Positional({"method"});
                           // The optional third word is recognised first, and the usual count
                           // check applies when it is absent. A third argument that is anything
                           // else, or "arcs" in quotes, thus ends in the usage error for two
                           // arguments.
                           bool arcs = a.Count() == 3 && !a.IsQuoted(2) && a.Str(2, "") == "arcs";
                           if (!arcs) a.ExpectCount(2, 2, "probe polygon X Y [method=0|3] [arcs]");
                           API_GetPolyType poly;
                           poly.startCoord.x = a.Real(0, "x");
                           poly.startCoord.y = a.Real(1, "y");
                           poly.arcsAllowed = arcs;
                           // When the option is missing, the method keeps the default of the API
                           // structure. A given number is passed on without a check of its own.
                           if (auto m = args.Option("method")) poly.method = static_cast<Int32>(Script::ParseInt(*m, "method"));
                           GSErrCode err = ACAPI_Interface(APIIo_GetPolyID, &poly, nullptr);
                           ctx.vars["n"] = err == NoError ? std::to_string(poly.nCoords) : "0";
                           std::string list;
                           // The error code is part of the loop condition, so the arc handle is
                           // not dereferenced when the input failed or was cancelled. $arcs is
                           // then empty and $n is 0.
                           for (Int32 i = 0; err == NoError && i < poly.nArcs; ++i) {
                               const API_PolyArc& arc = (*poly.parcs)[i];
                               char buf[64];
                               // Entries are separated by a blank. An arc from vertex 2 to 3 with
                               // an angle of a quarter turn reads "2-3:1.5708".
                               std::snprintf(buf, sizeof buf, "%s%d-%d:%.4f", list.empty() ? "" : " ",
                                             static_cast<int>(arc.begIndex), static_cast<int>(arc.endIndex), arc.arcAngle);
                               list += buf;
                           }
                           ctx.vars["arcs"] = list;
                           // The input hands over the coordinate, arc and contour end handles, and
                           // the caller has to release them. This is done last, as the list above
                           // is still read from the arc handle.
                           BMKillHandle(reinterpret_cast<GSHandle*>(&poly.coords));
                           BMKillHandle(reinterpret_cast<GSHandle*>(&poly.parcs));
                           BMKillHandle(reinterpret_cast<GSHandle*>(&poly.pends));
                       }};

}  // namespace

// ---- probes of lists, tab controls, line input, mouse, files, pictures, XML and the process window --------

namespace {

Registrar regProbeRows{"probe rows", "DIALOG ITEM TEXT...",
                       "fills a list's rows or a pop-up's entries from code, as the add-on does (no message)",
                       [](Context&, const Args& a) {
                           if (a.Count() < 3) throw Error("usage: probe rows DIALOG ITEM TEXT...");
                           short id = Window(a, 0), item = ItemArg(a, 1);
                           const short type = DGGetItemType(id, item);
                           const bool list = type == DG_ITM_LISTBOX || type == DG_ITM_LISTVIEW;
                           // Settled before anything is inserted, so a wrong item fails the line
                           // without having been changed. The loop can then take it for granted
                           // that an item that is no list is a pop-up.
                           if (!list && type != DG_ITM_POPUPCONTROL) throw Error("item " + a.Str(1, "") + " is no list or pop-up");
                           for (std::size_t i = 2; i < a.Count(); ++i) {
                               GS::UniString text = GS::UniString::FromUtf8(a.Str(i, "a text"));
                               if (list) {
                                   // The new row is inserted at the end, and the same constant
                                   // then addresses the last row to give it its text, so the two
                                   // calls must stay together and in this order. Nothing is
                                   // cleared beforehand: a second "probe rows" adds to the rows of
                                   // the first.
                                   DGListInsertItem(id, item, DG_LIST_BOTTOM);
                                   DGListSetItemText(id, item, DG_LIST_BOTTOM, text);
                               } else {
                                   DGPopUpInsertItem(id, item, DG_POPUP_BOTTOM);
                                   DGPopUpSetItemText(id, item, DG_POPUP_BOTTOM, text);
                               }
                           }
                       }};

Registrar regProbeTabs{"probe tabs", "DIALOG N", "appends a tab control of N tabs to a window, as the add-on does; $item is its number",
                       [](Context& ctx, const Args& a) {
                           a.ExpectCount(2, 2, "probe tabs DIALOG N");
                           short id = Window(a, 0);
                           short item = DGAppendDialogItem(id, DG_ITM_TABCONTROL, 1, 0, 0, 0, 100, 22);
                           // The append call answers with the new item's number, or 0 on failure.
                           // The tab count below needs a valid item, so this has to be tested
                           // first.
                           if (!item) throw Error("no tab control appended");
                           DGTabControlSetTabCount(id, item, ToShort(a.Int(1, "a tab count"), "tab count"));
                           // The number depends on how many items the window already had, so the
                           // script gets it in a variable for use with "dialog tab".
                           ctx.vars["item"] = std::to_string(item);
                       }};

Registrar regProbeMouse{"probe mouse", "", "reads the mouse position as the add-on does; $mouse is \"X,Y\"",
                        [](Context& ctx, const Args&) {
                            DGMousePosData m = DGGetMousePosition();
                            ctx.vars["mouse"] = std::to_string(m.x) + "," + std::to_string(m.y);
                        }};

// The rubber line of a line input: from its start to the cursor.
API_Coord3D g_lineStart;
// The callback receives nothing but the cursor's position, so the start point has to come from
// g_lineStart. It is called while the line input is still running, once for each cursor position
// reported to it.
void ProbeRubberLine(const API_RubberLineInfo* info)
{
    API_RubberLineType line;
    line.c1 = g_lineStart;
    line.c2 = info->actCoord;
    ACAPI_Interface(APIIo_DrawRubberLineID, &line);
}

Registrar regProbeLine{"probe line", "X Y [Z] [prompt=T]",
                       "asks for a line from (X, Y, Z) as the add-on does, drawing a rubber line to every cursor "
                       "position; $x $y $z, or $cancelled = 1",
                       [](Context& ctx, const Args& args) {
                           Args a = args.Positional({"prompt"});
                           a.ExpectCount(2, 3, "probe line X Y [Z] [prompt=T]");
                           // Coord needs somewhere to put this, but the line probe does not use
                           // it: without Z the line simply starts at height 0.
                           bool hasZ = false;
                           API_GetLineType lt;
                           lt.startCoord = Coord(a, 0, &hasZ);
                           lt.prompt = GS::UniString::FromUtf8(args.Option("prompt").value_or(""));
                           // Has to be set before the call below, because the rubber line callback
                           // runs inside that call and reads it.
                           g_lineStart = lt.startCoord;
                           GSErrCode err = ACAPI_Interface(APIIo_GetLineID, &lt, reinterpret_cast<void*>(&ProbeRubberLine));
                           ctx.vars["cancelled"] = err == NoError ? "0" : "1";
                           // On a cancel the coordinates are not touched and keep the values of an
                           // earlier input, as in "probe point".
                           if (err != NoError) return;
                           SetCoordVars(ctx, lt.pos);
                       }};

// Writes a byte-order mark, then the text (two writes), as the add-on's exports do; "" or the failed
// step with its error code.
std::string WriteText(const IO::Location& loc, const std::string& text)
{
    IO::File file(loc, IO::File::Create);
    // Each step is tested before the next and the first failure is returned by name. That name in
    // front of the code is what lets a script tell a failed creation from a failed opening, even
    // if both give the same code.
    if (file.GetStatus() != NoError) return "create " + Script::ErrCode(file.GetStatus());
    if (GSErrCode err = file.Open(IO::File::WriteEmptyMode)) return "open " + Script::ErrCode(err);
    static const char bom[3] = {'\xEF', '\xBB', '\xBF'};
    GSErrCode err = file.WriteBin(bom, 3);
    // Skipped when the mark could not be written, so the first error is kept and no text ends up
    // in a file without its mark.
    if (!err) err = file.WriteBin(text.data(), static_cast<GS::USize>(text.size()));
    // The file is closed even after a failed write, so that it does not stay open. The write error
    // is reported in preference to a close error, being the earlier cause; a close error alone
    // still makes the export fail.
    GSErrCode closed = file.Close();
    if (err) return "write " + Script::ErrCode(err);
    if (closed) return "close " + Script::ErrCode(closed);
    return "";
}

// Reads a whole file, dropping a UTF-8 byte-order mark; "" or the failed step with its error code.
std::string ReadText(const IO::Location& loc, std::string* text)
{
    // Text is appended to what the caller passes, so the string should be empty. After a failed
    // read it holds the part read up to then, and "probe import" hands that part to the script in
    // $text along with the error.
    IO::File file(loc);
    if (file.GetStatus() != NoError) return "find " + Script::ErrCode(file.GetStatus());
    if (GSErrCode err = file.Open(IO::File::ReadMode)) return "open " + Script::ErrCode(err);
    // The file is read in pieces of up to this size until a read fails or delivers nothing. A file
    // of 5000 bytes thus needs more than one read, and the size of the file is not asked for
    // beforehand.
    char buf[4096];
    GS::USize got = 0;
    GSErrCode err = NoError;
    while ((err = file.ReadBin(buf, sizeof buf, &got)) == NoError && got > 0) text->append(buf, got);
    file.Close();
    if (err) return "read " + Script::ErrCode(err);
    // Removed after the whole file has been collected, so the mark is found even if a read ended
    // in the middle of it. The comparison also works for texts shorter than three bytes, which
    // simply do not match. Together with WriteText this gives back exactly the exported text.
    if (text->compare(0, 3, "\xEF\xBB\xBF") == 0) text->erase(0, 3);
    return "";
}

Registrar regProbeExport{"probe export", "TITLE TEXT",
                         "exports as the add-on does: a save dialog with one file type (\"Points\", csv), then TEXT "
                         "written to the chosen file after a byte-order mark; $cancelled, and $err (empty, or the "
                         "failed step and its error code)",
                         [](Context& ctx, const Args& a) {
                             a.ExpectCount(2, 2, "probe export TITLE TEXT");
                             DGTypePopupItem type;
                             type.text = GS::UniString("Points");
                             type.extensions = "csv";
                             type.macType = FourCC("CSV ");
                             IO::Location chosen;
                             // The dialog gets exactly one file type, whose count precedes its
                             // address. The chosen location is valid when the call answers true.
                             bool ok = DGGetSaveFile(GS::UniString::FromUtf8(a.Str(0, "a title")), 1, &type, nullptr, &chosen);
                             ctx.vars["cancelled"] = ok ? "0" : "1";
                             // After a cancel nothing is written and $err is empty, the same as
                             // after a success, so a script has to check $cancelled to tell the
                             // two apart.
                             ctx.vars["err"] = ok ? WriteText(chosen, a.Str(1, "a text")) : "";
                         }};

// The import panel 32512 as the add-on drives it: every event it receives goes to the host log.
class ImportPanel : public DG::PanelObserver, public DG::PopUpObserver, public DG::TextEditBaseObserver {
public:
    explicit ImportPanel(DG::FileDialog& dialog)
        : panel_(dialog, ACAPI_GetOwnResModule(), 32512), separator_(panel_, 2), other_(panel_, 3), columns_(panel_, 5)
    {
        // Attaching comes after all members are constructed, so no event can reach an observer
        // method while the items it uses do not exist yet.
        panel_.Attach(*this);
        separator_.Attach(*this);
        other_.Attach(*this);
        columns_.Attach(*this);
    }
    void PanelOpened(const DG::PanelOpenEvent&) override { HostEmu::Log("probe panel opened"); }
    void PanelCloseRequested(const DG::PanelCloseRequestEvent&, bool* accepted) override
    {
        // The request is accepted every time, so the panel does not hinder the dialog from
        // closing. The log line shows that the request arrived before the panel was closed.
        HostEmu::Log("probe panel close requested");
        *accepted = true;
    }
    void PanelClosed(const DG::PanelCloseEvent&) override { HostEmu::Log("probe panel closed"); }
    void PopUpChanged(const DG::PopUpChangeEvent& ev) override
    {
        // The event carries its source as a base type. The cast is correct because this observer
        // is attached to two items for such events, and both are DG::PopUp; attaching another kind
        // of item would break it. The item's id in the log tells the two apart.
        auto* pop = static_cast<DG::PopUp*>(ev.source);
        HostEmu::Log("probe panel pop-up " + std::to_string(pop->GetId()) + " = " + std::to_string(pop->GetSelectedItem()));
    }
    void TextEditChanged(const DG::TextEditChangeEvent& ev) override
    {
        // Holds for the same reason: the one text item this object is attached to is a
        // DG::TextEdit.
        auto* edit = static_cast<DG::TextEdit*>(ev.source);
        HostEmu::Log("probe panel text " + std::to_string(edit->GetId()) + " = \"" + edit->GetText().ToUtf8() + "\"");
    }

private:
    // Must stay the first member. Members are constructed in the order of declaration, and the
    // three items are built from this panel; in reverse, the items are destroyed before it.
    DG::SystemDialogPanel panel_;
    DG::PopUp separator_;
    DG::TextEdit other_;
    DG::PopUp columns_;
};

// Kept for the life of the process, so that a second import starts where the first one ended. It
// is empty until an import has been confirmed, and is filled by "probe import" alone.
IO::Location& LastImportFolder()
{
    static IO::Location folder;
    return folder;
}

Registrar regProbeImport{
    "probe import", "TITLE [panel]",
    "imports as the add-on does: an open dialog with the host's filters and one own group (\"Points\": csv, txt, "
    "xyz), starting in the folder of the last import (at first special location 2), with the import panel 32512 "
    "when asked (its events go to the host log); the chosen file is read into $text; $cancelled, and $err (empty, "
    "or the failed step and its error code)",
    [](Context& ctx, const Args& a) {
        a.ExpectCount(1, 2, "probe import TITLE [panel]");
        if (a.Has(1) && a.Str(1, "") != "panel") throw Error("probe import TITLE [panel]");
        DG::FileDialog dialog(DG::FileDialog::OpenFile);
        dialog.SetTitle(GS::UniString::FromUtf8(a.Str(0, "a title")));
        FTM::FileTypeManager manager("MyManager");
        dialog.AddFilters(FTM::UnknownGroup);
        const FTM::GroupID group = manager.AddGroup(GS::UniString("Points"), FTM::RootGroup);
        // Each extension is first registered as a file type and then put into the group, so the
        // dialog shows one entry, "Points", for all three. The group is filled before it is handed
        // to the dialog.
        for (const char* ext : {"csv", "txt", "xyz"})
            manager.AddTypeToGroup(manager.AddType(FTM::FileType("Points", ext, FourCC("TEXT")), FTM::RootGroup), group);
        dialog.AddFilterGroup(group);
        dialog.SelectFilter(1);
        // A copy, so that the fallback below fills the local value and the remembered folder stays
        // empty until the user has really chosen something.
        IO::Location start = LastImportFolder();
        if (start.IsEmpty()) IO::FileSystem::GetSpecialLocation(IO::FileSystem::UserDocuments, &start);
        dialog.SetFolder(start);
        std::unique_ptr<ImportPanel> panel;
        // Created before the dialog is invoked, as its events arrive during that call. Without the
        // word "panel" the pointer stays null and the dialog runs without one.
        if (a.Has(1)) panel = std::make_unique<ImportPanel>(dialog);
        const bool ok = dialog.Invoke();
        // The panel was built on the dialog and is destroyed as soon as it has served, while the
        // dialog still exists. On a null pointer this does nothing.
        panel.reset();
        ctx.vars["cancelled"] = ok ? "0" : "1";
        // Both are emptied before the early return, so that after a cancel a script does not see
        // the result of a previous import.
        ctx.vars["err"] = "";
        ctx.vars["text"] = "";
        if (!ok) return;
        // Remembered after a confirmed dialog, even if reading the file fails afterwards. A
        // cancelled one leaves the earlier folder in place.
        LastImportFolder() = dialog.GetFolder();
        std::string text;
        ctx.vars["err"] = ReadText(dialog.GetSelectedFile(), &text);
        ctx.vars["text"] = text;
    }};

Registrar regProbePng{"probe png", "PATH WIDTH HEIGHT",
                      "writes a picture of that size as a PNG file (work folder), as the add-on writes textures; $err "
                      "(empty, or the error code)",
                      [](Context& ctx, const Args& a) {
                          a.ExpectCount(3, 3, "probe png PATH WIDTH HEIGHT");
                          GSPixMapHandle pm = GXCreateGSPixMap(static_cast<Int32>(a.Int(1, "a width")),
                                                               static_cast<Int32>(a.Int(2, "a height")));
                          if (!pm) throw Error("no picture of that size");
                          // The host's file classes get an absolute path, as they know nothing of
                          // the script's work folder. The folder is created first, so that a
                          // missing one is not taken for a failure of the picture writer.
                          const auto path = std::filesystem::absolute(ctx.WorkPath(a.Str(0, "a path")));
                          std::filesystem::create_directories(path.parent_path());
                          // Other than "expect png", this probe does not pause injected faults, so
                          // a fault of the picture writer can show up in $err. The picture is
                          // released before the error is looked at, in success and failure alike.
                          GSErrCode err = GX::ImageBase::WriteFile(pm, IO::Location(path.string().c_str()),
                                                                   FTM::FileTypeManager::SearchForMime("image/png"));
                          GXDeleteGSPixMap(pm);
                          ctx.vars["err"] = err ? Script::ErrCode(err) : "";
                      }};

Registrar regProbePicture{"probe picture", "PATH",
                          "decodes a picture file (work folder) as the add-on reads textures; $size \"WxH\" and $ppi "
                          "(horizontal pixels per inch), or $size empty when it does not decode",
                          [](Context& ctx, const Args& a) {
                              a.ExpectCount(1, 1, "probe picture PATH");
                              std::string bytes = ReadAll(ctx.WorkPath(a.Str(0, "a path")));
                              GSPixMapHandle pm = GX::ImageBase::ConvertToPixMap(bytes.data(), static_cast<GS::USize>(bytes.size()));
                              // Emptied before the test of the picture, so a file that does not
                              // decode leaves no size from an earlier call. A failure to decode is
                              // a result here and not an error, while a file that cannot be read
                              // at all still fails the line.
                              ctx.vars["size"] = "";
                              ctx.vars["ppi"] = "";
                              if (!pm) return;
                              ctx.vars["size"] = std::to_string(GXGetGSPixMapWidth(pm)) + "x" + std::to_string(GXGetGSPixMapHeight(pm));
                              char buf[32];
                              // Whole resolutions print without decimals, so 72 gives "72". Others
                              // are rounded to six significant digits: 299.9994 gives "299.999".
                              std::snprintf(buf, sizeof buf, "%g", GXGetGSPixMapHResolution(pm));
                              ctx.vars["ppi"] = buf;
                              GXDeleteGSPixMap(pm);
                          }};

Registrar regProbeXml{"probe xml", "PATH",
                      "parses an XML file (work folder) as the add-on reads LandXML; $root is the document element's "
                      "tag, empty when the file does not parse",
                      [](Context& ctx, const Args& a) {
                          a.ExpectCount(1, 1, "probe xml PATH");
                          const auto path = std::filesystem::absolute(ctx.WorkPath(a.Str(0, "a path")));
                          // The parser answers with null for a file it cannot parse. The script
                          // sees that as an empty $root and the line itself succeeds.
                          xercesc::DOMDocument* doc = ParseXMLDoc(IO::Location(path.string().c_str()));
                          ctx.vars["root"] = "";
                          if (!doc) return;
                          // The root element belongs to the document, so its tag is copied into
                          // the variable before the document is released. The release stands
                          // outside this condition, because a document without a root has to be
                          // released too.
                          if (const xercesc::DOMElement* root = doc->getDocumentElement())
                              ctx.vars["root"] = GSXML::ToUniString(root->getTagName()).ToUtf8();
                          GSXML::ReleaseXMLDoc(doc);
                      }};

Registrar regProbeProcess{"probe process", "TITLE PHASE...",
                          "shows the process window as the add-on does: opened with the phase count, each phase "
                          "started with maximum 1 and set to 1, closed",
                          [](Context&, const Args& a) {
                              if (a.Count() < 2) throw Error("usage: probe process TITLE PHASE...");
                              GS::UniString title = GS::UniString::FromUtf8(a.Str(0, "a title"));
                              // Everything after the title is a phase, so "probe process T A B"
                              // announces 2. The calls below take addresses, which is why even the
                              // constant 1 needs a variable.
                              Int32 phases = static_cast<Int32>(a.Count() - 1), one = 1;
                              ACAPI_Interface(APIIo_InitProcessWindowID, &title, &phases);
                              // The order is that of the process window: opened once, then for
                              // each phase its start followed by its progress, and closed at the
                              // end. As value and maximum are both 1, a phase is complete before
                              // the next one starts.
                              for (std::size_t i = 1; i < a.Count(); ++i) {
                                  GS::UniString phase = GS::UniString::FromUtf8(a.Str(i, "a phase"));
                                  ACAPI_Interface(APIIo_SetNextProcessPhaseID, &phase, &one);
                                  ACAPI_Interface(APIIo_SetProcessValueID, &one);
                              }
                              ACAPI_Interface(APIIo_CloseProcessWindowID);
                          }};

}  // namespace
