// Formulas of report projects. Projects are shared between users, so a
// formula sees only what the job declared and calls only pure functions:
// no tables, no program variables, no assignment, no macros.
#include <cmath>

#include "platform/lang/lang.h"
#include "platform/report/internal.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/fields.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/rtl.h"

namespace pyx::ll::detail {

namespace {

// Compiles a formula once and evaluates it against the job's current declarations.
// Formula::compile turns the text into an expression limited by sandbox(). Formula::eval installs
// a DeclProvider for names and points tCtx at its context, which the page, variable and number
// functions in kOwn read. Both are put back afterwards, so evaluations can nest; tCtx is separate
// for each thread and null outside an evaluation. Declarations are held in cp1252 while the
// evaluator works in cp850, so keys and contents are converted between them.
thread_local const EvalContext* tCtx = nullptr;

std::string upper(std::string_view s) { return xb::upperName(s); }

const Declaration* find(const Decls& d, const std::string& key) { return d.find(key); }

// The job's declarations as the evaluator's fields: "NAME" and "ALIAS->NAME".
class DeclProvider : public xb::FieldProvider {
public:
    explicit DeclProvider(const Decls& d) : d_(d) {}
    bool hasField(std::string_view alias, std::string_view name) override { return get(alias, name) != nullptr; }
    // The value is converted from the contents at each read; out stays untouched when the name is
    // not declared.
    bool getField(std::string_view alias, std::string_view name, xb::Value& out) override {
        const Declaration* x = get(alias, name);
        if (!x) return false;
        out = declValue(*x);
        return true;
    }
    bool putField(std::string_view, std::string_view, const xb::Value&) override { return false; }
    // An alias exists as soon as one declared name starts with it: "CUST->NAME" makes CUST an
    // alias, a plain "CUST" does not.
    bool isAlias(std::string_view alias) override {
        std::string pre = upper(alias) + "->";
        for (const auto* list : {&d_.fields, &d_.vars})
            for (const Declaration& x : *list)
                if (upper(x.name).rfind(pre, 0) == 0) return true;
        return false;
    }

private:
    // Builds the key in the form Decls stores: cust and name give "CUST->NAME", an empty alias
    // gives "NAME".
    const Declaration* get(std::string_view alias, std::string_view name) {
        std::string key = alias.empty() ? upper(name) : upper(alias) + "->" + upper(name);
        key = xb::cp850ToCp1252(key);
        return find(d_, key);
    }
    const Decls& d_;
};

// The destructor puts the earlier provider back, also when an exception leaves the block. The
// provider must outlive the scope, so eval declares it first: locals are destroyed in reverse
// order.
struct ProviderScope {
    xb::FieldProvider* old;
    explicit ProviderScope(xb::FieldProvider* p) : old(xb::fieldProvider()) { xb::setFieldProvider(p); }
    ~ProviderScope() { xb::setFieldProvider(old); }
};

// A missing argument or one that is not a date gives 0 instead of an error.
xb::Value fDateToJulian(std::vector<xb::Value>& a) {
    if (a.empty() || !a[0].isDate()) return xb::Value(0);
    return xb::Value(double(a[0].date().jd));
}
// No argument or nil means today; a value that is neither date nor text, such as a number, gives a
// default Date.
xb::Value fDate(std::vector<xb::Value>& a) {
    if (a.empty() || a[0].isNil()) return xb::Value(xb::today());
    if (a[0].isDate()) return a[0];
    if (a[0].isText()) return xb::Value(xb::ctod(a[0].str()));
    return xb::Value(xb::Date{});
}
xb::Value fPage(std::vector<xb::Value>&) { return xb::Value(tCtx ? tCtx->page : 1); }
xb::Value fTotalPages(std::vector<xb::Value>&) { return xb::Value(tCtx ? tCtx->totalPages : 1); }
// Looks up a name worked out at run time, ignoring case and trailing blanks. A missing or non-text
// argument gives nil, but an undeclared name throws, and Formula::eval turns that into its
// message.
xb::Value fVar(std::vector<xb::Value>& a) {
    if (!tCtx || !tCtx->decls || a.empty() || !a[0].isText()) return {};
    const Declaration* d = find(*tCtx->decls, upper(xb::cp850ToCp1252(xb::rtrim(a[0].str()))));
    if (!d) throw xb::XbError(xb::EG_NOVAR, "not declared: " + a[0].str(), a[0].str());
    return declValue(*d);
}

bool forReader() { return tCtx && tCtx->reader; }

// Number texts of a printed formula take the language's decimal sign; the
// standard functions stay as stored expressions elsewhere know them.
xb::Value fStr(std::vector<xb::Value>& a) {
    xb::Value v = xb::callFunction("Str", a);
    return forReader() ? xb::Value(lang::readableNumber(v.str())) : v;
}
xb::Value fTransform(std::vector<xb::Value>& a) {
    xb::Value v = xb::callFunction("Transform", a);
    if (!forReader() || a.empty() || !a[0].isNum()) return v;
    const std::string picture = a.size() > 1 && a[1].isText() ? a[1].str() : std::string();
    // Only the part from @ up to the first blank holds function letters: "@E 9,999.99" is searched
    // as "@E", so an E later in the picture does not count.
    const bool european = !picture.empty() && picture[0] == '@' &&
                          picture.substr(0, picture.find(' ')).find_first_of("Ee") != std::string::npos;
    // An @E picture already writes a decimal comma. Points and commas are swapped only when
    // picture and language disagree: in a comma language "1,234.50" becomes "1.234,50", and an @E
    // result in a point language is turned the other way.
    if (european == lang::decimalComma()) return v;
    std::string t = v.str();
    for (char& c : t) c = c == '.' ? ',' : c == ',' ? '.' : c;
    return xb::Value(t);
}

// Val() reads a number text as Str() and Transform() print it: where the
// language writes a decimal comma, a text holding one drops its thousands
// points and takes the comma as the decimal sign. A text without a comma
// (a stored "7.50") reads as before.
xb::Value fVal(std::vector<xb::Value>& a) {
    if (!forReader() || !lang::decimalComma() || a.empty() || !a[0].isText() ||
        a[0].str().find(',') == std::string::npos)
        return xb::callFunction("Val", a);
    // "1.234,50" becomes "1234.50" here. It goes into a new argument list, so the caller's text
    // stays as it was.
    std::string t;
    for (char c : a[0].str())
        if (c != '.') t += c == ',' ? '.' : c;
    std::vector<xb::Value> args{xb::Value(t)};
    return xb::callFunction("Val", args);
}

// The text of a language key in the language the program runs in: the
// shipped projects print their fixed words through it. The key itself when
// the language has no text for it, so a misspelt key shows on paper.
xb::Value fLlr(std::vector<xb::Value>& a) {
    if (a.empty() || !a[0].isText()) return xb::Value(std::string());
    const std::string key = xb::alltrim(a[0].str());
    std::string t = lang::text(key);
    return xb::Value(t.empty() ? key : t);
}

// sandbox() keeps pointers to these entries, so the table needs static storage.
const xb::FunctionInfo kOwn[] = {{"Val", fVal},
                                 {"llr", fLlr},
                                 {"DateToJulian", fDateToJulian},
                                 {"Date", fDate},
                                 {"Page", fPage},
                                 {"TotalPages", fTotalPages},
                                 {"Var", fVar},
                                 {"Str", fStr},
                                 {"Transform", fTransform}};

// Built on first use and shared by all compile calls. A standard function has to be named in
// callable, one written here has to stand in kOwn.
const xb::Sandbox& sandbox() {
    static const xb::Sandbox sb = [] {
        xb::Sandbox s;
        s.callable = std::vector<std::string>{
            "Str", "Val", "Transform", "Round", "Int", "Abs", "Max", "Min", "Mod", "Upper", "Lower",
            "SubStr", "Left", "Right", "AllTrim", "LTrim", "RTrim", "Trim", "PadL", "PadR", "PadC", "At",
            "RAt", "StrTran", "Replicate", "Space", "Len", "Empty", "Chr", "Asc", "IsDigit", "IsAlpha",
            "IsUpper", "IsLower", "Stuff", "ValType", "CtoD", "DtoC", "DtoS", "StoD", "Year", "Month",
            "Day", "DoW", "Time"};
        for (const auto& f : kOwn) s.functions.push_back(&f);
        s.fieldsOnly = true;
        s.macros = false;
        return s;
    }();
    return sb;
}

// Error texts arrive in cp850 and leave as UTF-8, the encoding formulas come in.
std::string messageOf(const std::exception& e) { return xb::cp850ToUtf8(e.what()); }

}  // namespace

// A name already declared, in whatever letter case, is replaced at its old index; a new one is
// appended. List and keys must grow in step, because find() uses a key's position as the index
// into the list.
size_t Decls::set(bool field, Declaration d) {
    auto& list = field ? fields : vars;
    auto& keys = field ? fieldKeys_ : varKeys_;
    std::string key = upper(d.name);
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == key) {
            list[i] = std::move(d);
            return i;
        }
    keys.push_back(std::move(key));
    list.push_back(std::move(d));
    return list.size() - 1;
}

// Raising the generation makes indexes handed out earlier invalid: replaceAt compares it and
// refuses.
void Decls::clear(bool field) {
    (field ? fields : vars).clear();
    (field ? fieldKeys_ : varKeys_).clear();
    ++(field ? fieldGeneration_ : varGeneration_);
}

// Updates a declaration through a remembered index, without building a key or searching. The name
// must match the stored spelling exactly, case included. On false nothing has changed; on success
// name and key stay, so the key list remains right.
bool Decls::replaceAt(bool field, size_t index, unsigned gen, std::string_view name, std::string_view contents,
                      int type, std::optional<double> number) {
    auto& list = field ? fields : vars;
    if (gen != generation(field) || index >= list.size() || list[index].name != name) return false;
    list[index].contents.assign(contents);
    list[index].type = type;
    list[index].number = number;
    return true;
}

// Expects the key in upper case already. Fields are searched first, so a field hides a variable of
// the same name.
const Declaration* Decls::find(const std::string& key) const {
    for (size_t i = 0; i < fieldKeys_.size(); ++i)
        if (fieldKeys_[i] == key) return &fields[i];
    for (size_t i = 0; i < varKeys_.size(); ++i)
        if (varKeys_[i] == key) return &vars[i];
    return nullptr;
}

// Type bits are tested in the order number, date, logical; contents with none of them stay text,
// blanks included.
xb::Value declValue(const Declaration& d) {
    std::string text = xb::cp1252ToCp850(d.contents);
    if (d.type & LL_NUMERIC) {
        // Contents "2.35" with number 2.345 calculate as 2.345 and print with two decimals.
        // Without a finite number the contents themselves are the value.
        xb::Value shown = xb::valValue(xb::alltrim(text));
        // The decimals of the contents format the number; its value stays whole.
        if (d.number && std::isfinite(*d.number)) return xb::Value::number(*d.number, -1, shown.numInfo().dec);
        return shown;
    }
    if (d.type & LL_DATE) {
        std::string t = xb::alltrim(text);
        if (t.empty()) return xb::Value(xb::Date{});
        double jd = xb::val(t);
        // A number in this range is taken as a day number with its fraction cut off; the upper
        // bound keeps the cast within int32_t.
        if (jd >= 1 && jd < 1e8) return xb::Value(xb::Date{int32_t(jd)});
        return xb::Value(xb::ctod(t));
    }
    if (d.type & LL_BOOLEAN) {
        std::string t = xb::upper(xb::alltrim(text));
        // The text is upper case by now, so "true" and "y" count too. Whatever is not listed,
        // empty contents included, is false.
        return xb::Value(t == "TRUE" || t == "T" || t == ".T." || t == "1" || t == "Y");
    }
    return xb::Value(text);
}

// A value of none of these kinds, such as nil, becomes an empty text.
std::string displayText(const xb::Value& v) {
    if (v.isText()) return v.str();
    if (v.isNum()) return xb::alltrim(xb::str(v));
    if (v.isDate()) return v.date().empty() ? std::string() : xb::dtoc(v.date());
    if (v.isLogical()) return v.logical() ? "TRUE" : "FALSE";
    return {};
}

// Only numbers are adapted to the language; a text holding digits stays as it is.
std::string readerText(const xb::Value& v) {
    return v.isNum() ? lang::readableNumber(displayText(v)) : displayText(v);
}

// A formula that does not compile raises no exception here: the message is kept and eval hands it
// out. A blank formula has neither key nor expression nor error and evaluates to nil.
Formula Formula::compile(const std::string& utf8, const Decls& decls) {
    Formula f;
    f.text_ = utf8;
    std::string src = xb::utf8ToCp850(utf8);
    std::string trimmed = xb::alltrim(src);
    if (trimmed.empty()) return f;
    // Set before compiling, so it is there even when that fails.
    f.key_ = upper(xb::cp850ToCp1252(trimmed));
    try {
        f.expr_ = xb::compile(trimmed, sandbox());
    } catch (const std::exception& e) {
        f.error_ = messageOf(e);
    }
    return f;
}

// Tries the whole text as a declared name first, then reports a compile error, then runs the
// expression. A declared name that is no valid expression therefore still gives its value.
// ctx.decls must not be null.
xb::Value Formula::eval(const EvalContext& ctx, std::string* msg) const {
    if (!key_.empty())
        if (const Declaration* d = find(*ctx.decls, key_)) return declValue(*d);
    if (!error_.empty()) {
        if (msg) *msg = error_;
        return {};
    }
    if (!expr_) return {};
    DeclProvider prov(*ctx.decls);
    ProviderScope scope(&prov);
    const EvalContext* old = tCtx;
    tCtx = &ctx;
    xb::Value v;
    // Catching here makes sure a failing formula still reaches the line that restores tCtx.
    try {
        v = xb::eval(expr_);
    } catch (const std::exception& e) {
        if (msg) *msg = messageOf(e);
        v = {};
    }
    tCtx = old;
    return v;
}

// An empty result means no error came up. After compiling, one trial evaluation against the
// current declarations brings out errors that show only at run time, such as Var() with an
// undeclared name.
std::string checkFormula(const std::string& utf8, const Decls& decls) {
    Formula f = Formula::compile(utf8, decls);
    if (!f.ok()) return f.error();
    EvalContext ctx{&decls, 1, 1};
    std::string msg;
    f.eval(ctx, &msg);
    return msg;
}

}  // namespace pyx::ll::detail
