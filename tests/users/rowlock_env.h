#pragma once
// Another process that holds a record lock on one row of a table file.
#include <cstdint>
#include <string>

#include "platform/dbe/dbe.h"
#include "support/child_holder.h"

namespace pyx::test {

// Another process holds a record lock on a row until release().
class RowLockProcess : public ChildHolder {
public:
    RowLockProcess(const std::string& file, int64_t recno)
        : ChildHolder([&] {
              dbe::DBUSEAREA(true, "", file, "", true, false);
              dbe::DBGOTO(recno);
              return !dbe::NETERR() && dbe::RLOCK();
          }) {}
};

}  // namespace pyx::test
