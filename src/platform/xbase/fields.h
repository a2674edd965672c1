#pragma once
// How the evaluator reaches table fields. The table engine installs a provider
// for each thread's workspace; without one, no identifier is a field.
#include <string_view>

#include "platform/xbase/value.h"

namespace pyx::xb {

class FieldProvider {
public:
    virtual ~FieldProvider() = default;
    // alias empty: the current work area. Names are matched without case.
    virtual bool hasField(std::string_view alias, std::string_view name) = 0;
    virtual bool getField(std::string_view alias, std::string_view name, Value& out) = 0;
    virtual bool putField(std::string_view alias, std::string_view name, const Value& v) = 0;
    // True when alias names an open work area (so "X->F" is a field, not a variable).
    virtual bool isAlias(std::string_view alias) = 0;
};

// The current thread's provider (nullptr when none is installed).
FieldProvider* fieldProvider();
void setFieldProvider(FieldProvider* p);

}  // namespace pyx::xb
