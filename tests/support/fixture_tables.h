#pragma once
// What the table fixtures set up and take down alike: a fresh data
// directory, the table layer as the program prepares it, a language folder
// of the test's own, records appended and committed, the user table put on
// a user, and everything undone at the end.
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dbe/dbe.h"
#include "platform/lang/lang.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/runtime.h"
#include "records/pack.h"
#include "support/data_dir.h"
#include "tables/globals.h"

namespace pyx::test {

// The table layer as the program starts it: index keys evaluate, deleted
// rows are hidden, the packing functions of the keys are known.
inline void prepareTables() {
    xb::compile("1");  // index keys need the evaluator linked in
    dbe::Workspace::defaults().deleted = true;
    dbe::SETDELETED(true);
    records::registerPackFunctions();
}

// A language library of the test's own: each file (as "DE.txt") with its
// texts, in the folder lang of the data directory, which becomes the
// language folder.
inline void writeOwnTexts(const std::string& dir, std::initializer_list<std::pair<const char*, std::string>> files) {
    const std::string langDir = dir + "lang";
    std::filesystem::create_directories(langDir);
    for (const auto& [file, text] : files) std::ofstream(langDir + "/" + file) << text;
    lang::setLanguageDir(langDir);
}

// Takes down what a fixture set up: the tables closed, area 1 selected, no
// clock and no language library, then what the fixture adds (last), the
// data directory removed.
inline void releaseFixture(const std::string& dir, const std::function<void()>& last = {}) {
    dbe::DBCLOSEALL();
    dbe::DBSELECTAREA(1);
    xb::setClock(nullptr);
    lang::unloadAll();
    lang::setLanguageDir({});
    if (last) last();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// Appends a record to the table of the alias, puts the fields, commits and
// unlocks it; its record number.
inline int64_t appendCommitted(const char* alias, const std::vector<std::pair<const char*, xb::Value>>& fields) {
    dbe::DBSELECTAREA(alias);
    dbe::DBAPPEND();
    EXPECT_FALSE(dbe::NETERR());
    for (const auto& [name, value] : fields) dbe::fieldPut(name, value);
    const int64_t r = dbe::RECNO();
    dbe::DBCOMMIT();
    dbe::DBUNLOCK();
    return r;
}

// Puts the user table (alias UD) on the user with that key in its order 1,
// the order left as it was; the table's work area.
inline int onUserKey(const std::string& key) {
    dbe::WorkArea* a = dbe::workspace().findAlias("UD");
    EXPECT_NE(a, nullptr);
    if (!a) return 0;
    const int prev = a->ordSetFocus(1);
    EXPECT_TRUE(a->seek(xb::Value(key))) << key;
    a->ordSetFocus(prev);
    return a->number();
}

}  // namespace pyx::test
