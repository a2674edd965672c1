#pragma once
// What a test that prints through the program sets up before its first
// print: PDF printing on, the shipped report projects, and the file store's
// tables, from which a print fetches the workstation's copy of a project.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/report/ll.h"
#include "tables/store.h"

namespace pyx::test {

// The report projects the program ships.
inline std::string shippedReportsDir() { return std::string(PYX_SOURCE_DIR) + "/resources/reports"; }

// Prints go to the PDF printer and take the shipped projects. A fixture
// that calls it puts the reports directory back with ll::llSetReportsDir({}).
inline void printWithShippedReports() {
    ::unsetenv("PYX_NO_PDF_PRINTER");
    ll::llSetReportsDir(shippedReportsDir());
}

// The same, and the tables IN and VC made in the data directory.
inline void preparePrinting() {
    printWithShippedReports();
    ASSERT_GT(IN_USE(true, {.lCreate = true}), 0);
    IN_USE(false);
    ASSERT_GT(VC_USE(true, {.lCreate = true}), 0);
    VC_USE(false);
}

}  // namespace pyx::test
