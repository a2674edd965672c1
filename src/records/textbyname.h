#pragma once
// Language texts for this folder, which is built before the text layer: llr
// is reached through the function registry, where the text layer puts it.
#include <string>
#include <vector>

#include "platform/xbase/functions.h"

namespace pyx::records::detail {

// Marks a text key for the check of the language files.
constexpr const char* textKey(const char* key) { return key; }

// The text of a key; "" while no text layer is registered.
inline std::string llr(const char* key) {
    if (!xb::findFunction("llr")) return {};
    std::vector<xb::Value> args{xb::Value(key)};
    return xb::callFunction("llr", args).str();
}

}  // namespace pyx::records::detail
