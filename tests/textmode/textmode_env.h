#pragma once
// A console on the in-memory screen in a fresh current directory, with the
// colour variables at their built-in values and the message boxes drawn on
// the console.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/dbe/dbe.h"
#include "platform/term/term.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "support/current_dir.h"
#include "support/temp_dir.h"
#include "textmode/textmode.h"

namespace tmtest {

namespace term = pyx::term;
namespace tm = pyx::textmode;
namespace xb = pyx::xb;
using xb::T;

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string tmpl = pyx::test::makeTempDir("pyx-textmode-");
        ASSERT_FALSE(tmpl.empty());
        dir_ = tmpl;
        here_.emplace(dir_);
        xb::registerStandardFunctions();
        auto screen = std::make_unique<term::MemoryScreen>(25, 80, colour_);
        screen_ = screen.get();
        term::start(std::move(screen));
        tm::makeColourVariables(false);
        tm::setBuiltInScheme(colour_);
        xb::setPublic("faerbig", xb::Value(colour_));
        tm::installConsoleBoxes();
        xb::declarePublic("vUserID", xb::Value("TEST"));
    }
    void TearDown() override {
        tm::removeConsoleBoxes();
        term::end();
        pyx::dbe::DBCLOSEALL();
        here_.reset();
        std::filesystem::remove_all(dir_);
    }

    // Keys the user presses when the console waits.
    void keys(std::initializer_list<int> k) { screen_->script.insert(screen_->script.end(), k); }
    // A key pressed before the console asks (found by polls and timed waits).
    void early(int k) {
        screen_->script.push_back(term::MemoryScreen::kEarly);
        screen_->script.push_back(k);
    }

    // The characters of row r from c on (code page 850), as many as text has,
    // compared with text given in UTF-8.
    static std::string at(int r, int c, size_t n) { return term::rowText(r, c, c + int(n) - 1); }
    static void expectText(int r, int c, const std::string& utf8) {
        std::string want = T(utf8);
        EXPECT_EQ(xb::cp850ToUtf8(at(r, c, want.size())), utf8) << "at " << r << "," << c;
    }
    static void expectColour(int r, int c, size_t n, const std::string& pair) {
        term::Attr want = term::parsePair(term::colourPair(pair, 0));
        for (size_t i = 0; i < n; ++i) {
            term::Attr got = term::cellAt(r, c + int(i)).attr;
            EXPECT_EQ(term::pairText(got), term::pairText(want)) << "colour at " << r << "," << c + int(i);
            if (got != want) return;
        }
    }
    static void expectCells(int r, int c, const std::string& utf8, const std::string& pair) {
        expectText(r, c, utf8);
        expectColour(r, c, T(utf8).size(), pair);
    }
    static std::string colourVar(const char* n) { return tm::colourOf(n); }
    static void setVar(const char* n, const std::string& v) { xb::setPublic(n, xb::Value(v)); }
    std::string path(const std::string& f) const { return dir_ + "/" + f; }
    static void touch(const std::string& f) { std::ofstream(f) << "x"; }

    term::MemoryScreen* screen_ = nullptr;
    bool colour_ = true;
    std::string dir_;
    std::optional<pyx::test::CurrentDir> here_;
};

}  // namespace tmtest
