#pragma once
// The standard functions of the run time for C++ callers: numbers written and
// read as xBase does, texts in code page 850, comparison and conversion of
// values. Positions count from 1, as in the stored-expression language.
// The same functions are callable by name once registerStandardFunctions() ran
// (findFunction does that by itself).
#include <climits>
#include <string>
#include <string_view>

#include "platform/xbase/value.h"

namespace pyx::xb {

// Registers every standard function in the registry (functions.h). Idempotent.
void registerStandardFunctions();

// ---- Settings of the current thread --------------------------------------
// SET EXACT: off by default, so "=" on texts compares up to the right
// operand's length.
bool exactSetting();
void setExact(bool on);

// ---- Numbers ---------------------------------------------------------------
// Round(): half away from zero, at dec decimals (dec may be negative).
double roundHalfAway(double v, int dec);
// Int(): the whole part, towards zero.
double intPart(double v);
// Mod(): the remainder with the divisor's sign (Mod(-1, 3) is 2); Mod(a, 0) is a.
double xbMod(double a, double b);

// Str(): right-aligned in width with dec decimals; width stars when the
// number does not fit (Str(123456, 4, 0) is "****"). A width below 1 takes
// the default width.
std::string str(double v, int width, int dec = 0);
// Str(n): the field's width and decimals when it has them; otherwise 10
// integer places (more for larger numbers) and the number's decimals.
std::string str(const Value& n);
std::string str(const Value& n, int width);
std::string str(const Value& n, int width, int dec);
// The width and decimals Str(n) uses.
void defaultWidth(const Number& n, int& width, int& dec);

// Val(): the number at the start of the text (blanks, sign, digits, ".",
// digits); 0 when there is none. decimals receives the count of decimals read.
double val(std::string_view s, int* decimals = nullptr);
Value valValue(std::string_view s);  // Val() as a value carrying its decimals

// Transform(): numbers with templates of "9"/"#" digit places, "." and ","
// and the functions Z (blank for zero), E (point and comma exchanged),
// N (the number without padding), B (left-aligned); texts with "!" and the
// template letters; dates as DtoC; logicals as T/F (Y/N with a "Y" template).
std::string transform(const Value& v, std::string_view picture);

// ---- Texts (code page 850) ---------------------------------------------------
unsigned char upperChar(unsigned char c);
unsigned char lowerChar(unsigned char c);
std::string upper(std::string_view s);
std::string lower(std::string_view s);
bool isAlphaChar(unsigned char c);
bool isDigitChar(unsigned char c);
bool isUpperChar(unsigned char c);
bool isLowerChar(unsigned char c);

constexpr long kRest = LONG_MAX;
// SubStr(): start 0 counts as 1, a negative start counts from the end.
std::string substr(std::string_view s, long start, long count = kRest);
std::string left(std::string_view s, long n);
std::string right(std::string_view s, long n);
std::string ltrim(std::string_view s);  // blanks only
std::string rtrim(std::string_view s);
std::string alltrim(std::string_view s);
// PadL/PadR/PadC(): a longer text is cut to its first n characters.
std::string padl(std::string_view s, long n, char fill = ' ');
std::string padr(std::string_view s, long n, char fill = ' ');
std::string padc(std::string_view s, long n, char fill = ' ');
// At()/RAt(): position of search in s, 0 when absent or search is empty.
long at(std::string_view search, std::string_view s, long start = 1);
long rat(std::string_view search, std::string_view s);
// StrTran(): replaces the occurrences of search from the first-th one on,
// at most count of them (count < 0: all).
std::string strtran(std::string_view s, std::string_view search, std::string_view repl = {},
                    long first = 1, long count = -1);
std::string replicate(std::string_view s, long n);
std::string space(long n);
// Stuff(): deletes del characters at start and inserts ins there.
std::string stuff(std::string_view s, long start, long del, std::string_view ins);
std::string chr(long code);
int asc(std::string_view s);

// ---- Values ----------------------------------------------------------------
// A value as a text: texts unchanged, numbers as Str() without leading blanks,
// dates as DtoC(), logicals ".T."/".F.", nil "NIL".
std::string toText(const Value& v);

// Text comparison by unsigned byte value. exactOp is the "==" operator; otherwise
// the thread's SET EXACT decides: off, a left operand that begins with the
// right one is equal to it (and anything equals ""); on, trailing blanks do
// not count.
int compareText(std::string_view a, std::string_view b, bool exactOp);
int compareText(std::string_view a, std::string_view b, bool exactOp, bool setExactOn);
// <0, 0, >0 for two values of one kind (texts, numbers, dates, logicals, nil);
// throws XbError(EG_ARG) for values that cannot be compared.
int compareValues(const Value& a, const Value& b, bool exactOp = false);
// "=" (exactOp false) and "==": nil equals only nil, arrays and blocks equal
// only themselves, other kinds as compareValues (mismatch: XbError(EG_ARG)).
bool valuesEqual(const Value& a, const Value& b, bool exactOp = false);

// Argument checks for functions called by name; they throw XbError(EG_ARG)
// naming the function.
[[noreturn]] void argError(std::string_view function);
[[noreturn]] void argError(std::string_view function, const std::vector<Value>& args);
const std::string& textArg(const std::vector<Value>& args, size_t i, std::string_view function);
double numArg(const std::vector<Value>& args, size_t i, std::string_view function);
// A number argument, or def when it is missing or nil.
long intArg(const std::vector<Value>& args, size_t i, std::string_view function, long def);
Date dateArg(const std::vector<Value>& args, size_t i, std::string_view function);
const Value& argOrNil(const std::vector<Value>& args, size_t i);

}  // namespace pyx::xb
