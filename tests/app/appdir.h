#pragma once
// A fresh data directory for the program's tests (kept here for the
// folders that include it by this name).
#include "support/data_dir.h"
