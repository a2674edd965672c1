/*
 * Buffers records of one table as arrays of field values and appends them later as new records.
 * The first rRead stores the work area, structure and field count that fReplace and rWriteAll rely
 * on, and a value's position in a record is its field's position in aStruct. Reads therefore come
 * first, then changes, then the write; reset is needed before another table can be bound.
 */
#include "system/reccontainer.h"

#include <vector>

#include "platform/dbe/dbe.h"
#include "platform/xbase/error.h"
#include "platform/xbase/functions.h"
#include "tables/access.h"

namespace pyx {

namespace {
using xb::Value;

// An index beyond the end yields a shared nil instead of an invalid access, so short entries need
// no check by the caller.
const Value& at(const Value& array, size_t i) {
    static const Value nil;
    const auto& a = array.arr();
    return a && i < a->size() ? (*a)[i] : nil;
}

std::string fieldNameOf(const Value& structEntry) { return at(structEntry, 0).str(); }
}  // namespace

RecordContainer::RecordContainer() { reset(); }

RecordContainer& RecordContainer::reset() {
    aStruct = Value::array();
    aRecords = Value::array();
    nSelect = 0;
    nAnzFelder = 0;
    return *this;
}

bool RecordContainer::rRead() {
    if (nSelect == 0) {
        if (!dbe::USED()) return false;
        Value s = dbe::DBSTRUCT();
        // Names are stored in capitals because fReplace capitalises its argument and then compares
        // exactly.
        for (Value& entry : *s.arr())
            if (entry.isArray() && !entry.arr()->empty()) (*entry.arr())[0] = Value(xb::upperName(fieldNameOf(entry)));
        nSelect = dbe::SELECT();
        aStruct = s;
        nAnzFelder = int(s.arr()->size());
    }
    xb::Array record;
    record.reserve(size_t(nAnzFelder));
    // The record is filled aside and joins the buffer only when every field was read, so a failed
    // read leaves no partial record behind.
    const bool ok = xb::guarded(
        [&] {
            for (int i = 0; i < nAnzFelder; ++i) record.push_back(dbe::fieldGet(fieldNameOf(at(aStruct, size_t(i)))));
            return true;
        },
        [](const xb::XbError&) { return false; });
    if (!ok) return false;
    aRecords.arr()->push_back(Value::array(std::move(record)));
    return true;
}

bool RecordContainer::fReplace(std::string_view cField, const Value& xValue, int nRecord) {
    if (nAnzFelder == 0) return false;
    const std::string name = xb::upperName(cField);
    int pos = -1;
    for (int i = 0; i < nAnzFelder; ++i)
        if (fieldNameOf(at(aStruct, size_t(i))) == name) pos = i;  // the last equal name counts
    if (pos < 0) return true;
    auto& records = *aRecords.arr();
    auto setIn = [&](Value& rec) {
        // aRecords is public, so a record's shape is checked before it is written to.
        if (rec.isArray() && size_t(pos) < rec.arr()->size()) (*rec.arr())[size_t(pos)] = xValue;
    };
    if (nRecord == 0) {
        for (Value& rec : records) setIn(rec);
    } else if (nRecord > 0 && size_t(nRecord) <= records.size()) {
        setIn(records[size_t(nRecord) - 1]);
    }
    return true;
}

int RecordContainer::rWriteAll() {
    const auto& records = *aRecords.arr();
    if (records.empty()) return 0;
    const int previous = dbe::SELECT();
    int failures = 0;
    dbe::DBSELECTAREA(nSelect);
    for (const Value& rec : records) {
        const bool written = xb::guarded(
            [&] {
                // LOCKED is asked only when ADD_REC fails. An error raised while the fields are
                // filled also counts as a failure, and the loop goes on with the next record.
                if (!ADD_REC(10) && !LOCKED("A")) return false;
                for (int i = 0; i < nAnzFelder; ++i) dbe::fieldPut(fieldNameOf(at(aStruct, size_t(i))), at(rec, size_t(i)));
                return true;
            },
            [](const xb::XbError&) { return false; });
        if (!written) ++failures;
    }
    dbe::DBSELECTAREA(previous);
    return failures;
}

}  // namespace pyx
