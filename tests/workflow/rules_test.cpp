// The recipient rules of requests, notices and answers over a real user table.
#include "workflow_env.h"

namespace pyx {
namespace {

using workflow::Recipient;
using workflow::Workflow;

// Writes the recipients in list order as number plus "d" for deciding or "i" for only informed,
// such as "8d 9i". An empty list gives an empty string.
std::string flags(const Workflow& w) {
    std::string s;
    for (const Recipient& r : w.aAktEmpfNrn)
        s += (s.empty() ? "" : " ") + std::to_string(int(r.nr)) + (r.infoOnly ? "i" : "d");
    return s;
}

class Rules : public test::WorkflowTest {
protected:
    void SetUp() override {
        WorkflowTest::SetUp();
        user("ABCD", 20, "Abel", "Dorn");
        user("DORA", 21, "Dora", "Ernst");
    }
};

TEST_F(Rules, RequestRecipients) {
    // boss is the superior's number, 0 for none. A superior who is only informed leaves the
    // decision to the list, so "SUPV,CARL,DORA" gives 8i 1d 9i 21i. With no superior the list is
    // used even when wf2An is false, and inf2Vg then lets its first two decide. In
    // "SUPV,SUPV,CARL" the repeated id uses up the second deciding place, so CARL is only
    // informed.
    struct Case {
        const char* what;
        double boss;
        bool wf2Vg, inf2Vg, wf2An, inf2An;
        const char* ids;
        const char* list;
        const char* text;
    } cases[] = {
        {"deciding superior", 8, true, false, false, false, "SUPV", "8d", " Kurz Bernd"},
        {"superior only informed, list unused", 8, true, true, false, false, "SUPV", "8i", " Kurz Bernd"},
        {"no superior: the list's first decides", 0, true, false, false, true, "SUPV,CARL", "1d 9i",
         " Visor Super, Lind Carla"},
        {"informed superior and a list of three", 8, true, true, true, true, "SUPV,CARL,DORA", "8i 1d 9i 21i",
         " Kurz Bernd, Visor Super, Lind Carla, Ernst Dora"},
        {"no superior, informed flag: two decide", 0, true, true, false, true, "SUPV,CARL,DORA", "1d 9d 21i",
         " Visor Super, Lind Carla, Ernst Dora"},
        {"unknown id first, no comma before the found one", 0, true, false, false, false, "XXXX,CARL", "9d",
         " (-XXXX) Lind Carla"},
        {"list ends at an empty element", 0, true, false, false, false, "CARL,,DORA", "9d", " Lind Carla"},
        {"a short id never finds a longer one", 0, true, false, false, false, "AB", "", " (-AB)"},
        {"the superior also on the list gets one entry, deciding", 8, true, false, true, true, "BERN,CARL",
         "8d 9i", " Kurz Bernd, Lind Carla"},
        {"an informed superior first on the list decides", 8, true, true, true, true, "BERN", "8d", " Kurz Bernd"},
        {"an informed superior first on the list of two decides", 8, true, true, true, true, "BERN,CARL", "8d 9i",
         " Kurz Bernd, Lind Carla"},
        {"an id met twice keeps the places of the others", 0, true, true, false, true, "SUPV,SUPV,CARL", "1d 9i",
         " Visor Super, Lind Carla"},
        {"the sender on the list decides nothing", 0, true, false, false, false, "ANNA,CARL", "9d", " Lind Carla"},
    };
    for (const Case& c : cases) {
        xz_Wf2Vg = c.wf2Vg;
        xz_WfInf2Vg = c.inf2Vg;
        xz_Wf2An = c.wf2An;
        xz_WfInf2An = c.inf2An;
        xz_WfAnIDs = c.ids;
        Workflow w;
        ASSERT_TRUE(w.InitOK);
        // The sender has to be set before the rules run, since they leave him out: with
        // "ANNA,CARL" number 7 is skipped and CARL decides.
        w.nAbsender = 7;
        w.DefAgEmpfger(c.boss);
        EXPECT_EQ(flags(w), c.list) << c.what;
        EXPECT_EQ(w.cAktEmpfaenger, c.text) << c.what;
    }
}

TEST_F(Rules, NoticeGoesToRequesterSuperiorAndList) {
    xz_WfRe2Vg = true;
    xz_WfInf2Vg = true;
    // BERN is already in as the superior of user 7, so the list adds just SUPV. Everybody on a
    // notice is only informed.
    xz_WfReIDs = "SUPV,BERN";
    Workflow w;
    w.DefAgBwEmpfgr(7);
    EXPECT_EQ(flags(w), "7i 8i 1i");
    EXPECT_EQ(w.cAktEmpfaenger, " Berg Anna, Kurz Bernd, Visor Super");
    // A requester who is gone: the list alone, its first name after a blank.
    Workflow gone;
    xz_WfReIDs = "SUPV";
    // The id list is read by this call and not by the constructor: it was changed after the object
    // was made, and BERN no longer appears.
    gone.DefAgBwEmpfgr(555);
    EXPECT_EQ(flags(gone), "1i");
    EXPECT_EQ(gone.cAktEmpfaenger, " Visor Super");
}

TEST_F(Rules, AnswerSkipsUnknownsTheAnswererAndThePartner) {
    Workflow w;
    // The partner 8 comes first. Of the others, 555 has no user row, 7 is the answering user
    // himself, 8 is already in, and the second 9 adds nothing.
    w.DefReEmpfgr(8, {555, 7, 8, 9, 9});
    EXPECT_EQ(flags(w), "8i 9i");
    EXPECT_EQ(w.cAktEmpfaenger, " Kurz Bernd, Lind Carla");
    Workflow nobody;
    // An unknown partner ends the whole list: user 9 exists and is still not added.
    nobody.DefReEmpfgr(555, {9});
    EXPECT_TRUE(nobody.aAktEmpfNrn.empty());
    EXPECT_EQ(nobody.cAktEmpfaenger, "");
}

}  // namespace
}  // namespace pyx
