// The script runner of tervalon-host: tokenizer, argument access, command registry, hooks, main.
#include "Script.hpp"

#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include "HostEmu.hpp"

namespace Script {

// ---- tokens and arguments ------------------------------------------------------------------------

namespace {

// Reads a quoted string whose opening quote is just before `i`: the text up to the closing quote,
// with its escapes, into `text`; `i` ends behind the closing quote.
void ReadQuoted(const std::string& line, std::size_t& i, std::string& text)
{
    const std::size_t n = line.size();
    bool closed = false;
    while (i < n) {
        char d = line[i++];
        if (d == '"') {
            closed = true;
            break;
        }
        if (d == '\\') {
            if (i >= n) throw Error("unterminated escape at the end of the line");
            char e = line[i++];
            switch (e) {
                case '"': text += '"'; break;
                case '\\': text += '\\'; break;
                case 'n': text += '\n'; break;
                case 't': text += '\t'; break;
                default: throw Error(std::string("unknown escape \\") + e + " in a quoted string");
            }
            continue;
        }
        text += d;
    }
    if (!closed) throw Error("unterminated quoted string");
    if (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '#' && line[i] != '\r')
        throw Error("a quoted string must be followed by a blank");
}

}  // namespace

std::vector<Token> Tokenize(const std::string& line)
{
    std::vector<Token> out;
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (i < n) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (c == '#') break;
        Token tok;
        if (c == '"') {
            tok.quoted = true;
            ++i;
            ReadQuoted(line, i, tok.text);
        } else {
            while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '\n') {
                if (line[i] == '"') {
                    // key="quoted value": an option whose value holds blanks.
                    if (tok.text.empty() || tok.text.back() != '=') throw Error("a quote inside an unquoted word");
                    ++i;
                    ReadQuoted(line, i, tok.text);
                    break;
                }
                tok.text += line[i++];
            }
        }
        out.push_back(std::move(tok));
    }
    return out;
}

Args::Args(std::vector<Token> t) : tokens(std::move(t)) {}

const std::string& Args::Str(std::size_t i, const char* what) const
{
    if (!Has(i)) throw Error(std::string("missing argument: expected ") + what);
    return tokens[i].text;
}

std::int64_t ParseInt(const std::string& text, const char* what)
{
    std::int64_t v = 0;
    const char* b = text.data();
    const char* e = b + text.size();
    int base = 10;
    bool neg = false;
    if (b != e && (*b == '-' || *b == '+')) {
        neg = *b == '-';
        ++b;
    }
    if (e - b > 2 && b[0] == '0' && (b[1] == 'x' || b[1] == 'X')) {
        base = 16;
        b += 2;
    }
    std::uint64_t u = 0;
    auto r = std::from_chars(b, e, u, base);
    if (b == e || r.ec != std::errc() || r.ptr != e)
        throw Error(std::string("expected ") + what + " (an integer), got \"" + text + "\"");
    constexpr std::uint64_t kMax = static_cast<std::uint64_t>(INT64_MAX);
    if (u > kMax + (neg ? 1 : 0)) throw Error(std::string(what) + " out of range: \"" + text + "\"");
    v = neg ? static_cast<std::int64_t>(0 - u) : static_cast<std::int64_t>(u);
    return v;
}

double ParseReal(const std::string& text, const char* what)
{
    double v = 0;
    const char* b = text.data();
    const char* e = b + text.size();
    if (b != e && *b == '+') ++b;
    auto r = std::from_chars(b, e, v);
    if (b == e || r.ec != std::errc() || r.ptr != e)
        throw Error(std::string("expected ") + what + " (a number), got \"" + text + "\"");
    return v;
}

bool ParseBool(const std::string& text, const char* what)
{
    if (text == "on" || text == "true" || text == "yes" || text == "1") return true;
    if (text == "off" || text == "false" || text == "no" || text == "0") return false;
    throw Error(std::string("expected ") + what + " (on/off), got \"" + text + "\"");
}

std::uint32_t ParseFourCC(const std::string& text, const char* what)
{
    if (text.size() != 4) throw Error(std::string("expected ") + what + " (four characters), got \"" + text + "\"");
    return (std::uint32_t(std::uint8_t(text[0])) << 24) | (std::uint32_t(std::uint8_t(text[1])) << 16) |
           (std::uint32_t(std::uint8_t(text[2])) << 8) | std::uint32_t(std::uint8_t(text[3]));
}

short ToShort(std::int64_t v, const char* what)
{
    if (v < -32768 || v > 32767) throw Error(std::string(what) + " out of range");
    return static_cast<short>(v);
}

std::string ErrText(std::int32_t err)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(err));
    return buf;
}

std::int64_t Args::Int(std::size_t i, const char* what) const { return ParseInt(Str(i, what), what); }
double Args::Real(std::size_t i, const char* what) const { return ParseReal(Str(i, what), what); }
std::string Args::StrOr(std::size_t i, const std::string& def) const { return Has(i) ? tokens[i].text : def; }
std::int64_t Args::IntOr(std::size_t i, std::int64_t def) const { return Has(i) ? Int(i, "an integer") : def; }
double Args::RealOr(std::size_t i, double def) const { return Has(i) ? Real(i, "a number") : def; }

static bool IsOptionToken(const Token& t, std::string* key, std::string* value)
{
    if (t.quoted) return false;
    auto eq = t.text.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    for (std::size_t k = 0; k < eq; ++k) {
        char c = t.text[k];
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
    }
    if (key) *key = t.text.substr(0, eq);
    if (value) *value = t.text.substr(eq + 1);
    return true;
}

std::optional<std::string> Args::Option(const std::string& key) const
{
    for (const Token& t : tokens) {
        std::string k, v;
        if (IsOptionToken(t, &k, &v) && k == key) return v;
    }
    return std::nullopt;
}

Args Args::Positional() const
{
    std::vector<Token> out;
    for (const Token& t : tokens)
        if (!IsOptionToken(t, nullptr, nullptr)) out.push_back(t);
    return Args(std::move(out));
}

Args Args::Positional(std::initializer_list<const char*> allowed) const
{
    for (const Token& t : tokens) {
        std::string key;
        if (!IsOptionToken(t, &key, nullptr)) continue;
        if (std::find_if(allowed.begin(), allowed.end(), [&](const char* k) { return key == k; }) != allowed.end())
            continue;
        std::string known;
        for (const char* k : allowed) known += std::string(known.empty() ? "" : ", ") + k + "=";
        throw Error("unknown option " + key + "=" + (known.empty() ? " (this command takes none)" : " (expected " + known + ")"));
    }
    return Positional();
}

std::string Args::Rest(std::size_t from) const
{
    std::string s;
    for (std::size_t i = from; i < tokens.size(); ++i) {
        if (i > from) s += ' ';
        s += tokens[i].text;
    }
    return s;
}

void Args::ExpectCount(std::size_t min, std::size_t max, const char* usage) const
{
    if (tokens.size() < min || tokens.size() > max)
        throw Error(std::string("wrong number of arguments (") + std::to_string(tokens.size()) + "); usage: " + usage);
}

// ---- context -------------------------------------------------------------------------------------

std::filesystem::path Context::ScriptPath(const std::string& name) const
{
    std::filesystem::path p(name);
    if (p.is_absolute()) return p;
    return scriptDir / p;
}

std::filesystem::path Context::WorkPath(const std::string& name) const
{
    std::filesystem::path p(name);
    if (p.is_absolute()) return p;
    return workdir / p;
}

std::string Context::Where() const { return file + ":" + std::to_string(line); }

void Context::Say(const std::string& text) const
{
    if (!quiet) std::cout << text << std::endl;
}

// ---- registry ------------------------------------------------------------------------------------

namespace {

std::map<std::string, Command>& Registry()
{
    static std::map<std::string, Command> r;
    return r;
}

struct HookEntry {
    HookKind kind;
    int order;
    int seq;
    std::function<void(Context&)> fn;
};

std::vector<HookEntry>& HookList()
{
    static std::vector<HookEntry> h;
    return h;
}

AddonLoader& Loader()
{
    static AddonLoader l;
    return l;
}

void RunHooks(Context& ctx, HookKind kind)
{
    std::vector<const HookEntry*> list;
    for (const HookEntry& h : HookList())
        if (h.kind == kind) list.push_back(&h);
    std::stable_sort(list.begin(), list.end(),
                     [](const HookEntry* a, const HookEntry* b) { return a->order < b->order; });
    for (const HookEntry* h : list) h->fn(ctx);
}

}  // namespace

Registrar::Registrar(const char* name, const char* usage, const char* help, Handler run)
{
    // Normalise the name to single blanks.
    std::string norm;
    std::istringstream in(name);
    std::string w;
    while (in >> w) norm += (norm.empty() ? "" : " ") + w;
    auto& r = Registry();
    if (r.count(norm)) {
        std::cerr << "tervalon-host: command \"" << norm << "\" registered twice" << std::endl;
        std::abort();
    }
    r[norm] = Command{norm, usage ? usage : "", help ? help : "", std::move(run)};
}

std::vector<const Command*> Commands()
{
    std::vector<const Command*> v;
    for (auto& [k, c] : Registry()) v.push_back(&c);
    return v;
}

const Command* FindCommand(const std::string& name)
{
    auto it = Registry().find(name);
    return it == Registry().end() ? nullptr : &it->second;
}

Hook::Hook(HookKind kind, int order, std::function<void(Context&)> fn)
{
    auto& l = HookList();
    l.push_back(HookEntry{kind, order, static_cast<int>(l.size()), std::move(fn)});
}

void SetAddonLoader(AddonLoader loader) { Loader() = std::move(loader); }

// ---- running -------------------------------------------------------------------------------------

static bool ExecuteLineUnguarded(Context& ctx, const std::string& line);

bool ExecuteLine(Context& ctx, const std::string& line)
{
    struct Depth {
        int& d;
        explicit Depth(int& depth) : d(depth) { ++d; }
        ~Depth() { --d; }
    } depth(ctx.depth);
    try {
        return ExecuteLineUnguarded(ctx, line);
    } catch (const std::exception& e) {
        if (ctx.depth > 1 && ctx.nestedFailure.empty())
            ctx.nestedFailure = (dynamic_cast<const HostEmu::StrictViolation*>(&e) ? "strict mode: " : "") + std::string(e.what());
        throw;
    }
}

static bool ExecuteLineUnguarded(Context& ctx, const std::string& line)
{
    std::vector<Token> toks = Tokenize(line);
    if (toks.empty()) return false;
    for (Token& t : toks) {
        if (t.quoted) continue;
        if (t.text.size() > 1 && t.text[0] == '$') {
            auto it = ctx.vars.find(t.text.substr(1));
            if (it == ctx.vars.end()) throw Error("unknown name " + t.text);
            t.text = it->second;
            t.quoted = true;  // a substituted value is never a command word or option
            continue;
        }
        // key=$NAME: the option's value is substituted.
        auto eq = t.text.find("=$");
        if (eq != std::string::npos && eq > 0 && t.text.size() > eq + 2) {
            auto it = ctx.vars.find(t.text.substr(eq + 2));
            if (it == ctx.vars.end()) throw Error("unknown name " + t.text.substr(eq + 1));
            t.text = t.text.substr(0, eq + 1) + it->second;
        }
    }
    // Longest registered name spelled by the leading unquoted words.
    const Command* cmd = nullptr;
    std::size_t used = 0;
    std::string name;
    for (std::size_t k = 0; k < toks.size() && !toks[k].quoted; ++k) {
        name += (k ? " " : "") + toks[k].text;
        if (const Command* c = FindCommand(name)) {
            cmd = c;
            used = k + 1;
        }
    }
    if (!cmd) throw Error("unknown command \"" + toks[0].text + "\"" +
                          (toks.size() > 1 && !toks[1].quoted ? " (or \"" + toks[0].text + " " + toks[1].text + "\")" : ""));
    Args args(std::vector<Token>(toks.begin() + static_cast<std::ptrdiff_t>(used), toks.end()));
    // A command registered without a synopsis takes no arguments: a stray word or option is refused
    // rather than ignored.
    if (cmd->usage.empty()) args.Positional({}).ExpectCount(0, 0, cmd->name.c_str());
    cmd->run(ctx, args);
    return true;
}

namespace {

// A misuse of the host throws in strict mode, but the add-on's own error handling may swallow the
// exception on its way back to the runner. The host logs every misuse, so a strict run still fails
// on the first one logged since `logBefore`.
void CheckSwallowedMisuse(const Context& ctx, std::size_t logBefore)
{
    static const std::string prefix = "host error: ";
    if (!ctx.strict) return;
    const auto& log = HostEmu::LogLines();
    for (std::size_t i = std::min(logBefore, log.size()); i < log.size(); ++i)
        if (log[i].rfind(prefix, 0) == 0) throw HostEmu::StrictViolation(log[i].substr(prefix.size()));
}

}  // namespace

int RunText(Context& ctx, const std::string& text, std::ostream& err)
{
    std::istringstream in(text);
    std::string line;
    ctx.line = 0;
    while (std::getline(in, line)) {
        ++ctx.line;
        try {
            std::size_t logBefore = HostEmu::LogLines().size();
            ctx.nestedFailure.clear();
            if (ExecuteLine(ctx, line)) RunHooks(ctx, HookKind::AfterAction);
            if (!ctx.nestedFailure.empty())
                throw Error(ctx.nestedFailure + " (in a nested line; the add-on caught the failure and went on)");
            CheckSwallowedMisuse(ctx, logBefore);
        } catch (const HostEmu::StrictViolation& e) {
            err << ctx.Where() << ": strict mode: " << e.what() << std::endl;
            return 1;
        } catch (const std::exception& e) {
            err << ctx.Where() << ": " << e.what() << std::endl;
            return 1;
        }
    }
    return 0;
}

// ---- built-in commands ---------------------------------------------------------------------------

namespace {

Registrar regEcho{"echo", "TEXT...", "prints its arguments", [](Context& ctx, const Args& a) { ctx.Say(a.Rest(0)); }};

Registrar regSet{"set", "NAME VALUE", "sets the script variable NAME ($NAME in later lines)",
                 [](Context& ctx, const Args& a) {
                     a.ExpectCount(2, 2, "set NAME VALUE");
                     ctx.vars[a.Str(0, "a name")] = a.Str(1, "a value");
                 }};

Registrar regFail{"fail", "MESSAGE", "fails the run with MESSAGE", [](Context&, const Args& a) {
                      throw Error(a.Count() ? a.Rest(0) : std::string("failed on request"));
                  }};

Registrar regExpectVar{"expect var", "NAME VALUE", "fails unless the variable NAME holds VALUE",
                       [](Context& ctx, const Args& a) {
                           a.ExpectCount(2, 2, "expect var NAME VALUE");
                           auto it = ctx.vars.find(a.Str(0, "a name"));
                           if (it == ctx.vars.end()) throw Error("expected variable " + a.Str(0, "") + " to be set");
                           if (it->second != a.Str(1, "a value"))
                               throw Error("expected " + a.Str(0, "") + " = \"" + a.Str(1, "") + "\", got \"" +
                                           it->second + "\"");
                       }};

bool LogContains(const std::string& needle, std::size_t* count)
{
    std::size_t n = 0;
    for (const std::string& l : HostEmu::LogLines())
        if (l.find(needle) != std::string::npos) ++n;
    if (count) *count = n;
    return n > 0;
}

Registrar regExpectLog{"expect log", "TEXT [count=N]",
                       "fails unless a host log line contains TEXT (exactly N lines with count=N)",
                       [](Context&, const Args& args) {
                           Args a = args.Positional({"count"});
                           a.ExpectCount(1, 1, "expect log TEXT [count=N]");
                           std::size_t n = 0;
                           LogContains(a.Str(0, "a text"), &n);
                           if (auto c = args.Option("count")) {
                               auto want = static_cast<std::size_t>(ParseInt(*c, "a count"));
                               if (n != want)
                                   throw Error("expected " + std::to_string(want) + " host log lines containing \"" +
                                               a.Str(0, "") + "\", found " + std::to_string(n));
                           } else if (n == 0) {
                               throw Error("expected a host log line containing \"" + a.Str(0, "") + "\", found none");
                           }
                       }};

Registrar regExpectNoLog{"expect no-log", "TEXT", "fails if a host log line contains TEXT",
                         [](Context&, const Args& a) {
                             a.ExpectCount(1, 1, "expect no-log TEXT");
                             if (LogContains(a.Str(0, "a text"), nullptr))
                                 throw Error("expected no host log line containing \"" + a.Str(0, "") + "\"");
                         }};

Registrar regClearLog{"log clear", "", "empties the host log", [](Context&, const Args&) { HostEmu::ClearLog(); }};

Registrar regLogDump{"log print", "", "prints the host log", [](Context& ctx, const Args&) {
                         for (const std::string& l : HostEmu::LogLines()) ctx.Say("log: " + l);
                     }};

Registrar regCallLog{"calls record", "on|off", "starts or stops recording host calls",
                     [](Context&, const Args& a) {
                         a.ExpectCount(1, 1, "calls record on|off");
                         HostEmu::SetCallLogging(ParseBool(a.Str(0, "on or off"), "on or off"));
                     }};

Registrar regCallClear{"calls clear", "", "empties the host-call log",
                       [](Context&, const Args&) { HostEmu::ClearCallLog(); }};

Registrar regExpectCall{"expect call", "TEXT [count=N]",
                        "fails unless a recorded host call contains TEXT (exactly N with count=N)",
                        [](Context&, const Args& args) {
                            Args a = args.Positional({"count"});
                            a.ExpectCount(1, 1, "expect call TEXT [count=N]");
                            std::size_t n = 0;
                            for (const std::string& l : HostEmu::CallLog())
                                if (l.find(a.Str(0, "a text")) != std::string::npos) ++n;
                            if (auto c = args.Option("count")) {
                                auto want = static_cast<std::size_t>(ParseInt(*c, "a count"));
                                if (n != want)
                                    throw Error("expected " + std::to_string(want) + " host calls containing \"" +
                                                a.Str(0, "") + "\", found " + std::to_string(n));
                            } else if (n == 0) {
                                throw Error("expected a host call containing \"" + a.Str(0, "") + "\", found none");
                            }
                        }};

// Runs another script in a child process and checks that it fails with a message containing TEXT.
// Lets a scenario prove that a wrong expectation stops a run with file and line.
Registrar regExpectScriptFails{
    "expect script-fails", "SCRIPT TEXT [strict=on|off]",
    "runs SCRIPT in a fresh tervalon-host (strict like this run unless strict= says) and fails unless that run "
    "fails with an error containing TEXT",
    [](Context& ctx, const Args& args) {
        Args a = args.Positional({"strict"});
        a.ExpectCount(2, 2, "expect script-fails SCRIPT TEXT [strict=on|off]");
        bool strict = ctx.strict;
        if (auto s = args.Option("strict")) strict = ParseBool(*s, "strict=on or off");
        std::filesystem::path script = ctx.ScriptPath(a.Str(0, "a script file"));
        if (!std::filesystem::exists(script)) throw Error("no such script: " + script.string());
        std::filesystem::create_directories(ctx.workdir);
        std::filesystem::path errFile = ctx.WorkPath("script-fails.err");
        std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        auto quote = [](const std::string& s) {
            std::string q = "'";
            for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
            return q + "'";
        };
        std::string cmd = quote(self) + (strict ? " --strict" : "") + " --quiet --workdir " +
                          quote(ctx.WorkPath("script-fails-work").string());
        if (!ctx.addonPath.empty()) cmd += " --addon " + quote(ctx.addonPath);
        cmd += " " + quote(script.string()) + " >/dev/null 2>" + quote(errFile.string());
        int rc = std::system(cmd.c_str());
        std::ifstream in(errFile);
        std::stringstream buf;
        buf << in.rdbuf();
        std::string err = buf.str();
        if (rc == 0) throw Error("expected " + script.string() + " to fail, but it succeeded");
        if (err.find(a.Str(1, "a text")) == std::string::npos)
            throw Error("expected the failure of " + a.Str(0, "") + " to mention \"" + a.Str(1, "") + "\", got: " + err);
    }};

Registrar regHelp{"help", "", "lists the commands", [](Context& ctx, const Args&) {
                      for (const Command* c : Commands())
                          ctx.Say(c->name + (c->usage.empty() ? "" : " " + c->usage) + "\n    " + c->help);
                  }};

void Usage(std::ostream& o)
{
    o << "usage: tervalon-host [--strict] [--quiet] [--addon FILE] [--workdir DIR] [run] SCRIPT|-\n"
         "       tervalon-host [--addon FILE] [--workdir DIR] [--story N|NAME] plan [PROJECT] FILE.svg\n"
         "                                  (draws the floor plan of a story of a project file)\n"
         "       tervalon-host commands     (lists the script commands)\n";
}

}  // namespace

int RunMain(int argc, char** argv)
{
    std::setlocale(LC_ALL, "C");
    Context ctx;
    std::string script;
    bool listCommands = false;
    std::vector<std::string> extra;
    std::optional<std::string> story;  // of the plan
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* opt) -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "tervalon-host: " << opt << " needs a value" << std::endl;
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--strict") ctx.strict = true;
        else if (a == "--quiet") ctx.quiet = true;
        else if (a == "--addon") ctx.addonPath = value("--addon");
        else if (a == "--workdir") ctx.workdir = value("--workdir");
        else if (a == "--story") story = value("--story");
        else if (a == "--help" || a == "-h") {
            Usage(std::cout);
            return 0;
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            std::cerr << "tervalon-host: unknown option " << a << std::endl;
            Usage(std::cerr);
            return 2;
        } else extra.push_back(a);
    }
    if (!extra.empty() && extra[0] == "commands") listCommands = true;
    else if (!extra.empty() && extra[0] == "run") extra.erase(extra.begin());
    if (listCommands) {
        for (const Command* c : Commands())
            std::cout << c->name << (c->usage.empty() ? "" : " " + c->usage) << "\n    " << c->help << "\n";
        return 0;
    }
    // plan [PROJECT] FILE.svg: a two-line script, with the names taken from the current folder.
    std::string planScript;
    if (!extra.empty() && extra[0] == "plan") {
        if (extra.size() < 2 || extra.size() > 3) {
            Usage(std::cerr);
            return 2;
        }
        auto quote = [](const std::string& text) {
            std::string q = "\"";
            for (char c : text) q += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
            return q + "\"";
        };
        auto quoted = [&](const std::string& name) { return quote(std::filesystem::absolute(name).string()); };
        if (extra.size() == 3) planScript = "project open " + quoted(extra[1]) + "\n";
        planScript += "plan " + quoted(extra.back()) + (story ? " story=" + quote(*story) : std::string()) + "\n";
        extra = {"-"};
    } else if (story) {
        std::cerr << "tervalon-host: --story is for plan" << std::endl;
        Usage(std::cerr);
        return 2;
    }
    if (extra.size() != 1) {
        Usage(std::cerr);
        return 2;
    }
    script = extra[0];

    std::string text;
    if (!planScript.empty()) {
        text = planScript;
        ctx.file = "<plan>";
        ctx.scriptDir = std::filesystem::current_path();
    } else if (script == "-") {
        std::stringstream buf;
        buf << std::cin.rdbuf();
        text = buf.str();
        ctx.file = "<stdin>";
        ctx.scriptDir = std::filesystem::current_path();
    } else {
        std::ifstream in(script, std::ios::binary);
        if (!in) {
            std::cerr << "tervalon-host: cannot read script " << script << std::endl;
            return 2;
        }
        std::stringstream buf;
        buf << in.rdbuf();
        text = buf.str();
        ctx.file = script;
        ctx.scriptDir = std::filesystem::absolute(std::filesystem::path(script)).parent_path();
    }
    // A byte-order mark some editors put at the start is not part of the first command.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    if (ctx.workdir.empty()) ctx.workdir = std::filesystem::current_path() / "tervalon-work";
    ctx.workdir = std::filesystem::absolute(ctx.workdir);
    std::error_code ec;
    std::filesystem::create_directories(ctx.workdir, ec);
    if (ec) {
        std::cerr << "tervalon-host: cannot create the work folder " << ctx.workdir << ": " << ec.message() << std::endl;
        return 2;
    }

    HostEmu::SetStrict(ctx.strict);
    if (!ctx.quiet) HostEmu::SetLogSink([](const std::string& l) { std::cout << "host: " << l << std::endl; });

    int rc = 0;
    ctx.line = 0;
    try {
        if (!ctx.addonPath.empty()) {
            if (Loader()) {
                Loader()(ctx, ctx.addonPath);
            } else {
                // No add-on protocol installed: open the module so that a bad path fails early.
                void* h = dlopen(ctx.addonPath.c_str(), RTLD_NOW | RTLD_GLOBAL);
                if (!h) throw Error(std::string("cannot load the add-on: ") + dlerror());
            }
        }
        RunHooks(ctx, HookKind::Start);
        CheckSwallowedMisuse(ctx, 0);
    } catch (const std::exception& e) {
        std::cerr << ctx.file << ":0: " << e.what() << std::endl;
        rc = 1;
    }
    if (rc == 0) rc = RunText(ctx, text, std::cerr);
    if (rc == 0) {
        try {
            ++ctx.line;
            std::size_t logBefore = HostEmu::LogLines().size();
            RunHooks(ctx, HookKind::Finish);
            CheckSwallowedMisuse(ctx, logBefore);
        } catch (const std::exception& e) {
            std::cerr << ctx.file << ": at the end of the script: " << e.what() << std::endl;
            rc = 1;
        }
    }
    try {
        std::size_t logBefore = HostEmu::LogLines().size();
        RunHooks(ctx, HookKind::Shutdown);
        CheckSwallowedMisuse(ctx, logBefore);
    } catch (const std::exception& e) {
        std::cerr << ctx.file << ": while shutting down: " << e.what() << std::endl;
        if (rc == 0) rc = 1;
    }
    HostEmu::SetLogSink(nullptr);
    if (rc == 0 && !ctx.quiet) std::cout << "ok: " << ctx.file << std::endl;
    return rc;
}

}  // namespace Script
