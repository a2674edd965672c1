#pragma once
// Access to other employees' data: may the logged-in user see and handle the
// employee on whose user record a work area stands? Decided from Supervisor,
// right 41 (whose employees), right 48 (employees of other employers) and the
// superior chain of the user table (field BV names the direct superior by
// number B; index order 2 is on B).
#include <string>
#include <string_view>
#include <vector>

namespace pyx::app {

// True when the logged-in user may handle the employee on whose record work
// area nArea stands (0: the area of alias "UD"). The system record "////"
// counts only when lSysRec. With lMsg a refusal shows the box of the test that
// failed. The selected area and nArea's order and record are left as found.
bool uErlaubt(bool lSysRec, int nArea = 0, bool lMsg = false);

// True when nBossNr is nUserNr or one of his superiors up the chain (cycles
// and missing superiors end the walk with false). With lMsg a false result
// shows the box "only superiors". nArea 0: the area of alias "UD". Restores
// the selected area and nArea's order and record.
bool ISTBOSS(double nBossNr, double nUserNr, bool lMsg, int nArea = 0);

// True when nNr is an element of aList.
bool INBOSSLIST(double nNr, const std::vector<double>& aList);

// True when positions 9-10 of the rights string are "33"; an empty cRights
// takes the decoded string of the record on which work area nArea (0: the
// selected one) stands.
bool istSupAeq(std::string_view cRights, int nArea = 0);

}  // namespace pyx::app
