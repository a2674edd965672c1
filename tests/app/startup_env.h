#pragma once
// Kept for the key tables, which include it by this name; the helpers live
// in tests/support.
#include "support/startup_env.h"
