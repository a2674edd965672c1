#pragma once
// Fixture of the file, export and import tests: a fresh directory that is
// also the current directory, real message boxes answered on Qt's offscreen
// platform, a scripted question window, and the error log and progress
// captured.
#include <unistd.h>

#include <deque>
#include <fstream>
#include <sstream>

#include "common/progress.h"
#include "common/sections.h"
#include "common/texthelp.h"
#include "dialogs/filenames.h"
#include "dialogs/filequestion.h"
#include "dialogs/textfiles.h"
#include "platform/gui/app.h"
#include "platform/xbase/rtl.h"
#include "support/answered_boxes.h"
#include "support/guitest.h"
#include "tables/tables_env.h"

namespace pyx::test {

// Answers the question window from a script (used up: 0, as Esc).
struct ScriptedQuestion {
    std::deque<int> answers;
    std::vector<FileQuestion> asked;
    void install() {
        setFileQuestion([this](const FileQuestion& q) {
            asked.push_back(q);
            if (answers.empty()) return 0;
            int a = answers.front();
            answers.pop_front();
            return a;
        });
    }
};

// Records the progress of each run; cancels at step cancelAt (0: never).
struct RecordedProgress {
    struct Run {
        std::string title, text;
        std::vector<std::string> steps;
        bool finished = false;
    };
    std::vector<Run> runs;
    int cancelAt = 0;
    void install() {
        setProgressFactory([this](gui::XbpWindow*) -> std::unique_ptr<Progress> {
            struct P : Progress {
                RecordedProgress* r;
                size_t i;
                P(RecordedProgress* r, size_t i) : r(r), i(i) {}
                void start(const std::string& t, const std::string& x) override {
                    r->runs[i].title = t;
                    r->runs[i].text = x;
                }
                bool step(const std::string& s) override {
                    r->runs[i].steps.push_back(s);
                    return !(r->cancelAt && int(r->runs[i].steps.size()) == r->cancelAt);
                }
                void finish() override { r->runs[i].finished = true; }
            };
            runs.emplace_back();
            return std::make_unique<P>(this, runs.size() - 1);
        });
    }
};

// Presses the default button of every message box that comes up while it
// lives and records what each showed.
class Boxes : public AnsweredBoxes {
public:
    Boxes() : AnsweredBoxes({}, NoDefault::Leave) {}
};

class FilesTest : public TablesTest {
protected:
    static void SetUpTestSuite() { gui::ensureApplication(); }
    void SetUp() override {
        TablesTest::SetUp();
        char buf[4096];
        ASSERT_NE(::getcwd(buf, sizeof buf), nullptr);
        savedCwd = buf;
        ASSERT_EQ(::chdir(dir.c_str()), 0);
        common::registerTextFunctions();
        common::registerSectionFunctions();
        common::registerFileFunctions();
        question.install();
        progress.install();
        setFileErrorLog([this](const std::string& m) { logged.push_back(m); });
        sections::setRefusedEntryLog(
            [this](const std::string& entry, const xb::XbError&) { refused.push_back(entry); });
        boxes = std::make_unique<Boxes>();
    }
    void TearDown() override {
        boxes.reset();
        setFileQuestion({});
        setProgressFactory({});
        setFileErrorLog({});
        sections::setRefusedEntryLog({});
        (void)!::chdir(savedCwd.c_str());
        TablesTest::TearDown();
    }

    void write(const std::string& name, const std::string& content) {
        std::ofstream(dir + name, std::ios::binary) << content;
    }
    std::string read(const std::string& name) {
        std::ifstream in(dir + name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // The boxes shown so far, as title and text.
    std::vector<gui::test::SeenBox>& shown() { return boxes->seen; }
    static std::string utf8(const QString& s) { return s.toStdString(); }

    std::string savedCwd;
    ScriptedQuestion question;
    RecordedProgress progress;
    std::vector<std::string> logged;
    std::vector<std::string> refused;
    std::unique_ptr<Boxes> boxes;
};

}  // namespace pyx::test
