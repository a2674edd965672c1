/*
 * Looks the value up under HKEY_LOCAL_MACHINE and turns an empty result into nullopt, giving
 * callers one test.
 */
#include "system/localsecrets.h"

#include "platform/win/registry.h"

namespace pyx::system {

std::optional<std::string> localMachineValue(std::string_view key, std::string_view name) {
    std::string v = win::QUERYREGISTRY(win::HKEY_LOCAL_MACHINE, key, name);
    if (v.empty()) return std::nullopt;
    return v;
}

}  // namespace pyx::system
