#pragma once
// The workflow context of every workflow window: its own areas of the four
// workflow tables, the sender, the subject line and the recipients of one
// send, and the recipient rules of requests, notices and answers.
#include <string>
#include <vector>

#include "platform/xbase/value.h"

namespace pyx::workflow {

struct Recipient {
    double nr = 0;
    bool infoOnly = false;  // a request's copy only informs; no decision
};

class Workflow {
public:
    Workflow();  // runs init
    ~Workflow();
    Workflow(const Workflow&) = delete;
    Workflow& operator=(const Workflow&) = delete;

    Workflow& init();
    // A request of the logged-in user whose superior has the number nBoss.
    Workflow& DefAgEmpfger(double nBoss);
    // The notice that the request of nRequester was approved or rejected.
    Workflow& DefAgBwEmpfgr(double nRequester);
    // An answer to nPartner and the further numbers.
    Workflow& DefReEmpfgr(double nPartner, const std::vector<double>& further = {});
    // Closes the tables; a second call closes nothing.
    Workflow& close();

    // True when some entry decides.
    bool anyDeciding() const;
    // The first deciding entry's number, 0 when none.
    double firstDeciding() const;

    bool InitOK = false;
    int UD_ = 0, BZ_ = 0, NA_ = 0, SE_ = 0;
    double nAbsender = 0;
    std::string cAbsender, cBetreff, cAktEmpfaenger;
    std::vector<Recipient> aAktEmpfNrn;
    xb::Value cargo;

private:
    int nAktBer = 0;
    // Appends {nr, infoOnly} unless the number is listed: then a deciding
    // entry wins over an information entry. True when it was new.
    bool add(double nr, bool infoOnly);
    // Seeks a user by id (exact at the id's width) or number in UD_; the
    // display name when found.
    bool seekId(const std::string& id);
    bool seekNr(double nr);
};

// The ids of a comma-separated option text, up to the first empty element.
std::vector<std::string> idList(const std::string& ids);

}  // namespace pyx::workflow
