// The model warning and the short fault of a day definition without a cycle
// start are two texts, not one (the scan of tests/platform/lang checks that
// every key has a text).
#include "common/texts.h"
#include "platform/lang/lang.h"

#include <gtest/gtest.h>

namespace pyx {
namespace {

TEST(ModelTexts, TheModelWarningAndTheDayFaultAreDifferentTexts) {
    lang::setLanguageDir({});
    c_LangDll = "ZELng_DE.DLL";
    LangDllLoad();
    EXPECT_NE(llr("LUPZMOSTDT_I"), llr("LUPSTDTFEHL_I"));
}

}  // namespace
}  // namespace pyx
