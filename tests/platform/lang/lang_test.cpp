// The language libraries: files by language code, resources with their
// terminating character, the German fallback.
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/lang/lang.h"
#include "platform/xbase/codepage.h"

namespace pyx::lang {
namespace {

namespace fs = std::filesystem;

// Tests the way from a text file to a displayed text: parseTexts() reads the lines, loadLibrary()
// picks the files by the code in the library's name, loadResource() returns a text with its
// terminator and text() returns it bare from the current library. Loaded libraries, the language
// directory and the current library are shared by the whole process. The fixture therefore gives
// each test a directory of its own, named after process and test, and unloads everything before
// and after it.
class LangFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("pyx_lang_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        setLanguageDir(dir.string());
        unloadAll();
    }
    void TearDown() override {
        unloadAll();
        setLanguageDir({});
        fs::remove_all(dir);
    }
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before a library is loaded. An existing file is replaced, and binary mode keeps line ends as
    // given.
    void write(const std::string& name, const std::string& content) {
        std::ofstream(dir / name, std::ios::binary) << content;
    }
    fs::path dir;
};

TEST(LangParse, LinesCommentsEscapesAndMistakes) {
    ParsedTexts p = parseTexts(
        "\xEF\xBB\xBF# Kommentar\r\n"
        "IC_JA=Ja\r\n"
        "\n"
        "ic_lower=klein\n"
        "MIT_GLEICH=a=b\n"
        "ZWEI_ZEILEN=eins\\r\\nzwei\\t\\\\\n"
        "LEER=\n"
        "BLANK=   \n"
        "UMLAUT=Größe\n"
        "kein Text hier\n"
        "IC_JA=doppelt\n"
        "=ohne Schlüssel");
    // The first text wins over the later "doppelt", and the byte order mark ahead of the comment
    // does no harm.
    EXPECT_EQ(p.texts["IC_JA"], "Ja");
    EXPECT_EQ(p.texts["IC_LOWER"], "klein");
    // Only the first equals sign separates key and text.
    EXPECT_EQ(p.texts["MIT_GLEICH"], "a=b");
    EXPECT_EQ(p.texts["ZWEI_ZEILEN"], "eins\r\nzwei\t\\");
    EXPECT_EQ(p.texts["LEER"], "");
    EXPECT_EQ(p.texts["BLANK"], "   ");
    EXPECT_EQ(p.texts["UMLAUT"], xb::T("Größe"));  // code page 850 inside the program
    ASSERT_EQ(p.errors.size(), 3u);
    EXPECT_NE(p.errors[0].find("line 10"), std::string::npos);
    EXPECT_NE(p.errors[1].find("IC_JA given twice"), std::string::npos);
}

TEST(LangNames, LibraryFileNames) {
    EXPECT_EQ(codeOfLibrary("ZELng_DE.DLL"), "DE");
    EXPECT_EQ(codeOfLibrary("zelng_en.dll"), "EN");
    EXPECT_EQ(codeOfLibrary("ZELng_.DLL"), "");
    EXPECT_EQ(codeOfLibrary("ZELng_../x.DLL"), "");  // no way out of the directory
    EXPECT_EQ(codeOfLibrary("PYX32.DLL"), "");
}

TEST_F(LangFiles, ResourcesCarryTheirTerminatingCharacter) {
    write("DE.txt", "IC_JA=Ja\nLEER=\nBLANK=  \t\n");
    write("EN.txt", "IC_JA=Yes\n");
    ASSERT_TRUE(loadLibrary("ZELng_DE.DLL"));
    ASSERT_TRUE(loadLibrary("ZELng_EN.DLL"));
    EXPECT_EQ(loadResource("ZELng_DE.DLL", "SPRACHE", "IC_JA"), std::string("Ja") + kTerminator);
    // Library, type and name are all found regardless of case.
    EXPECT_EQ(loadResource("zelng_de.dll", "sprache", "ic_ja"), std::string("Ja") + kTerminator);
    EXPECT_EQ(loadResource("ZELng_EN.DLL", "SPRACHE", "IC_JA"), std::string("Yes") + kTerminator);
    // An empty text is still found and consists of the terminator alone, while a missing one gives
    // no result at all.
    EXPECT_EQ(loadResource("ZELng_DE.DLL", "SPRACHE", "LEER"), std::string(1, kTerminator));
    EXPECT_FALSE(loadResource("ZELng_DE.DLL", "SPRACHE", "FEHLT"));
    EXPECT_FALSE(loadResource("ZELng_DE.DLL", "BITMAP", "IC_JA"));
    EXPECT_FALSE(loadResource("ZELng_XX.DLL", "SPRACHE", "IC_JA"));  // not loaded

    setCurrentLibrary("ZELng_DE.DLL");
    EXPECT_EQ(text("IC_JA"), "Ja");
    // text() answers "" for an empty, a blank and a missing text alike; only loadResource() tells
    // a missing one apart.
    EXPECT_EQ(text("LEER"), "");
    EXPECT_EQ(text("BLANK"), "");
    EXPECT_EQ(text("FEHLT"), "");
}

TEST_F(LangFiles, AnotherCodeGetsTheGermanTexts) {
    write("DE.txt", "IC_JA=Ja\n");
    // There is no FR.txt, so the German texts are loaded under the French library's name.
    ASSERT_TRUE(loadLibrary("ZELng_FR.DLL"));
    EXPECT_EQ(loadResource("ZELng_FR.DLL", "SPRACHE", "IC_JA"), std::string("Ja") + kTerminator);
    // The name carries no language code, so the German fallback does not apply, although DE.txt is
    // there.
    EXPECT_FALSE(loadLibrary("ANDERS.DLL"));
}

TEST_F(LangFiles, NoFilesNoLibrary) {
    // The fallback needs DE.txt itself; without it loading fails and leaves nothing registered.
    EXPECT_FALSE(loadLibrary("ZELng_DE.DLL"));
    EXPECT_FALSE(isLoaded("ZELng_DE.DLL"));
}

TEST_F(LangFiles, ALibraryIsReadOnce) {
    write("DE.txt", "IC_JA=Ja\n");
    ASSERT_TRUE(loadLibrary("ZELng_DE.DLL"));
    // The file changes after loading, but the second loadLibrary() only confirms what is in
    // memory. The new text would need an unload first.
    write("DE.txt", "IC_JA=Doch\n");
    EXPECT_TRUE(loadLibrary("ZELng_DE.DLL"));
    EXPECT_EQ(loadResource("ZELng_DE.DLL", "SPRACHE", "IC_JA"), std::string("Ja") + kTerminator);
}

TEST_F(LangFiles, SubsystemFilesBesideTheMainFileJoinIt) {
    write("DE.txt", "IC_JA=Ja\n");
    fs::create_directories(dir / "DE.d");
    // Written before a_clock.txt on purpose of the check: USR_X must come from a_clock.txt because
    // of its name, not because it was created first.
    write("DE.d/b_users.txt", "USR_X=Benutzer\nIC_JA=Doch\n");
    write("DE.d/a_clock.txt", "UHR_X=Uhr\nUSR_X=Zuerst\n");
    write("DE.d/notes.md", "NOTE=nicht gelesen\n");
    ASSERT_TRUE(loadLibrary("ZELng_DE.DLL"));
    setCurrentLibrary("ZELng_DE.DLL");
    EXPECT_EQ(text("IC_JA"), "Ja");        // the main file's text stays
    EXPECT_EQ(text("UHR_X"), "Uhr");
    EXPECT_EQ(text("USR_X"), "Zuerst");    // files in name order, the first text stays
    EXPECT_EQ(text("NOTE"), "");           // only .txt files
    // A code without texts of its own takes the German ones, extra files too.
    ASSERT_TRUE(loadLibrary("ZELng_FR.DLL"));
    setCurrentLibrary("ZELng_FR.DLL");
    EXPECT_EQ(text("UHR_X"), "Uhr");
}

// A number a person reads: a decimal comma in German and every code that
// takes the German texts, a decimal point in English.
TEST(LangNumbers, DecimalSignAndPictureFollowTheCurrentLibrary) {
    // One library and what it should give: the number -1234.50 as shown to a person, then three
    // pictures after conversion.
    struct Row {
        const char* library;
        const char* number;
        const char* rate;
        const char* blank;
        const char* plain;
    };
    for (const Row& r : {Row{"ZELng_DE.DLL", "-1234,50", "@E 99,999.99", "@ZE 999.9", "@E 999.99"},
                         Row{"ZELng_FR.DLL", "-1234,50", "@E 99,999.99", "@ZE 999.9", "@E 999.99"},
                         Row{"ZELng_en.DLL", "-1234.50", "99,999.99", "@Z 999.9", "999.99"},
                         Row{"ZELng_EN.DLL", "-1234.50", "99,999.99", "@Z 999.9", "999.99"}}) {
        SCOPED_TRACE(r.library);
        // No library is loaded here; the code in the current library's name is enough to choose
        // the number format.
        setCurrentLibrary(r.library);
        // In "-1234,50" the sign is at index 0 and the digits at 1 to 4, so index 5 is the decimal
        // sign.
        EXPECT_EQ(decimalComma(), r.number[5] == ',');
        EXPECT_EQ(readableNumber("-1234.50"), r.number);
        // The E in a picture's function part asks for the decimal comma. English drops it, so "@ZE
        // 999.9" becomes "@Z 999.9" and a lone "@E " disappears; German adds it where it is
        // absent, as in "999.99".
        EXPECT_EQ(readablePicture("@E 99,999.99"), r.rate);
        EXPECT_EQ(readablePicture("@ZE 999.9"), r.blank);
        EXPECT_EQ(readablePicture("999.99"), r.plain);
    }
    // The current library outlives the test, so it is cleared for those that follow.
    setCurrentLibrary("");
}

}  // namespace
}  // namespace pyx::lang
