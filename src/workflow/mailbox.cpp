#include "workflow/mailbox.h"

#include "app/appsys.h"
#include "app/entries.h"

namespace pyx::workflow {

bool PostDlg() {
    app::notAvailableYet("PostDlg");
    return false;
}

}  // namespace pyx::workflow
