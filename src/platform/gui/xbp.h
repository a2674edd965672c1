#pragma once
// The toolkit layer on Qt: windows, dialogs, controls, events, boxes.
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/keys.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/presspace.h"
#include "platform/gui/style.h"
#include "platform/gui/types.h"
#include "platform/gui/window.h"
