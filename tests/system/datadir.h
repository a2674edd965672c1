#pragma once
// A fresh data directory per test, with the program-wide paths pointed at it.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dbe/dbe.h"
#include "platform/xbase/expr.h"
#include "support/temp_dir.h"
#include "tables/globals.h"

namespace pyx::test {

class DataDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string made = makeTempDir("pyxsys");
        ASSERT_FALSE(made.empty());
        dir = made + "/";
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
