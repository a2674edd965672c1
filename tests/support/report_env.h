#pragma once
// Fixture of the report layer's tests, and the reading of PDFs for every
// test that prints: a temporary directory, project files written as text,
// and the text of the PDFs the layer writes (pdftotext).
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gui/app.h"
#include "platform/lang/lang.h"
#include "platform/report/ll.h"
#include "support/temp_dir.h"

namespace pyx::ll::test {

namespace fs = std::filesystem;

inline std::string run(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    pclose(p);
    return out;
}

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// One page's words as pdftotext -bbox gives them (yMin in points).
struct Word {
    std::string text;
    double x = 0, y = 0;
};
inline std::vector<std::vector<Word>> pdfWords(const std::string& pdf) {
    std::string html = run("pdftotext -bbox '" + pdf + "' - 2>/dev/null");
    std::vector<std::vector<Word>> pages;
    std::istringstream in(html);
    std::string line;
    std::regex word(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)"[^>]*>([^<]*)</word>)re");
    while (std::getline(in, line)) {
        if (line.find("<page ") != std::string::npos) pages.emplace_back();
        std::smatch m;
        if (!pages.empty() && std::regex_search(line, m, word))
            pages.back().push_back({m[3].str(), std::stod(m[1].str()), std::stod(m[2].str())});
    }
    return pages;
}
inline std::string pdfText(const std::string& pdf) { return run("pdftotext -layout '" + pdf + "' - 2>/dev/null"); }
inline int pdfPages(const std::string& pdf) { return int(pdfWords(pdf).size()); }
// The lines of the PDF that carry a decimal-hours figure: one per printed line.
inline std::vector<std::string> reportLines(const std::string& pdf) {
    std::vector<std::string> out;
    std::istringstream in(pdfText(pdf));
    std::string line;
    const std::regex decimal(R"((^|\s)-?\d+,\d\d(\s|$))");
    while (std::getline(in, line))
        if (std::regex_search(line, decimal)) out.push_back(line);
    return out;
}

class ReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        gui::ensureApplication();
        dir = pyx::test::makeTempDir("pyxll-test-");
        lang::setLanguageDir(std::string(PYX_SOURCE_DIR) + "/resources/lang");
        lang::loadLibrary("ZELng_DE.DLL");
        lang::setCurrentLibrary("ZELng_DE.DLL");
        llSetReportsDir(dir + "/defaults");
        fs::create_directories(dir + "/defaults");
    }
    void TearDown() override {
        for (int h : jobs) LLJOBCLOSE(h);
        std::error_code ec;
        fs::remove_all(dir, ec);
        llSetReportsDir({});
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    std::string write(const std::string& name, const std::string& text) {
        std::ofstream out(path(name), std::ios::binary);
        // Projects are CR LF files; tests write them with plain line ends.
        for (char c : text) {
            if (c == '\n') out << '\r';
            out << c;
        }
        return path(name);
    }
    int open() {
        int h = LLJOBOPEN(0);
        jobs.push_back(h);
        return h;
    }
    // Quiet PDF export of a job, started; the caller prints and ends.
    int startPdf(int h, int kind, const std::string& project, const std::string& pdfName) {
        int rc = LlPrintStart(h, kind, project, LL_PRINT_USERSELECT);
        if (rc != LL_OK) return rc;
        LlPrintSetOptionString(h, LL_PRNOPTSTR_EXPORT, "PDF");
        LlXSetParameter(h, LL_PARAMETERFLAG_EXPORT, "PDF", "Export.Path", dir);
        LlXSetParameter(h, LL_PARAMETERFLAG_EXPORT, "PDF", "Export.File", pdfName);
        LlXSetParameter(h, LL_PARAMETERFLAG_EXPORT, "PDF", "Export.Quiet", "1");
        return LL_OK;
    }
    // Prints one line of the list project to a quiet PDF and gives the words
    // printed, in page order; empty (with a failure) when the run fails.
    std::string printOneLine(int h, const std::string& project, const std::string& pdfName) {
        if (startPdf(h, LL_PROJECT_LIST, project, pdfName) != LL_OK) {
            ADD_FAILURE() << "the print of " << project << " did not start";
            return {};
        }
        LLPRINT(h);
        EXPECT_EQ(LLPRINTFIELDS(h), LL_OK);
        LLPRINTFIELDSEND(h);
        if (LLPRINTEND(h, 0) != LL_OK) {
            ADD_FAILURE() << "the print of " << project << " did not end";
            return {};
        }
        std::string words;
        for (const auto& page : pdfWords(path(pdfName)))
            for (const Word& w : page) words += (words.empty() ? "" : " ") + w.text;
        return words;
    }
    static std::vector<QWidget*> visibleWindows() {
        std::vector<QWidget*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) out.push_back(w);
        return out;
    }
    std::string dir;
    std::vector<int> jobs;
};

}  // namespace pyx::ll::test
