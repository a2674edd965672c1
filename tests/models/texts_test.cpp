// The texts of this subsystem's keys exist in both languages.
#include "common/texts.h"
#include "platform/lang/lang.h"

#include <gtest/gtest.h>

namespace pyx {
namespace {

TEST(ModelTexts, EveryKeyHasATextInBothLanguages) {
    const char* keys[] = {"LUPZMOSTDT_I", "LUPZMOFEHL_I", "IC_NIGELADEN", "LUPSTDTFEHL_I", "LUPPERIFEHL_I",
                          "IC_ERROR"};
    lang::setLanguageDir({});
    for (const char* code : {"ZELng_DE.DLL", "ZELng_EN.DLL"}) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(lang::loadLibrary(code));
        lang::setCurrentLibrary(code);
        for (const char* k : keys) EXPECT_FALSE(lang::text(k).empty()) << k;
    }
    c_LangDll = "ZELng_DE.DLL";
    LangDllLoad();
    EXPECT_NE(llr("LUPZMOSTDT_I"), llr("LUPSTDTFEHL_I"));
}

}  // namespace
}  // namespace pyx
