#pragma once
// Memory variables: program-wide (public) variables registered by name, and
// private variables with dynamic scope (visible to every callee until the
// scope that declared them ends). Names are matched without case.
//
// Publics are shared by all threads, like the C++ variables they stand for;
// privates belong to the thread that declared them.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/xbase/value.h"

namespace pyx::xb {

// ---- Names ------------------------------------------------------------------
// An interned variable name (upper-cased); lives for the whole program.
struct Symbol {
    std::string name;  // upper case
    uint32_t id = 0;
};
const Symbol* internName(std::string_view name);

// True when name matches pattern without regard to case; '*' stands for any
// run of characters, '?' for one ("u_*" matches "U_WIN", not "uZ_WIN").
bool nameMatches(std::string_view name, std::string_view pattern);

// ---- Program-wide variables -------------------------------------------------
// Declares a variable held by the registry and sets it to initial (a second
// declaration of the same name sets the value again). The reference stays
// valid for the whole program.
Value& declarePublic(std::string_view name, Value initial = {});

// Registers a C++ variable of the owning subsystem under a name, so stored
// expressions read it and, where their sandbox allows, assign it. An
// assignment of a value of another type raises an argument error. The
// variable must outlive the binding (see releasePublic).
void bindPublic(std::string_view name, std::string* var);
void bindPublic(std::string_view name, double* var);
void bindPublic(std::string_view name, int* var);
void bindPublic(std::string_view name, bool* var);
void bindPublic(std::string_view name, Date* var);
void bindPublic(std::string_view name, Value* var);

// Removes the name from the registry (the variable no longer exists by name).
void releasePublic(std::string_view name);

bool isPublic(std::string_view name);
bool getPublic(std::string_view name, Value& out);  // false when not declared
// false when not declared; throws XbError(EG_ARG) when a bound C++ variable
// cannot take the value's type.
bool setPublic(std::string_view name, const Value& v);

// Every public whose name matches pattern, with its value, in name order
// (names as declared).
using NamedValues = std::vector<std::pair<std::string, Value>>;
NamedValues publicsMatching(std::string_view pattern);
// Gives each listed variable its value when its name matches pattern, the
// variable exists and holds a value of the same type; the others are left
// alone. Returns how many were set.
int restorePublics(const NamedValues& vars, std::string_view pattern);

// ---- Private variables ------------------------------------------------------
// Opens a scope on the current thread; privates declared while it is the
// innermost scope are released (and the variables they hid are visible
// again) when it ends. Scopes must end in the reverse order of opening.
class PrivateScope {
public:
    PrivateScope();
    ~PrivateScope();
    PrivateScope(const PrivateScope&) = delete;
    PrivateScope& operator=(const PrivateScope&) = delete;

    // Declares a private in this scope (hiding a private or public of the
    // same name declared outside it); declaring it again in the same scope
    // only sets the value. The reference is valid until the scope ends.
    Value& declare(std::string_view name, Value initial = {});

private:
    size_t mark_;
    size_t depth_;
};

// Declares a private in the innermost open scope of the thread (the thread's
// outermost level when none is open).
Value& declarePrivate(std::string_view name, Value initial = {});

// The visible private of that name, nullptr when there is none.
Value* findPrivate(std::string_view name);
Value* findPrivate(const Symbol* sym);

// ---- Variables as expressions see them: private first, then public -----------
bool variableExists(std::string_view name);
bool getVariable(std::string_view name, Value& out);
// Sets an existing private or public; false when neither exists.
bool setVariable(std::string_view name, const Value& v);

// ---- Values by name, nil where there is none ---------------------------------
// The public's value; a private of the same name is passed over.
Value publicValue(std::string_view name);
// The value expressions see: the visible private, else the public.
Value variableValue(std::string_view name);
// Sets the public, declaring it first where it is not there yet.
void putPublic(std::string_view name, const Value& v);

// ---- Fast paths for the evaluator ---------------------------------------------
class PublicVar;
PublicVar* findPublic(const Symbol* sym);  // nullptr when not declared
void readPublic(const PublicVar& p, Value& out);
void writePublic(PublicVar& p, const Value& v);  // throws XbError(EG_ARG) on a type the binding cannot take

}  // namespace pyx::xb
