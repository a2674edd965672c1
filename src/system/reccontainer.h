#pragma once
// Copies of records of one table held in memory: read one at a time from the
// table's work area, changed field by field, and appended to the table as new
// records. Together: copy a set of records within a table with some fields
// changed.
//
//     RecordContainer rc;
//     for each record to copy: position the table, rc.rRead();
//     rc.fReplace("NAME", xb::Value("copy"));
//     int failed = rc.rWriteAll();
//     DBCU();  // commit and release the table
#include <string_view>

#include "platform/xbase/value.h"

namespace pyx {

class RecordContainer {
public:
    RecordContainer();  // empty and unbound

    // Appends a copy of the current record of the current work area. The
    // first read binds the container to that area and takes its structure;
    // false (and still unbound) when the current area holds no table, or
    // when the current record lacks a field of the structure.
    bool rRead();
    // Sets the field (any case) in buffered record nRecord (1-based), or in
    // every one with 0. A name the structure lacks or a number beyond the
    // buffer changes nothing. False only before the first read.
    bool fReplace(std::string_view cField, const xb::Value& xValue, int nRecord = 0);
    // Appends every buffered record to the bound table (10 seconds of
    // retries, then the retry question); returns the number of records that
    // could not be appended. Neither commits nor unlocks; the work area
    // current before is current afterwards; the buffer keeps its records.
    int rWriteAll();
    // Empties and unbinds the container.
    RecordContainer& reset();

    int nSelect = 0;      // work area of the bound table, 0 unbound
    xb::Value aStruct;    // {name in capitals, type, width, decimals} per field
    xb::Value aRecords;   // the buffered records, each an array of field values
    xb::Value cargo;

private:
    int nAnzFelder = 0;
};

}  // namespace pyx
