// The script runner of tervalon-host: tokenizer, argument access, command registry, hooks, main.
#include "Script.hpp"

#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <unordered_map>

#include "HostApiBase.hpp"
#include "HostEmu.hpp"
#include "HostIO.hpp"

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
        // The escape is resolved before the next character is looked at, so an escaped quote does
        // not close the string: `a\"b"` gives a"b and ends at the last quote.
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

// Splits a line into words and quoted strings. `set A "x y" # note` gives three tokens: set, A and
// the quoted x y. A # begins a comment only where a token could begin, so `a#b` stays one word. An
// empty or commented line gives no tokens.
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
            // The flag outlives the quote characters, which are dropped. Later steps use it to
            // keep quoted text from being taken as a command word, a $NAME or an option.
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
                    // The closing quote ends the word, and the token stays unquoted, so `key="a
                    // b"` arrives as the text key=a b and is still recognised as an option.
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
    // The reference points into this Args' own tokens, so it is valid only as long as the Args
    // object lives. `what` is used for the message alone.
    if (!Has(i)) throw Error(std::string("missing argument: expected ") + what);
    return tokens[i].text;
}

// Reads the sign and the 0x prefix by hand and the digits as an unsigned magnitude, then applies
// the sign. Decimal and hexadecimal both take a sign: "-0x10" gives -16. The whole text must be
// used up, so "12a" and an empty text are refused.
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
    // At least one digit must follow the prefix. A bare "0x" stays in base 10, where parsing stops
    // at the x and the text is refused.
    if (e - b > 2 && b[0] == '0' && (b[1] == 'x' || b[1] == 'X')) {
        base = 16;
        b += 2;
    }
    std::uint64_t u = 0;
    auto r = std::from_chars(b, e, u, base);
    if (b == e || r.ec != std::errc() || r.ptr != e)
        throw Error(std::string("expected ") + what + " (an integer), got \"" + text + "\"");
    constexpr std::uint64_t kMax = static_cast<std::uint64_t>(INT64_MAX);
    // The negative range reaches one further than the positive one: 9223372036854775808 is
    // accepted with a minus sign and refused without it.
    if (u > kMax + (neg ? 1 : 0)) throw Error(std::string(what) + " out of range: \"" + text + "\"");
    // The negation is done on the unsigned value, where it wraps. For a magnitude of 2^63 it
    // yields the smallest 64-bit integer, while negating a signed value of that size would
    // overflow.
    v = neg ? static_cast<std::int64_t>(0 - u) : static_cast<std::int64_t>(u);
    return v;
}

// std::from_chars reads a decimal point whatever the locale, but takes no leading plus, which is
// therefore skipped first. It does accept "inf" and "nan", so the result is also tested for being
// finite.
double ParseReal(const std::string& text, const char* what)
{
    double v = 0;
    const char* b = text.data();
    const char* e = b + text.size();
    if (b != e && *b == '+') ++b;
    auto r = std::from_chars(b, e, v);
    if (b == e || r.ec != std::errc() || r.ptr != e || !std::isfinite(v))
        throw Error(std::string("expected ") + what + " (a finite number), got " + Shown(text));
    return v;
}

// Gives callers a value they can cast to an unsigned size: a negative count would otherwise turn
// into a huge one.
std::int64_t ParseCount(const std::string& text, const char* what)
{
    std::int64_t v = ParseInt(text, what);
    if (v < 0) throw Error(std::string(what) + " cannot be negative, got " + text);
    return v;
}

// The comparison is exact, so "On" or "TRUE" is refused rather than read as false.
bool ParseBool(const std::string& text, const char* what)
{
    if (text == "on" || text == "true" || text == "yes" || text == "1") return true;
    if (text == "off" || text == "false" || text == "no" || text == "0") return false;
    throw Error(std::string("expected ") + what + " (on/off), got \"" + text + "\"");
}

std::uint32_t ParseFourCC(const std::string& text, const char* what)
{
    // The size is counted in bytes: a UTF-8 letter outside ASCII takes two or more of the four.
    if (text.size() != 4) throw Error(std::string("expected ") + what + " (four characters), got \"" + text + "\"");
    // The first character lands in the highest byte, so "ABCD" gives 0x41424344. The cast to
    // std::uint8_t comes first because a negative char would otherwise spread its sign bits over
    // the other characters.
    return (std::uint32_t(std::uint8_t(text[0])) << 24) | (std::uint32_t(std::uint8_t(text[1])) << 16) |
           (std::uint32_t(std::uint8_t(text[2])) << 8) | std::uint32_t(std::uint8_t(text[3]));
}

API_Guid ParseGuid(const std::string& text)
{
    // The null guid is the sign of a failed conversion here, so a text that spells the null guid
    // is refused too and callers get a guid that is not null.
    API_Guid g = APIGuidFromString(text.c_str());
    if (IsNullGuid(g)) throw Error("not an element guid: " + Shown(text));
    return g;
}

std::vector<char> ParseHexBytes(const std::string& hex, const char* what)
{
    auto digit = [&](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        throw Error(std::string("expected ") + what + " (pairs of hex digits), got " + Shown(hex));
    };
    // With an even length, `hex[i + 1]` in the loop below exists for each pair. An empty text
    // passes and gives no bytes.
    if (hex.size() % 2) throw Error(std::string("expected ") + what + " (pairs of hex digits), got an odd count: " + Shown(hex));
    std::vector<char> out;
    out.reserve(hex.size() / 2);
    // The first digit of a pair is the high half: "4a" gives 4 * 16 + 10 = 74.
    for (std::size_t i = 0; i < hex.size(); i += 2) out.push_back(static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1])));
    return out;
}

namespace {

// Characters that show nothing (or only a gap) and so hide a difference between two texts.
bool Invisible(UInt32 c)
{
    return c == 0xA0 || c == 0xAD || c == 0x34F || c == 0x61C || c == 0x180E || (c >= 0x2000 && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202F) || (c >= 0x205F && c <= 0x2064) || c == 0x3000 || c == 0xFEFF ||
           (c >= 0xFFF9 && c <= 0xFFFB);
}

}  // namespace

void CheckUtf8(const std::string& text, const char* what)
{
    if (!GS::IsValidUtf8(text)) throw Error(std::string(what) + " is not valid UTF-8: " + Shown(text));
}

std::string Shown(const std::string& text)
{
    std::string out = "\"";
    char buf[16];
    for (std::size_t i = 0; i < text.size();) {
        UInt32 cp = 0;
        std::size_t n = GS::Utf8SequenceAt(text, i, &cp);
        if (n == 0) {
            // A byte that starts no valid sequence is shown alone, such as \xff, and the walk
            // moves on by one byte, so broken text still ends the loop. The cast through unsigned
            // char keeps a negative char from printing as eight digits.
            std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(static_cast<unsigned char>(text[i])));
            out += buf;
            ++i;
            continue;
        }
        switch (cp) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default:
                // Control characters would act on the terminal or vanish in it. The range 0x80 to
                // 0x9F also belongs here: U+0085 appears as \x85, the same form as a stray byte
                // 0x85.
                if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) {
                    std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(cp));
                    out += buf;
                } else if (Invisible(cp)) {
                    std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(cp));
                    out += buf;
                } else {
                    out.append(text, i, n);
                }
        }
        i += n;
    }
    return out + "\"";
}

short ToShort(std::int64_t v, const char* what)
{
    // The range is tested before the narrowing cast, which would turn 40000 into -25536 without
    // notice.
    if (v < -32768 || v > 32767) throw Error(std::string(what) + " out of range");
    return static_cast<short>(v);
}

std::string ErrCode(std::int32_t err)
{
    char buf[16];
    // The code is printed as its 32-bit pattern, so a negative value shows the form used in
    // expectations: -1 becomes 0xFFFFFFFF. The ten characters and the terminator fit the buffer.
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(err));
    return buf;
}

std::string ErrText(std::int32_t err)
{
    // The table is searched from the top, so the first entry with a code decides its wording.
    // `::Error` is the global error code; a plain `Error` in this namespace is the exception
    // class.
    static const std::pair<GSErrCode, const char*> kMeanings[] = {
        {ErrParam, "bad parameter"},
        {ErrMemoryFull, "memory full"},
        {ErrNilPtr, "null pointer"},
        {ErrIO, "input/output error"},
        {::Error, "error"},
        {APIERR_GENERAL, "general error"},
        {APIERR_MEMFULL, "out of memory"},
        {APIERR_BADPARS, "bad parameters"},
        {APIERR_BADID, "bad id"},
        {APIERR_BADINDEX, "bad index"},
        {APIERR_BADNAME, "bad name"},
        {APIERR_NOTSUPPORTED, "not supported here"},
        {APIERR_REFUSEDCMD, "refused"},
        {APIERR_CANCEL, "cancelled"},
        {APIERR_NEEDSUNDOSCOPE, "outside an undoable command"},
        {APIERR_NOTMINE, "held by another member"},
        {APIERR_BADDATABASE, "wrong database"},
        {APIERR_NOLIB, "no such library part"},
        {APIERR_ATTREXIST, "attribute exists"},
        {APIERR_NOUSERDATA, "no user data"},
        {APIERR_CANNOTCREATE, "cannot be created"},
        {APIERR_NOSEL, "nothing selected"},
        {APIERR_LAYERLOCKED, "locked or hidden layer"},
        {APIERR_LINKEXIST, "link exists"},
        {APIERR_LINKNOTEXIST, "no such link"},
        {APIERR_DELETED, "unknown or deleted element"},
        {APIERR_ELEMLOCKED, "locked element"},
        {APIERR_FILENOTFOUND, "file not found"},
    };
    std::string s = ErrCode(err);
    if (err == NoError) return s + " (no error)";
    for (const auto& [code, meaning] : kMeanings)
        if (code == err) return s + " (" + meaning + ")";
    // A code outside the table is still reported, as its number alone.
    return s;
}

// Turns the value of an expect= option into the check to make. A missing option and "ok" both
// return the default Expectation, so the defaults of that type have to mean success.
Expectation ParseExpect(const std::optional<std::string>& text)
{
    Expectation e;
    if (!text || *text == "ok") return e;
    if (*text == "refused") {
        e.kind = Expectation::Refused;
        return e;
    }
    std::int64_t v = 0;
    // The integer parser's own message would not mention ok and refused, so its error is replaced
    // by one that lists all accepted forms.
    try {
        v = ParseInt(*text, "an error code");
    } catch (const Error&) {
        throw Error("expect= takes ok, refused or an error code such as 0x810600CF, got " + Shown(*text));
    }
    // A code may be written as a signed or an unsigned 32-bit number. 0x810600CF is 2164654287,
    // above the signed maximum, and the cast below turns it into -2130313009, the value that
    // CheckResult compares.
    if (v < INT32_MIN || v > static_cast<std::int64_t>(UINT32_MAX))
        throw Error("expect=" + *text + " is no error code (32 bits)");
    e.kind = Expectation::Code;
    e.code = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    return e;
}

// Compares a host result with the expectation. Without expect= any error fails the line; "refused"
// accepts whatever error came back; a given code must match exactly, so a different error fails as
// well.
void CheckResult(std::int32_t err, const std::optional<std::string>& expect, const std::string& what)
{
    Expectation want = ParseExpect(expect);
    switch (want.kind) {
        case Expectation::Ok:
            if (err != NoError) throw Error(what + " failed with " + ErrText(err));
            return;
        case Expectation::Refused:
            if (err == NoError) throw Error(what + " succeeded, expected a refusal");
            return;
        case Expectation::Code:
            if (err != want.code) throw Error(what + " answered " + ErrText(err) + ", expected " + ErrText(want.code));
            return;
    }
}

bool ExpectsRefusal(const std::optional<std::string>& expect)
{
    Expectation want = ParseExpect(expect);
    // For commands whose outcome has no error code to compare. Reading `*expect` is valid here
    // because the kind Code arises only from a text that is present.
    if (want.kind == Expectation::Code) throw Error("expect= takes ok or refused here, got " + *expect);
    return want.kind == Expectation::Refused;
}

// Both steps can throw: Str when the argument is absent, the parser when it is malformed. The same
// `what` names the argument in either message.
std::int64_t Args::Int(std::size_t i, const char* what) const { return ParseInt(Str(i, what), what); }
double Args::Real(std::size_t i, const char* what) const { return ParseReal(Str(i, what), what); }
std::string Args::StrOr(std::size_t i, const std::string& def) const { return Has(i) ? tokens[i].text : def; }
// The default covers an absent argument only. One that is present but no integer still fails the
// line instead of falling back.
std::int64_t Args::IntOr(std::size_t i, std::int64_t def) const { return Has(i) ? Int(i, "an integer") : def; }
double Args::RealOr(std::size_t i, double def) const { return Has(i) ? Real(i, "a number") : def; }

// Decides whether a token is key=value. The first equals sign splits it, so `f=a=b` has the key f
// and the value a=b. Either output pointer may be null when the caller needs only the answer.
static bool IsOptionToken(const Token& t, std::string* key, std::string* value)
{
    if (t.quoted) return false;
    auto eq = t.text.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    // The key may hold letters, digits, underscores and hyphens. Text such as `1.5=2` is therefore
    // positional, because of the point before the sign.
    for (std::size_t k = 0; k < eq; ++k) {
        char c = t.text[k];
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
    }
    if (key) *key = t.text.substr(0, eq);
    if (value) *value = t.text.substr(eq + 1);
    return true;
}

// The first occurrence wins when a key is repeated. `key=` gives a present but empty value, which
// differs from the nullopt of an option that was not written.
std::optional<std::string> Args::Option(const std::string& key) const
{
    for (const Token& t : tokens) {
        std::string k, v;
        if (IsOptionToken(t, &k, &v) && k == key) return v;
    }
    return std::nullopt;
}

// The result is a new Args whose indexes count the positional tokens alone. Options can no longer
// be read from it, so commands keep the original for Option.
Args Args::Positional() const
{
    std::vector<Token> out;
    for (const Token& t : tokens)
        if (!IsOptionToken(t, nullptr, nullptr)) out.push_back(t);
    return Args(std::move(out));
}

// Refuses unknown options before it strips the known ones, so a misspelt key fails the line
// instead of being dropped. An empty list allows no option at all.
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

// Joins the tokens with one blank each, so the spacing and quotes of the script line are not
// restored. Options are included unless the caller removed them with Positional.
std::string Args::Rest(std::size_t from) const
{
    std::string s;
    for (std::size_t i = from; i < tokens.size(); ++i) {
        if (i > from) s += ' ';
        s += tokens[i].text;
    }
    return s;
}

// Both bounds are inclusive. Options still in the list count as arguments, so a command that takes
// options calls this on the result of Positional.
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
    // std::endl flushes, which keeps these lines in step with the unbuffered error stream when
    // both go to the same place.
    if (!quiet) std::cout << text << std::endl;
}

void Context::Warn(const std::string& text) const { std::cerr << file << ": warning: " << text << std::endl; }

// ---- registry ------------------------------------------------------------------------------------

namespace {

// Commands register from constructors of namespace-scope objects, whose order across source files
// is not fixed. A static inside the function exists from its first use, whichever file comes
// first. The map also keeps the commands sorted, and its elements stay put when others are added,
// so pointers to them remain valid.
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

// Built on first use for the same reason as the registry: hooks may be registered before main
// starts.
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

// Runs the hooks of one kind by ascending order number. Hooks with equal numbers keep their
// registration order, which is not fixed between source files, so hooks that depend on each other
// need different numbers. An exception ends the pass, and the hooks behind it do not run.
void RunHooks(Context& ctx, HookKind kind)
{
    std::vector<const HookEntry*> list;
    // The list holds pointers into the vector, so no hook may be registered while hooks run: a
    // push_back could move the entries.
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
    // The lookup joins the words of a script line with single blanks, so a name registered with
    // other spacing could not be found without this step.
    std::istringstream in(name);
    std::string w;
    while (in >> w) norm += (norm.empty() ? "" : " ") + w;
    auto& r = Registry();
    // Two handlers under one name would leave the winner to the initialisation order, so a
    // duplicate ends the program at start-up.
    if (r.count(norm)) {
        std::cerr << "tervalon-host: command \"" << norm << "\" registered twice" << std::endl;
        std::abort();
    }
    // A null usage is stored as an empty one, which ExecuteLineUnguarded takes to mean that the
    // command accepts no arguments.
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

// The entry for script lines and for lines started while another line is still running. The depth
// tells them apart. A failing nested line leaves its message in the context, because its exception
// may be caught before it gets back to RunText.
bool ExecuteLine(Context& ctx, const std::string& line)
{
    // The count goes down in the destructor, on return and on exception alike. The object stands
    // outside the try block, so the handler below still sees the depth of its own line.
    struct Depth {
        int& d;
        explicit Depth(int& depth) : d(depth) { ++d; }
        ~Depth() { --d; }
    } depth(ctx.depth);
    try {
        return ExecuteLineUnguarded(ctx, line);
    } catch (const std::exception& e) {
        // The innermost handler runs first, and the test for an empty text keeps its message while
        // the same exception passes outward.
        if (ctx.depth > 1 && ctx.nestedFailure.empty())
            ctx.nestedFailure = (dynamic_cast<const HostEmu::StrictViolation*>(&e) ? "strict mode: " : "") + std::string(e.what());
        throw;
    }
}

// Runs one line in fixed steps: split it, replace variables, find the command, check the options
// and call the handler. Returns false for a line without tokens, which lets RunText skip the hooks
// that follow an action.
static bool ExecuteLineUnguarded(Context& ctx, const std::string& line)
{
    std::vector<Token> toks = Tokenize(line);
    if (toks.empty()) return false;
    for (Token& t : toks) {
        if (t.quoted) continue;
        // The token must consist of $ and the name: a lone $ and a $ inside a word are left as
        // they are. Splitting is already done, so a value with blanks remains one argument, and a
        // $ in the value is not expanded again.
        if (t.text.size() > 1 && t.text[0] == '$') {
            auto it = ctx.vars.find(t.text.substr(1));
            if (it == ctx.vars.end()) throw Error("unknown name " + t.text);
            t.text = it->second;
            t.quoted = true;  // a substituted value is never a command word or option
            continue;
        }
        // key=$NAME: the option's value is substituted.
        auto eq = t.text.find("=$");
        // With N holding 3, `count=$N` becomes `count=3`. Everything behind the $ is taken as the
        // name. The token stays unquoted so that it still counts as an option, and a bare
        // `count=$` is kept literally.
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
    // The loop goes on after a match and after a miss, since a prefix need not be a command
    // itself: "expect" is unknown, "expect log" is found at k = 1 and sets `used` to 2. A quoted
    // token ends the search, so quoting an argument keeps it from extending the command name.
    for (std::size_t k = 0; k < toks.size() && !toks[k].quoted; ++k) {
        name += (k ? " " : "") + toks[k].text;
        if (const Command* c = FindCommand(name)) {
            cmd = c;
            used = k + 1;
        }
    }
    if (!cmd) throw Error("unknown command \"" + toks[0].text + "\"" +
                          (toks.size() > 1 && !toks[1].quoted ? " (or \"" + toks[0].text + " " + toks[1].text + "\")" : ""));
    // `used` is at most the number of tokens, so a command without arguments gets an empty list.
    Args args(std::vector<Token>(toks.begin() + static_cast<std::ptrdiff_t>(used), toks.end()));
    // A command registered without a synopsis takes no arguments: a stray word or option is refused
    // rather than ignored.
    if (cmd->usage.empty()) args.Positional({}).ExpectCount(0, 0, cmd->name.c_str());
    // A misspelt expectation fails its line before the command does anything.
    ParseExpect(args.Option("expect"));
    // The handler receives the options as well, including expect=, and has to compare the outcome
    // itself; up to here only the spelling of that option has been checked.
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
    // Comparing at position 0 finds lines that begin with the prefix, not those that mention it
    // further on. The prefix is cut off because callers add their own introduction.
    for (std::size_t i = std::min(logBefore, log.size()); i < log.size(); ++i)
        if (log[i].rfind(prefix, 0) == 0) throw HostEmu::StrictViolation(log[i].substr(prefix.size()));
}

}  // namespace

// Runs a script line by line and stops at the first failure, which it writes with file and line
// number. Returns 0 when all lines passed and 1 otherwise. Empty and commented lines are counted
// too, so the numbers match the file.
int RunText(Context& ctx, const std::string& text, std::ostream& err)
{
    ctx.line = 0;
    // A line ends at LF, CR LF or a lone CR.
    for (std::size_t pos = 0; pos < text.size();) {
        // In "a\r\nb" the end is found at 1 and the next line starts at 3, so CR LF counts as one
        // line end. For a last line without a line end, `pos` moves one past the size and the loop
        // stops.
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        pos = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        ++ctx.line;
        try {
            // Taken before the line runs, so the check after it covers what the line and its hooks
            // have logged.
            std::size_t logBefore = HostEmu::LogLines().size();
            // A failure left by an earlier line must not be charged to this one.
            ctx.nestedFailure.clear();
            if (ExecuteLine(ctx, line)) RunHooks(ctx, HookKind::AfterAction);
            // The outer command can return normally although a nested line failed. The recorded
            // message then fails the line, ahead of the search for swallowed misuses.
            if (!ctx.nestedFailure.empty())
                throw Error(ctx.nestedFailure + " (in a nested line; the add-on caught the failure and went on)");
            CheckSwallowedMisuse(ctx, logBefore);
        } catch (const HostEmu::StrictViolation& e) {
            // This handler has to stand before the general one, which would also catch a
            // StrictViolation and report it without the strict-mode note.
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

// Constructing these objects is what registers the commands; nothing else refers to them. Here all
// tokens are printed, so a word of the form key=value is echoed like any other.
Registrar regEcho{"echo", "TEXT...", "prints its arguments", [](Context& ctx, const Args& a) { ctx.Say(a.Rest(0)); }};

Registrar regSet{"set", "NAME VALUE", "sets the script variable NAME ($NAME in later lines)",
                 [](Context& ctx, const Args& a) {
                     a.ExpectCount(2, 2, "set NAME VALUE");
                     // The name is stored without a $. The arguments are counted with options
                     // included, so an unquoted value such as a=b is accepted as the value.
                     ctx.vars[a.Str(0, "a name")] = a.Str(1, "a value");
                 }};

Registrar regFail{"fail", "MESSAGE", "fails the run with MESSAGE", [](Context&, const Args& a) {
                      throw Error(a.Count() ? a.Rest(0) : std::string("failed on request"));
                  }};

Registrar regExpectVar{"expect var", "NAME VALUE", "fails unless the variable NAME holds VALUE",
                       [](Context& ctx, const Args& a) {
                           a.ExpectCount(2, 2, "expect var NAME VALUE");
                           auto it = ctx.vars.find(a.Str(0, "a name"));
                           // The count was checked above, so these Str calls cannot fail and need
                           // no description of the argument.
                           if (it == ctx.vars.end()) throw Error("expected variable " + a.Str(0, "") + " to be set");
                           if (it->second != a.Str(1, "a value"))
                               throw Error("expected " + a.Str(0, "") + " = " + Shown(a.Str(1, "")) + ", got " +
                                           Shown(it->second));
                       }};

// The host log grows by a line or more with every action, and scripts check it after many of them:
// the lines are indexed by the words they hold (runs of characters between blanks) and by their
// three-byte sequences, so that finding the lines that contain a text reads only the lines holding its
// rarest whole word or sequence instead of the whole log again.
class LogIndex {
public:
    // The number of host log lines containing `needle`.
    std::size_t Count(const std::string& needle)
    {
        // Picks the shortest list of candidate lines that any inner word or three-byte sequence of
        // the text offers, then searches just those lines in full. The full search is still
        // needed: a line may hold each piece of the text without holding them in a row.
        const std::vector<std::string>& log = HostEmu::LogLines();
        Update(log);
        auto contains = [&](std::size_t i) { return log[i].find(needle) != std::string::npos; };
        std::size_t n = 0;
        const std::vector<std::uint32_t>* rarest = nullptr;
        auto consider = [&](const std::vector<std::uint32_t>* lines) {
            if (!rarest || lines->size() < rarest->size()) rarest = lines;
        };
        // A piece missing from the index proves that no line holds the text. The empty list stands
        // for that: it is the shortest possible and gives a count of 0. It is static because
        // `rarest` keeps a pointer to it.
        static const std::vector<std::uint32_t> kNone;
        // A word of the text with a blank on either side is a whole word of every line that holds the text.
        std::size_t start = needle.find(' ');
        while (start != std::string::npos) {
            // The first and last words are left out because they may be parts of longer words in
            // the log. In "menu item 3" only "item" is looked up as a word.
            std::size_t end = needle.find(' ', start + 1);
            if (end == std::string::npos) break;
            // Two blanks in a row enclose an empty word, which the index does not hold; looking it
            // up would wrongly give 0.
            if (end > start + 1) {
                auto it = words_.find(needle.substr(start + 1, end - start - 1));
                consider(it == words_.end() ? &kNone : &it->second);
            }
            // The closing blank of one word is the opening blank of the next, so the search goes
            // on from it.
            start = end;
        }
        // The sum on the left avoids `size() - 3`, which would wrap for a text shorter than three
        // bytes. Such a text offers no sequence.
        for (std::size_t k = 0; k + 3 <= needle.size(); ++k) {
            auto it = grams_.find(Gram(needle, k));
            consider(it == grams_.end() ? &kNone : &it->second);
        }
        if (!rarest) {  // a text of one or two characters
            // An empty text gets here too and is found in each line, so it counts the whole log.
            for (std::size_t i = 0; i < log.size(); ++i) n += contains(i);
            return n;
        }
        // Each list names a line once, so no line is counted twice.
        for (std::uint32_t i : *rarest) n += contains(i);
        return n;
    }
    void Clear()
    {
        grams_.clear();
        words_.clear();
        indexed_ = 0;
    }

private:
    static std::uint32_t Gram(const std::string& s, std::size_t k)
    {
        // Packs three bytes into one key, the first one highest: "abc" gives 0x616263. Different
        // sequences have different keys, so no collision can mix their lists.
        return (std::uint32_t(std::uint8_t(s[k])) << 16) | (std::uint32_t(std::uint8_t(s[k + 1])) << 8) |
               std::uint32_t(std::uint8_t(s[k + 2]));
    }
    static void Add(std::vector<std::uint32_t>& lines, std::uint32_t i)
    {
        // Comparing with the last entry is enough to avoid duplicates because Update indexes the
        // lines in ascending order and finishes one before it starts the next.
        if (lines.empty() || lines.back() != i) lines.push_back(i);
    }
    // Indexes the lines logged since the last call (all of them again after the log was emptied).
    void Update(const std::vector<std::string>& log)
    {
        // Fewer lines than were indexed means that the log was emptied. A log that has since grown
        // back to the old length would look unchanged, so clearing it has to clear the index as
        // well.
        if (log.size() < indexed_) Clear();
        for (; indexed_ < log.size(); ++indexed_) {
            const std::string& line = log[indexed_];
            const auto i = static_cast<std::uint32_t>(indexed_);
            for (std::size_t k = 0; k + 3 <= line.size(); ++k) Add(grams_[Gram(line, k)], i);
            // Words are split at blanks only, just as in Count, so punctuation belongs to its
            // word. Both sides must keep the same rule or a lookup would miss lines.
            for (std::size_t b = 0; b < line.size();) {
                std::size_t e = line.find(' ', b);
                if (e == std::string::npos) e = line.size();
                if (e > b) Add(words_[line.substr(b, e - b)], i);
                b = e + 1;
            }
        }
    }

    // Maps each three-byte sequence to the ascending numbers of the lines holding it.
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> grams_;
    // Maps each whole word to its lines in the same way.
    std::unordered_map<std::string, std::vector<std::uint32_t>> words_;
    // The number of log lines already in both maps, and so the number of the next line to index.
    std::size_t indexed_ = 0;
};

// The log commands share this one index, so a line is indexed once however many checks follow, and
// clearing it takes effect for all of them.
LogIndex& TheLogIndex()
{
    static LogIndex index;
    return index;
}

// A line's count=N against the number of matches found (at least one without count=).
void CheckCount(const Args& args, std::size_t found, const std::string& what)
{
    // With count=0 the check demands that there is no match, while without the option at least one
    // is needed.
    if (auto c = args.Option("count")) {
        auto want = static_cast<std::size_t>(ParseCount(*c, "a count"));
        if (found != want)
            throw Error("expected " + std::to_string(want) + " " + what + ", found " + std::to_string(found));
    } else if (found == 0) {
        throw Error("expected " + what + ", found none");
    }
}

Registrar regExpectLog{"expect log", "TEXT [count=N]",
                       "fails unless a host log line contains TEXT (exactly N lines with count=N)",
                       [](Context&, const Args& args) {
                           // The text comes from `a`, the count from `args`, since Positional has
                           // removed it from `a`. A searched text that looks like key=value must
                           // be quoted here, or it is refused as an unknown option.
                           Args a = args.Positional({"count"});
                           a.ExpectCount(1, 1, "expect log TEXT [count=N]");
                           const std::string& text = a.Str(0, "a text");
                           CheckCount(args, TheLogIndex().Count(text), "host log lines containing " + Shown(text));
                       }};

Registrar regExpectNoLog{"expect no-log", "TEXT", "fails if a host log line contains TEXT",
                         [](Context&, const Args& a) {
                             a.ExpectCount(1, 1, "expect no-log TEXT");
                             // Options are not removed here, so an unquoted text such as a=b is
                             // searched for as it stands.
                             if (std::size_t n = TheLogIndex().Count(a.Str(0, "a text")))
                                 throw Error("expected no host log line containing " + Shown(a.Str(0, "")) + ", found " +
                                             std::to_string(n));
                         }};

Registrar regClearLog{"log clear", "", "empties the host log", [](Context&, const Args&) {
                          HostEmu::ClearLog();
                          // The index is emptied together with the log: its line numbers refer to
                          // lines that are gone.
                          TheLogIndex().Clear();
                      }};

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
                            const std::string& text = a.Str(0, "a text");
                            std::size_t n = 0;
                            // The recorded calls have no index, so each check reads all of them.
                            for (const std::string& l : HostEmu::CallLog())
                                if (l.find(text) != std::string::npos) ++n;
                            CheckCount(args, n, "host calls containing " + Shown(text));
                        }};

// How many runs deep `expect script-fails` may nest: each run tells its child its depth, so that a
// script that expects itself (or a cycle of scripts) to fail stops instead of starting runs forever.
constexpr int kMaxScriptNesting = 4;
constexpr const char* kScriptDepthVariable = "TERVALON_SCRIPT_DEPTH";

int ScriptDepth()
{
    // A run started by hand has no such variable and counts as depth 0, as does a value that is no
    // number.
    const char* env = std::getenv(kScriptDepthVariable);
    return env ? std::atoi(env) : 0;
}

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
        if (!std::filesystem::is_regular_file(script)) throw Error("no such script: " + script.string());
        // The first run starts its child at depth 1. A run at depth 4 computes 5, exceeds the
        // limit and fails here, before a further process is started.
        const int depth = ScriptDepth() + 1;
        const std::string tooDeep = "expect script-fails nests runs deeper than " + std::to_string(kMaxScriptNesting);
        if (depth > kMaxScriptNesting) throw Error(tooDeep + " (" + script.filename().string() + ")");
        // The shell opens the error file inside this folder, which therefore has to exist before
        // the command starts.
        std::filesystem::create_directories(ctx.workdir);
        std::filesystem::path errFile = ctx.WorkPath("script-fails.err");
        // On Linux this link names the running executable, so the child is the same program
        // however this one was started.
        std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        // Makes one shell word of any text. Inside single quotes only the quote itself is special,
        // so it is closed, escaped and reopened: it's becomes 'it'\''s'.
        auto quote = [](const std::string& s) {
            std::string q = "'";
            for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
            return q + "'";
        };
        // The assignment in front of the command sets the variable for the child alone. The child
        // gets a work folder of its own, so its files do not mix with those of this run.
        std::string cmd = std::string(kScriptDepthVariable) + "=" + std::to_string(depth) + " " + quote(self) +
                          (strict ? " --strict" : "") + " --quiet --workdir " +
                          quote(ctx.WorkPath("script-fails-work").string());
        if (!ctx.addonPath.empty()) cmd += " --addon " + quote(ctx.addonPath);
        cmd += " " + quote(script.string()) + " >/dev/null 2>" + quote(errFile.string());
        // Waits for the child. Standard output is discarded and standard error goes to the file,
        // since that is where a failing run writes its message.
        int rc = std::system(cmd.c_str());
        std::ifstream in(errFile);
        std::stringstream buf;
        buf << in.rdbuf();
        std::string err = buf.str();
        // Any status but 0 counts as a failure, including a crash or a child that did not start.
        // The text compared next is what ties the failure to its expected cause.
        if (rc == 0) throw Error("expected " + script.string() + " to fail, but it succeeded");
        // This comes before the nesting test, so a script can also expect the nesting message
        // itself.
        if (err.find(a.Str(1, "a text")) != std::string::npos) return;
        // A run refused for nesting too deep shows nothing about its script: every run above it fails so.
        if (err.find(tooDeep) != std::string::npos) throw Error(tooDeep + " (" + script.filename().string() + ")");
        throw Error("expected the failure of " + a.Str(0, "") + " to mention " + Shown(a.Str(1, "")) + ", got: " + err);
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
         "       tervalon-host commands     (lists the script commands)\n"
         "       tervalon-host help | --help (this text)\n";
}

// The options explained, for --help and help.
void Help(std::ostream& o)
{
    Usage(o);
    o << "\n"
         "Runs a script of host actions, one per line (SCRIPT, or - for standard input), with the add-on\n"
         "loaded when --addon names it. From the repository's folder, after a build:\n"
         "    build/app/tervalon-host --addon build/addon/Tervalon.so --workdir out/my-work my-script.tvs\n"
         "\n"
         "options:\n"
         "  --strict       a test run: misuses of the host (an alert, input, file dialog, modal dialog or\n"
         "                 settings dialog with no scripted answer, an unknown host call, ...) fail the run,\n"
         "                 and so do answers queued but never used and memory the add-on leaves allocated;\n"
         "                 without it each is a warning and the host answers by default (button 1, cancel)\n"
         "  --quiet        no information on standard output (the host log, echo, listings, the final \"ok\");\n"
         "                 warnings always go to standard error\n"
         "  --addon FILE   the add-on's shared library (build/addon/Tervalon.so), loaded before the first line;\n"
         "                 without it no add-on is loaded and its menus and palettes do not exist\n"
         "  --workdir DIR  the run's scratch folder (default ./tervalon-work): relative file names of file\n"
         "                 commands resolve here, except the files a script brings along, which resolve in\n"
         "                 the script's own folder\n"
         "  --story N|NAME with plan: the story to draw, by index or name (default the active one)\n"
         "\n"
         "plan [PROJECT] FILE.svg opens PROJECT (else draws the empty project) and writes its plan into\n"
         "FILE.svg; both names are taken from the current folder, not the work folder, and the file written\n"
         "is named on standard output (unless --quiet).\n"
         "Exit code 0 on success, 1 on a failed line (FILE:LINE: what was expected), 2 on a usage error.\n"
         "app/README.md describes the script language and maps the add-on's controls.\n";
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
        // Takes the next argument as the option's value and advances the loop's `i`, so that it is
        // not read again as an option. Whatever stands there is taken, even a word that begins
        // with dashes.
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
            Help(std::cout);
            return 0;
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            std::cerr << "tervalon-host: unknown option " << a << std::endl;
            Usage(std::cerr);
            return 2;
        } else extra.push_back(a);
    }
    // The word counts as a request for help only when it stands alone; with further words it fails
    // the check for a single script below.
    if (extra.size() == 1 && extra[0] == "help") {
        Help(std::cout);
        return 0;
    }
    // "run" is optional and is dropped, so `run FILE` and `FILE` leave the same list.
    if (!extra.empty() && extra[0] == "commands") listCommands = true;
    else if (!extra.empty() && extra[0] == "run") extra.erase(extra.begin());
    if (listCommands) {
        for (const Command* c : Commands())
            std::cout << c->name << (c->usage.empty() ? "" : " " + c->usage) << "\n    " << c->help << "\n";
        return 0;
    }
    // plan [PROJECT] FILE.svg: a two-line script, with the names taken from the current folder.
    std::string planScript;
    std::filesystem::path planFile;
    if (!extra.empty() && extra[0] == "plan") {
        // The list still holds the word plan, so 2 or 3 entries mean one or two file names.
        if (extra.size() < 2 || extra.size() > 3) {
            Usage(std::cerr);
            return 2;
        }
        // Writes a string in the form ReadQuoted accepts: quotes and backslashes get a backslash,
        // so a"b becomes "a\"b".
        auto quote = [](const std::string& text) {
            std::string q = "\"";
            for (char c : text) q += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
            return q + "\"";
        };
        // The commands of a script resolve relative names against other folders, so the names are
        // made absolute against the current one first.
        auto quoted = [&](const std::string& name) { return quote(std::filesystem::absolute(name).string()); };
        if (extra.size() == 3) planScript = "project open " + quoted(extra[1]) + "\n";
        // With a project, the output out.svg and story 2, the script is a `project open` line
        // followed by `plan "/dir/out.svg" story="2"`, where /dir is the current folder. The story
        // is quoted because a name may contain blanks.
        planScript += "plan " + quoted(extra.back()) + (story ? " story=" + quote(*story) : std::string()) + "\n";
        planFile = std::filesystem::absolute(extra.back());
        // One entry satisfies the check for a single script below. Standard input is not read for
        // it, because the plan's text is tested for first.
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
        std::error_code ec;
        // Opening a folder as a file can succeed on Linux and then read nothing, which would pass
        // as an empty script. With the error code a missing path does not throw here and is
        // reported by the failed open below.
        if (std::filesystem::is_directory(script, ec)) {
            std::cerr << "tervalon-host: " << script << " is a folder, not a script" << std::endl;
            Usage(std::cerr);
            return 2;
        }
        std::ifstream in(script, std::ios::binary);
        if (!in) {
            std::cerr << "tervalon-host: cannot read script " << script << std::endl;
            return 2;
        }
        std::stringstream buf;
        buf << in.rdbuf();
        text = buf.str();
        ctx.file = script;
        // The path is made absolute before its parent is taken, since the parent of a bare file
        // name would be empty.
        ctx.scriptDir = std::filesystem::absolute(std::filesystem::path(script)).parent_path();
    }
    // A byte-order mark some editors put at the start is not part of the first command.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    if (ctx.workdir.empty()) ctx.workdir = std::filesystem::current_path() / "tervalon-work";
    // An absolute folder keeps its meaning if the current folder changes during the run.
    ctx.workdir = std::filesystem::absolute(ctx.workdir);
    std::error_code ec;
    // A folder that already exists is no error and keeps its contents.
    std::filesystem::create_directories(ctx.workdir, ec);
    if (ec) {
        std::cerr << "tervalon-host: cannot create the work folder " << ctx.workdir << ": " << ec.message() << std::endl;
        return 2;
    }

    // Strictness is set before the add-on loads, so that it applies to host calls made during
    // loading too.
    HostEmu::SetStrict(ctx.strict);
    // The host's special folders live in the run's work folder from the start (the add-on may ask for
    // them as it loads), never in a folder other runs share.
    HostIO::SetScratchRoot((ctx.workdir / "scratch").string());
    // Information goes to standard output unless quiet; the host's warnings always go to standard
    // error (its misuses too, unless strict: then they fail the run and are reported as its failure).
    HostEmu::SetLogSink([&ctx](const std::string& l) {
        // The prefixes decide where a line goes and are cut off for warnings. In a strict run a
        // misuse line is treated like ordinary information, which --quiet suppresses.
        static const std::string kWarning = "host warning: ", kMisuse = "host error: ";
        if (l.rfind(kWarning, 0) == 0) ctx.Warn(l.substr(kWarning.size()));
        else if (!ctx.strict && l.rfind(kMisuse, 0) == 0) ctx.Warn(l.substr(kMisuse.size()));
        else if (!ctx.quiet) std::cout << "host: " << l << std::endl;
    });

    int rc = 0;
    ctx.line = 0;
    try {
        if (!ctx.addonPath.empty()) {
            if (Loader()) {
                // An installed loader takes over the whole loading of the add-on; the plain dlopen
                // below is the fallback while the loader is empty.
                Loader()(ctx, ctx.addonPath);
            } else {
                // No add-on protocol installed: open the module so that a bad path fails early.
                void* h = dlopen(ctx.addonPath.c_str(), RTLD_NOW | RTLD_GLOBAL);
                // The handle is not kept, so the module stays loaded until the process ends.
                // dlerror describes the latest failure and is therefore read at once.
                if (!h) throw Error(std::string("cannot load the add-on: ") + dlerror());
            }
        }
        RunHooks(ctx, HookKind::Start);
        // Counting from 0 covers everything logged so far, including what the add-on did while it
        // loaded.
        CheckSwallowedMisuse(ctx, 0);
    } catch (const std::exception& e) {
        std::cerr << ctx.file << ":0: " << e.what() << std::endl;
        rc = 1;
    }
    if (rc == 0) rc = RunText(ctx, text, std::cerr);
    if (rc == 0) {
        try {
            // What the finish hooks do is counted as one line behind the last one, so it is not
            // attributed to the last line of the script.
            ++ctx.line;
            std::size_t logBefore = HostEmu::LogLines().size();
            // These hooks run only after a start and a script without failure; the shutdown hooks
            // below run in either case.
            RunHooks(ctx, HookKind::Finish);
            CheckSwallowedMisuse(ctx, logBefore);
        } catch (const std::exception& e) {
            std::cerr << ctx.file << ": at the end of the script: " << e.what() << std::endl;
            rc = 1;
        }
    }
    // Set before the shutdown hooks, which can read it to tell a failed run from a good one.
    ctx.failed = rc != 0;
    try {
        std::size_t logBefore = HostEmu::LogLines().size();
        RunHooks(ctx, HookKind::Shutdown);
        CheckSwallowedMisuse(ctx, logBefore);
    } catch (const std::exception& e) {
        std::cerr << ctx.file << ": while shutting down: " << e.what() << std::endl;
        // A failure while shutting down turns a good run into a failed one.
        if (rc == 0) rc = 1;
    }
    // The sink refers to `ctx`, a local variable of this function, so it must be removed before
    // the function returns.
    HostEmu::SetLogSink(nullptr);
    // The plan lands beside the caller, not in the work folder: the run says where.
    if (rc == 0 && !planFile.empty() && !ctx.quiet) std::cout << "plan written to " << planFile.string() << std::endl;
    if (rc == 0 && !ctx.quiet) std::cout << "ok: " << ctx.file << std::endl;
    return rc;
}

}  // namespace Script
