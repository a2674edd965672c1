// Notices of the window-free code reach the sink installed, and only it.
#include "common/notices.h"

#include <gtest/gtest.h>

#include <vector>

namespace pyx {
namespace {

TEST(Notices, GoToTheInstalledSinkOnly) {
    notify({NoticeBox::error, "unseen"});  // none installed: nothing happens
    std::vector<std::string> seen;
    setNoticeSink([&](const Notice& n) { seen.push_back((n.box == NoticeBox::report ? "R " : "E ") + n.text); });
    notify({NoticeBox::report, "014: kein Startdatum"});
    notify({NoticeBox::error, "Modell fehlt"});
    setNoticeSink({});
    notify({NoticeBox::error, "after removal"});
    EXPECT_EQ(seen, (std::vector<std::string>{"R 014: kein Startdatum", "E Modell fehlt"}));
}

}  // namespace
}  // namespace pyx
