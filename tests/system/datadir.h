#pragma once
// A fresh data directory per test, with the program-wide paths pointed at it.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dbe/dbe.h"
#include "platform/xbase/expr.h"
#include "tables/globals.h"

namespace pyx::test {

class DataDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* base = getenv("TMPDIR");
        std::string t = std::string(base && *base ? base : "/tmp") + "/pyxsysXXXXXX";
        std::vector<char> buf(t.begin(), t.end());
        buf.push_back('\0');
        ASSERT_NE(mkdtemp(buf.data()), nullptr);
        dir = std::string(buf.data()) + "/";
        savedDatP_ = c_DatP;
        savedExclusiv_ = exclusiv;
        c_DatP = dir;
        exclusiv = false;
        c_oSession = nullptr;
        xb::compile("1");  // index keys need the evaluator linked in
    }
    void TearDown() override {
        dbe::DBCLOSEALL();
        dbe::DBSELECTAREA(1);
        c_DatP = savedDatP_;
        exclusiv = savedExclusiv_;
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    std::string dir;

private:
    std::string savedDatP_;
    bool savedExclusiv_ = false;
};

}  // namespace pyx::test
