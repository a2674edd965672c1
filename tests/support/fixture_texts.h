#pragma once
// The language library of a fixture whose program parts look texts up by
// key: the program's own German texts, or the test's own loaded as the
// program loads its library; both let go at the end.
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

#include "common/texts.h"
#include "support/fixture_tables.h"

namespace pyx::test {

// The program's own German texts.
inline bool useProgramTexts() {
    lang::setLanguageDir(std::string(PYX_SOURCE_DIR) + "/resources/lang");
    c_LangDll = "ZELng_DE.DLL";
    return LangDllLoad();
}

// The test's own German texts (DE.txt) as the program's library.
inline bool useOwnTexts(const std::string& dir, const std::string& german) {
    writeOwnTexts(dir, {{"DE.txt", german}});
    c_LangDll = "ZELng_DE.DLL";
    return LangDllLoad();
}

// releaseFixture, and no library named any more before what the fixture
// adds.
inline void releaseFixtureTexts(const std::string& dir, const std::function<void()>& last = {}) {
    releaseFixture(dir, [&] {
        c_LangDll.clear();
        if (last) last();
    });
}

}  // namespace pyx::test
