// The texts of the groups, password and work-place dialogs in both languages,
// also the keys the code picks at run time (the rule messages).
#include <gtest/gtest.h>

#include "common/texts.h"
#include "platform/lang/lang.h"
#include "tables/globals.h"
#include "users/password.h"

namespace pyx::test {
namespace {

// Loads the German and then the English language library from the source tree and expects a text
// that is not empty for each key in a fixed list, extended by the four keys that
// users::passwordRuleKey builds for the rules 1 to 4. c_LangDll names the library, LangDllLoad
// loads it, and llr then looks up the keys, so the name has to be set before the load. The shared
// language state is cleared at the end.
TEST(UsersTexts, EveryKeyHasATextInGermanAndEnglish) {
    std::vector<std::string> keys = {
        "APBERECH", "APBLBXBE", "APBLBXUN", "APRRECHT_I", "BENGRP_FT_I", "GRPDATUEB_I", "GRPLEER_I",
        "GRPLOEBZ_DT_I", "GRPLOENOK_DT_I", "GRPLOEUD_DT_I", "GRPNEUNOK_DT_I", "GRPNEU_FT_I", "GRPNEU_I",
        "GRPRECHT_I", "GRPSPC_FT_I", "GRPVERLASS_I", "GRUPLOESCH_I", "GRUPWIRKL_I", "IC_ABBRUCH_TN",
        "IC_BEENDEN_TN", "IC_ERROR", "IC_JA", "IC_KEINZUGRIFF", "IC_LOESCHEN_TN", "IC_NEIN", "IC_NEU_TN",
        "IC_OK_TN", "IC_ALLE", "PWALT_I", "PWBEEND", "PWEIGENES", "PWGESPEICHERT_I", "PWMINLAE_I", "PWNEU_I",
        "PWWIEDERH_I", "PWSUPV_I", "PW_I", "REUHWDAT", "UDSDSUPV", "Z4KA01", "Z4KB01", "Z4KC01", "Z4KT00",
        "ZE04MP02_I"};
    for (int rule = 1; rule <= 4; ++rule) keys.push_back(users::passwordRuleKey(rule));
    lang::setLanguageDir(std::string(PYX_SOURCE_DIR) + "/resources/lang");
    for (const char* lib : {"ZELng_DE.DLL", "ZELng_EN.DLL"}) {
        c_LangDll = lib;
        ASSERT_TRUE(LangDllLoad());
        for (const auto& k : keys) EXPECT_FALSE(llr(k).empty()) << k << " in " << lib;
    }
    c_LangDll = "ZELng_DE.DLL";
    // A lookup that answered each key with one and the same text would pass the loop, so two rule
    // messages are also compared.
    EXPECT_NE(llr("PWZUKURZ_I"), llr("PWWIEDNID_I"));
    lang::unloadAll();
    lang::setLanguageDir({});
    c_LangDll.clear();
}

}  // namespace
}  // namespace pyx::test
