// The user form's texts in both languages: every key its code names, read
// from the sources themselves; and pictures of its four pages.
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "ui/tabpgctrl.h"
#include "userform_env.h"

namespace pyx::test {
namespace {

// Collects the distinct text keys that the given files, named relative to PYX_SOURCE_DIR, pass as
// literals. The pattern allows one argument before the key if it holds no comma, quote or
// parenthesis, so caption(d->X, "ABC") yields ABC, while a key held in a variable goes unseen. A
// key needs at least three characters. An unreadable file reads as empty text, which fails the
// test but lets the other files be scanned.
std::set<std::string> keysUsedBy(const std::vector<std::string>& files) {
    std::set<std::string> keys;
    // llr("KEY") and caption(control, "KEY"...).
    const std::regex call(R"re((?:llr|caption)\((?:[^,()"]*,\s*)?"([A-Z][A-Z0-9_]{2,})")re");
    for (const std::string& f : files) {
        std::ifstream in(std::string(PYX_SOURCE_DIR) + "/" + f);
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string text = ss.str();
        EXPECT_FALSE(text.empty()) << f;
        // The iterators point into text, so it must be a named string that outlives the loop.
        for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it) keys.insert((*it)[1]);
    }
    return keys;
}

TEST(UserFormTexts, EveryKeyTheFormNamesHasATextInGermanAndEnglish) {
    const std::set<std::string> keys =
        keysUsedBy({"src/users/userform.cpp", "src/users/userform_save.cpp", "src/users/usertree.cpp"});
    // Guards against a pattern that stops matching: with few or no keys the loops below would pass
    // without checking much.
    EXPECT_GT(keys.size(), 60u);  // the captions alone are 53
    EXPECT_TRUE(keys.count("UDSDSTAMMD"));
    EXPECT_TRUE(keys.count("USSDKEIDAT"));
    lang::setLanguageDir(std::string(PYX_SOURCE_DIR) + "/resources/lang");
    std::map<std::string, std::string> german;
    for (const char* lib : {"ZELng_DE.DLL", "ZELng_EN.DLL"}) {
        c_LangDll = lib;
        ASSERT_TRUE(LangDllLoad());
        for (const auto& k : keys) {
            EXPECT_FALSE(llr(k).empty()) << k << " in " << lib;
            // Kept aside because llr answers from the library loaded last, which is the English
            // one after the loop.
            if (std::string(lib) == "ZELng_DE.DLL") german[k] = llr(k);
        }
    }
    // English is not German copied.
    EXPECT_NE(german["UDSDLOHNDAT"], llr("UDSDLOHNDAT"));
    // Language state outlives the test, so it is reset for whatever runs next.
    lang::unloadAll();
    lang::setLanguageDir({});
    c_LangDll.clear();
}

TEST_F(UserFormTest, PicturesOfTheFourPages) {
    addUser("MAIR", 5, "Mair", "Anna");
    {
        users::SDUserForm* d = open("MAIR");
        ASSERT_NE(d, nullptr);
        // The list fills while events are handled; the wait ends after 100 rounds even if it is
        // still empty.
        for (int i = 0; i < 100 && d->ZeitmodellCB->numItems() == 0; ++i) handleQueuedEvents(1);
        d->dialog->tabs->activate(d->TabPgStam);
        // Lets the page change take effect before the picture is taken.
        handleQueuedEvents();
        shoot(d, "userform_master");
        d->dialog->tabs->activate(d->TabPgLohn);
        handleQueuedEvents();
        EXPECT_FALSE(d->TabPgLohn->isMinimized());
        shoot(d, "userform_payroll");
        d->dialog->tabs->activate(d->TabPgGrup);
        handleQueuedEvents();
        shoot(d, "userform_groups");
        d->dialog->tabs->activate(d->TabPgRech);
        handleQueuedEvents();
        EXPECT_EQ(d->rightsBrowse->cargo.arr()->at(1).arr()->size(), 39u);
        shoot(d, "userform_rights");
        // The form cannot be resized.
        EXPECT_EQ(d->minSize(), d->maxSize());
        EXPECT_FALSE(d->BtnMkDt->isVisible());
        EXPECT_EQ(d->Email->bufferLength, 96);
    }
}

}  // namespace
}  // namespace pyx::test
