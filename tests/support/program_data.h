#pragma once
// A data directory made by the set-up tool, with employees added to its user
// table, for the tests that start the real program on it as a terminal or a
// scheduler starts it.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dbe/dbe.h"
#include "platform/xbase/expr.h"
#include "support/startup_env.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"

namespace pyx::test {

struct Employee {
    std::string id;
    double nr = 0;
    std::string card;  // G, the terminal card code
    std::string name;
    bool active = false;  // E written only when set
};

// Employees with these ids, numbered from 101 on, with the cards CARD0001 on
// and their ids as names.
inline std::vector<Employee> employeesWithCards(const std::vector<std::string>& ids) {
    std::vector<Employee> out;
    int b = 1;
    for (const std::string& id : ids) {
        out.push_back({.id = id, .nr = double(100 + b), .card = std::string("CARD000") + char('0' + b), .name = id});
        ++b;
    }
    return out;
}

// Makes the directory with the set-up tool (see makeDataDir) and points the
// program at it for shared use; empty when it could not be made.
inline std::string useSetUpDataDir(const std::string& name) {
    const std::string data = makeDataDir(name);
    if (data.empty()) return {};
    c_DatP = data;
    exclusiv = false;
    xb::compile("1");
    return data;
}

// Appends the employees to the user table, committed, and closes the tables;
// area gets the user table's area. False when a record could not be added.
inline bool addEmployees(const std::vector<Employee>& staff, int* area = nullptr) {
    OpenArgs u;
    u.nArea = area;
    if (UD_USE(true, u) <= 0) return false;
    for (const Employee& e : staff) {
        if (!ADD_REC(1)) return false;
        dbe::fieldPut("ID", xb::Value(e.id));
        dbe::fieldPut("B", xb::Value(e.nr));
        dbe::fieldPut("G", xb::Value(e.card));
        dbe::fieldPut("NAME", xb::Value(e.name));
        if (e.active) dbe::fieldPut("E", xb::Value(true));
    }
    DBCU();
    dbe::DBCLOSEALL();
    return true;
}

// Closes every table, points the program back at before and removes the
// directory.
inline void dropDataDir(const std::string& data, const std::string& before = {}) {
    dbe::DBCLOSEALL();
    c_DatP = before;
    if (!data.empty()) std::filesystem::remove_all(data);
}

}  // namespace pyx::test
