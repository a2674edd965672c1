#pragma once
// Deleting one user's rows from the evaluation tables' period files, and
// packing those files, walking back period by period from the start date
// (today when empty) down to the period of the bound (when given).
//
// Deletions lock each row (10 seconds) before marking it deleted. Results as
// the year-file deletions (records/usrdel.h): the rows deleted,
// USRDEL_OPENFAIL when a file that exists did not open, USRDEL_LOCKED when
// rows stayed locked (the report tells how many): the user's record must then
// be kept. A month or year without a file ends the walk, or is skipped where
// noted when a bound is given.
//
// Packs need each file exclusively (-1 when another holds it open) and count
// the files packed; a missing file is skipped when a bound is given. A pack
// without indexes rebuilds the packed file's index before closing it.
#include "platform/xbase/value.h"
#include "records/usrdel.h"

namespace pyx {

// Month files (bound: its month). LB by employee number (missing month ends
// the walk), KO and PZ by user id (missing month skipped with a bound).
int LB_USRDEL(double employeeNr, xb::Date start = {}, xb::Date stop = {}, UserDeletionReport* report = nullptr);
int KO_USRDEL(const std::string& userId, xb::Date start = {}, xb::Date stop = {}, UserDeletionReport* report = nullptr);
int PZ_USRDEL(const std::string& userId, xb::Date start = {}, xb::Date stop = {}, UserDeletionReport* report = nullptr);
int LB_PACK(bool withIndexes, xb::Date stop = {}, xb::Date start = {});
int KO_PACK(bool withIndexes, xb::Date stop = {}, xb::Date start = {});
int PZ_PACK(bool withIndexes, xb::Date stop = {}, xb::Date start = {});

// Period files by user number: FU, LM, JP yearly, LD monthly. A missing file
// is skipped with a bound by FU, and ends the walk for LM, LD and JP.
int FU_USRDEL(double userNr, xb::Date from = {}, xb::Date until = {}, UserDeletionReport* report = nullptr);
int LM_USRDEL(double userNr, xb::Date from = {}, xb::Date until = {}, UserDeletionReport* report = nullptr);
int LD_USRDEL(double userNr, xb::Date from = {}, xb::Date until = {}, UserDeletionReport* report = nullptr);
int JP_USRDEL(double userNr, xb::Date from = {}, xb::Date until = {}, UserDeletionReport* report = nullptr);
int FU_PACK(bool withIndexes, xb::Date until = {}, xb::Date from = {});
int LM_PACK(bool withIndexes, xb::Date until = {}, xb::Date from = {});
int LD_PACK(bool withIndexes, xb::Date until = {}, xb::Date from = {});
int JP_PACK(bool withIndexes, xb::Date until = {}, xb::Date from = {});

}  // namespace pyx
