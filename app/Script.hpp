// The script language of tervalon-host and its command registry.
//
// A script is read line by line. A line is a command name of one or more words followed by its
// arguments, separated by blanks. "#" starts a comment (outside quotes). Arguments may be quoted with
// double quotes ("two words", with \" \\ \n \t escapes). An unquoted argument $NAME is replaced by the
// value of the script variable NAME (set with `set NAME VALUE`, or by commands that name what they
// create). An unquoted argument key=value is also available as the named option `key`.
//
// Every area of the host adds its commands in its own file (app/cmd_<area>.cpp) with a static
// registrar object:
//
//     static Script::Registrar reg{"dialog click", "DIALOG ITEM", "clicks an item of an open window",
//         [](Script::Context& ctx, const Script::Args& args) { ... }};
//
// A command registered with an empty usage takes no arguments; the runner refuses any. A command that
// reads named options gets its positional arguments with Args::Positional(allowed), so that an option it
// does not take fails the line.
//
// The runner picks the longest registered name that the leading unquoted words of a line spell.
// A command reports a failure by throwing Script::Error (or any std::exception); the runner prefixes
// it with "FILE:LINE: " and ends the run with a non-zero exit.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct API_Guid;

namespace Script {

// A failure of one script line (bad arguments, failed expectation).
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Token {
    std::string text;
    bool quoted = false;
};

// Splits one line into tokens; throws Error on an unterminated quote or a bad escape.
std::vector<Token> Tokenize(const std::string& line);

// The arguments of one command (the tokens after its name).
class Args {
public:
    Args() = default;
    explicit Args(std::vector<Token> tokens);

    std::size_t Count() const { return tokens.size(); }
    bool Has(std::size_t i) const { return i < tokens.size(); }
    bool IsQuoted(std::size_t i) const { return Has(i) && tokens[i].quoted; }
    // Argument i as text / integer / real number ("C" locale); `what` names it in the error message
    // when it is missing or malformed.
    const std::string& Str(std::size_t i, const char* what) const;
    std::int64_t Int(std::size_t i, const char* what) const;
    double Real(std::size_t i, const char* what) const;
    // Optional forms: the default when the argument is absent.
    std::string StrOr(std::size_t i, const std::string& def) const;
    std::int64_t IntOr(std::size_t i, std::int64_t def) const;
    double RealOr(std::size_t i, double def) const;
    // Named option key=value anywhere among the arguments (unquoted); nullopt when absent.
    std::optional<std::string> Option(const std::string& key) const;
    // Positional arguments with the key=value options left out.
    Args Positional() const;
    // The same, after checking that every key=value option is one of `allowed` (a misspelt option
    // must not make a check pass silently).
    Args Positional(std::initializer_list<const char*> allowed) const;
    // The arguments from `from` on, joined by one blank.
    std::string Rest(std::size_t from) const;
    // Throws unless the count lies in [min, max].
    void ExpectCount(std::size_t min, std::size_t max, const char* usage) const;

    const std::vector<Token>& Tokens() const { return tokens; }

private:
    std::vector<Token> tokens;
};

// Parsing helpers shared by commands: one parser per kind of value.
std::int64_t ParseInt(const std::string& text, const char* what);
// A finite number ("C" locale); inf and nan are refused.
double ParseReal(const std::string& text, const char* what);
// A count a script expects or asks for (count=N, a number of lines, ...): an integer from 0.
std::int64_t ParseCount(const std::string& text, const char* what);
bool ParseBool(const std::string& text, const char* what);  // on/off, true/false, yes/no, 1/0
// Four-character code given as text of exactly four characters.
std::uint32_t ParseFourCC(const std::string& text, const char* what);
// An element guid ("{...}", 36 hex digits and dashes in braces); the null guid is refused.
API_Guid ParseGuid(const std::string& text);
// Bytes written as pairs of hex digits ("00ff1A"); anything else is refused.
std::vector<char> ParseHexBytes(const std::string& hex, const char* what);
// A name stored in the project (layer, story, ...): it must be valid UTF-8.
void CheckUtf8(const std::string& text, const char* what);
// A 16-bit value; throws "<what> out of range" outside it.
short ToShort(std::int64_t v, const char* what);
// An error code as a value ("0x80000004"), and as messages show it, with its short meaning
// ("0x810600CF (locked or hidden layer)").
std::string ErrCode(std::int32_t err);
std::string ErrText(std::int32_t err);
// A text as a mismatch message shows it: in double quotes, with quotes, backslashes, control
// characters, bytes that are not UTF-8 and invisible characters escaped (a byte-order mark reads
// \ufeff), so that two texts that look alike show where they differ.
std::string Shown(const std::string& text);

// What a line's expect= option asks of an operation: ok (the default), refused (any error) or one
// error code. A misspelt value fails the line.
struct Expectation {
    enum Kind { Ok, Refused, Code } kind = Ok;
    std::int32_t code = 0;
};
Expectation ParseExpect(const std::optional<std::string>& text);
// The one result check of the operations that take expect=: throws Error naming `what` when the
// result is not what the line expects.
void CheckResult(std::int32_t err, const std::optional<std::string>& expect, const std::string& what);
// For operations that only succeed or fail (expect=ok|refused): whether a refusal is expected.
bool ExpectsRefusal(const std::optional<std::string>& expect);

// The state of one run.
struct Context {
    std::string file;  // script file name as given (or "<stdin>")
    int line = 0;      // current line number (1-based)
    bool strict = false;
    bool quiet = false;
    std::filesystem::path scriptDir;  // relative file names in scripts resolve here
    std::filesystem::path workdir;    // scratch folder of the run (created on start)
    std::string addonPath;            // --addon, empty when none
    std::map<std::string, std::string> vars;
    // The first failure of a line run inside another (a modal dialog's script, an action during an
    // input, ...) in the current line: it still fails the run when the add-on catches it on its way.
    std::string nestedFailure;
    int depth = 0;  // lines being executed (above 1: nested)
    bool failed = false;  // a line or the final checks failed (set before the shutdown hooks run)

    // A file named in a script: absolute, or relative to the script's folder.
    std::filesystem::path ScriptPath(const std::string& name) const;
    // A file in the work folder (absolute names stay).
    std::filesystem::path WorkPath(const std::string& name) const;
    // "FILE:LINE"
    std::string Where() const;
    // Message to the user (stdout unless quiet).
    void Say(const std::string& text) const;
    // A warning: always on standard error, quiet or not ("FILE: warning: TEXT").
    void Warn(const std::string& text) const;
};

using Handler = std::function<void(Context&, const Args&)>;

struct Command {
    std::string name;   // one or more words
    std::string usage;  // argument synopsis
    std::string help;   // one line
    Handler run;
};

class Registrar {
public:
    Registrar(const char* name, const char* usage, const char* help, Handler run);
};

// The registered commands, sorted by name.
std::vector<const Command*> Commands();
const Command* FindCommand(const std::string& name);

// Hooks that other areas attach to the run.
enum class HookKind {
    Start,        // after the add-on is loaded, before the first line
    AfterAction,  // after every executed line (drain notifications, posted commands, ...)
    Finish,       // after the last line of a successful run (final checks may throw Error)
    Shutdown      // always at the end, failure or not (unload the add-on, ...)
};
class Hook {
public:
    // Hooks of one kind run in ascending `order`, then in registration order.
    Hook(HookKind kind, int order, std::function<void(Context&)> fn);
};

// How the add-on is loaded: the add-on protocol installs its loader here; without one the runner
// only opens the shared library so that a missing or broken module fails early.
using AddonLoader = std::function<void(Context&, const std::string& path)>;
void SetAddonLoader(AddonLoader loader);

// Runs script text. Returns 0 on success; on failure prints "FILE:LINE: message" to `err` and
// returns 1. Hooks of kind AfterAction run after each line; Start/Finish/Shutdown are the caller's
// (RunMain) business.
int RunText(Context& ctx, const std::string& text, std::ostream& err);
// Executes one line; false for a blank or comment line. Throws on failure.
bool ExecuteLine(Context& ctx, const std::string& line);

// The whole program: parses the command line and runs the script. Returns the exit code.
int RunMain(int argc, char** argv);

}  // namespace Script
