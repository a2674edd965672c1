/*
 * Serves field values from memory to code that looks them up through a FieldProvider. RecordTest
 * fills two work areas before each test and installs its record as the provider. Lookups then go
 * through one search, which picks an area by alias and a field by name, ignoring case in both.
 */
#pragma once
// A stand-in for the table engine: work areas holding one record each.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/xbase/dates.h"
#include "platform/xbase/fields.h"
#include "platform/xbase/functions.h"

namespace pyx::xb::test {

class FakeRecord : public FieldProvider {
public:
    struct Area {
        std::string alias;
        std::vector<std::pair<std::string, Value>> fields;
    };
    std::vector<Area> areas;  // areas[0] is the current work area
    // Counts getField calls, failed ones included; hasField, putField and field leave it
    // unchanged.
    int reads = 0;

    bool hasField(std::string_view alias, std::string_view name) override { return find(alias, name) != nullptr; }
    bool getField(std::string_view alias, std::string_view name, Value& out) override {
        ++reads;
        Value* v = find(alias, name);
        if (!v) return false;
        out = *v;
        return true;
    }
    bool putField(std::string_view alias, std::string_view name, const Value& v) override {
        Value* f = find(alias, name);
        // An unknown field is refused, not added.
        if (!f) return false;
        *f = v;
        return true;
    }
    bool isAlias(std::string_view alias) override { return area(alias) != nullptr; }

    // The field must exist, since the result of find is dereferenced directly. The reference
    // points into the area's vector, so adding fields may invalidate it.
    Value& field(std::string_view alias, std::string_view name) { return *find(alias, name); }

private:
    Area* area(std::string_view alias) {
        if (alias.empty()) return areas.empty() ? nullptr : &areas[0];
        for (auto& a : areas)
            if (upperName(a.alias) == upperName(alias)) return &a;
        return nullptr;
    }
    Value* find(std::string_view alias, std::string_view name) {
        Area* a = area(alias);
        if (!a) return nullptr;
        // With duplicate names the first one wins.
        for (auto& [n, v] : a->fields)
            if (upperName(n) == upperName(name)) return &v;
        return nullptr;
    }
};

inline std::string pad(std::string s, size_t n) {
    // Texts longer than n are cut.
    s.resize(n, ' ');
    return s;
}

// A record of the user table and a booking under the alias XZ, installed as
// the thread's field provider for the test.
class RecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Pushed first, so a name without alias means this area: B gives 7, while XZ->B gives the
        // text.
        rec.areas.push_back({"UD",
                             {{"B", Value::number(7, 4, 0)},
                              {"Datum", Value(makeDate(2024, 3, 5))},
                              {"Start", Value("0800")},
                              {"NAME", Value(pad("Meier", 20))},
                              {"VORNAME", Value(pad("Hans", 15))},
                              {"Religion", Value("RK")},
                              {"DNNR", Value::number(42, 5, 0)},
                              {"AKTIV", Value(true)},
                              {"LOHN", Value::number(1234.5, 8, 2)}}});
        rec.areas.push_back({"XZ", {{"A", Value("ABCDEFGH")}, {"B", Value("12345678901")}}});
        setFieldProvider(&rec);
    }
    // The provider is a pointer to rec, which dies with the fixture.
    void TearDown() override { setFieldProvider(nullptr); }

    FakeRecord rec;
};

}  // namespace pyx::xb::test
