#pragma once
// Declaring values to the open report job: each name is evaluated as an
// expression (a field, alias->field, a private or public variable, a call of
// a registered function) and declared under that very name as a report
// variable or field, with contents and type by its type letter. The job
// handle is the variable hJob that the caller holds.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/report/ll.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/value.h"

namespace pyx {

namespace dbe {
class WorkArea;
}

// lField: fields (else variables); the first nCount rows of aNames / aTypes.
// Type letters: N number, D date, L logical, C text (trailing blanks cut),
// M memo text (kept as it is). Texts go to the layer in code page 1252.
// A name that cannot be evaluated raises the evaluator's error.
void DEFINEDATA(bool lField, const std::vector<std::string>& aNames, const std::vector<std::string>& aTypes,
                int nCount);
// The same with arrays of texts as the stored-expression callers hold them.
void DEFINEDATA(bool lField, const xb::Value& aNames, const xb::Value& aTypes, const xb::Value& nCount);

// The same declaration list prepared once for a print loop that declares it
// again for every record: the names compiled and converted for the layer in
// advance. Declares exactly what DEFINEDATA declares for those rows. For one
// print run: a plain name remembers whether the current area's table has such
// a field, so the tables must stay open while it is used.
class PreparedData {
public:
    PreparedData() = default;
    explicit PreparedData(const std::vector<std::pair<std::string, std::string>>& rows);  // name, type letter
    void define(bool lField) const;
    bool empty() const { return items_.empty(); }

    struct Item {
        xb::ExprPtr expr;
        std::string llName;
        char type = 'C';
        const xb::Symbol* plainName = nullptr;  // a bare name: read without the evaluator
        // The table a bare name was last looked up in, and its field there (0: none).
        mutable const void* area = nullptr;
        mutable std::string table;
        mutable int field = 0;
        // The number declared last and its text.
        mutable std::string numText;
        mutable double num = 0;
        mutable int numWidth = 0, numDec = 0;
        // The text or date declared last, as it was read and as it went to
        // the layer; texts repeat from record to record.
        mutable bool converted = false;
        mutable std::string source, contents;
        mutable int32_t day = 0;
        // Where the layer keeps the declaration.
        mutable ll::KeptDeclaration kept;
    };

private:
    std::vector<Item> items_;
};

// Report values set or read for every printed row: by name, the private
// declared under it where there is one, else the variable. Names are
// interned once; they must be literals that live as long as the program.
void setReportValue(const char* name, xb::Value v);
xb::Value reportValue(const char* name);

// Field positions of the tables one print run reads, looked up once.
class FieldPositions {
public:
    xb::Value get(dbe::WorkArea& a, const char* name);

private:
    std::map<std::pair<const dbe::WorkArea*, const char*>, int> pos_;
};

}  // namespace pyx
