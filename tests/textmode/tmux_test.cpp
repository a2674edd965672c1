// pyxterm on a real terminal: a tmux pane of 80x25 under TERM=tmux-256color
// and TERM=screen, keys sent with send-keys, the pane captured and compared
// with the pictures in captures/. Skipped when tmux is not installed.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

std::string run(const std::string& cmd, int* status = nullptr) {
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    int st = ::pclose(p);
    if (status) *status = st;
    return out;
}

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string readFile(const std::string& f) {
    std::ifstream in(f);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool haveTmux() {
    int st = 0;
    run("tmux -V >/dev/null 2>&1", &st);
    return st == 0;
}

class TmuxTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!haveTmux()) GTEST_SKIP() << "tmux is not installed: the terminal captures are not checked";
        char t[] = "/tmp/pyx-tmux-XXXXXX";
        ASSERT_NE(mkdtemp(t), nullptr);
        root_ = t;
        data_ = root_ + "/data";
        int st = 0;
        std::string out = run("PYX_SUPV_PASSWORD=Farbe-4711 " + std::string(PYXSETUP_PATH) + " " + data_ + " 2>&1", &st);
        ASSERT_EQ(st, 0) << out;
        socket_ = "pyxtest-" + std::to_string(::getpid());
        tmux("-f /dev/null new-session -d -x 80 -y 25 -s t");
        tmux("set -g status off");
        tmux("set -g escape-time 0");
    }
    void TearDown() override {
        if (!socket_.empty()) tmux("kill-server");
        if (!root_.empty()) fs::remove_all(root_);
    }
    std::string tmux(const std::string& args) { return run("tmux -u -L " + socket_ + " " + args + " 2>&1"); }

    // Starts pyxterm in the pane, in the data directory, under the TERM of the case.
    void start(const std::string& args) {
        std::string cmd = "cd " + data_ + " && env TERM=" + std::string(GetParam()) + " LC_ALL=C.UTF-8 " +
                          PYXTERM_PATH + " " + args + " >" + data_ + "/out.txt 2>" + data_ +
                          "/err.txt; echo $? >" + data_ + "/rc.txt";
        tmux("send-keys -t t " + quote(cmd) + " Enter");
    }
    std::string pane() { return tmux("capture-pane -p -t t"); }
    // Waits until the pane shows text (at most 10 s).
    bool waitFor(const std::string& text) {
        for (int i = 0; i < 500; ++i) {
            if (pane().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // Waits until the pane no longer shows text (at most 10 s).
    bool waitGone(const std::string& text) {
        for (int i = 0; i < 500; ++i) {
            if (pane().find(text) == std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    bool waitEnd() {
        for (int i = 0; i < 500; ++i) {
            if (fs::exists(data_ + "/rc.txt") && !readFile(data_ + "/rc.txt").empty()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    void keys(const std::string& k) { tmux("send-keys -t t " + k); }
    // The pane against captures/<name>.txt; the capture is kept in the build
    // tree to be looked at.
    void compare(const std::string& name) {
        std::string got = pane();
        fs::create_directories(std::string(PYX_BINARY_DIR) + "/screenshots/textmode");
        std::ofstream(std::string(PYX_BINARY_DIR) + "/screenshots/textmode/" + name + "-" + GetParam() + ".txt") << got;
        std::ofstream(std::string(PYX_BINARY_DIR) + "/screenshots/textmode/" + name + "-" + GetParam() + ".ansi")
            << tmux("capture-pane -p -e -t t");
        const std::string golden = std::string(PYX_SOURCE_DIR) + "/tests/textmode/captures/" + name + ".txt";
        if (!fs::exists(golden)) {
            std::ofstream(golden) << got;
            ADD_FAILURE() << golden << " was missing and is written now: look at it";
            return;
        }
        std::string want = readFile(golden);
        EXPECT_TRUE(got == want) << "pane of " << name << " under " << GetParam() << ":\n" << got << "\nexpected:\n"
                                 << want;
    }
    std::string root_, data_, socket_;
};

TEST_P(TmuxTest, KeysArriveAsTheConsoleCodes) {
    start("'SREFRESH(\"Alles\")' 'INKEY(0)' 'INKEY(0)' 'INKEY(0)' 'INKEY(0)' 'INKEY(0)' 'INKEY(0)'");
    ASSERT_TRUE(waitFor("─ BILDSCHIRM ─")) << pane();
    keys("BTab");
    keys("C-NPage");
    keys("M-Down");
    keys("Escape");
    keys("F4");
    keys("ü");
    ASSERT_TRUE(waitEnd());
    EXPECT_EQ(readFile(data_ + "/out.txt"), ".T.\n271\n30\n416\n27\n-3\n129\n") << readFile(data_ + "/err.txt");
}

TEST_P(TmuxTest, EditorChooserAndColourTable) {
    start("'VYKCSYS()'");
    ASSERT_TRUE(waitFor("F3=Farbtabelle")) << pane();
    compare("editor");
    keys("Enter");  // Layout
    ASSERT_TRUE(waitFor("│ Anweisung │"));
    compare("editor-layout");
    keys("Enter");  // Status: the chooser
    ASSERT_TRUE(waitFor("RET=OK"));
    compare("chooser");
    keys("F3");
    ASSERT_TRUE(waitFor("auf blau"));
    compare("colour-table");
    keys("x");
    ASSERT_TRUE(waitFor("RET=OK"));
    // The menus drop keys typed ahead: each key waits for its screen.
    keys("Escape");
    ASSERT_TRUE(waitGone("RET=OK"));
    keys("Escape");
    ASSERT_TRUE(waitGone("│ Anweisung │"));
    keys("Escape");
    ASSERT_TRUE(waitEnd());
    EXPECT_EQ(readFile(data_ + "/rc.txt"), "0\n") << readFile(data_ + "/err.txt");
    EXPECT_EQ(readFile(data_ + "/out.txt"), "NIL\n");
    // pyxsetup put the standard colour files into the data directory.
    EXPECT_EQ(readFile(data_ + "/err.txt"), "");
}

TEST_P(TmuxTest, MenuAndFilePicker) {
    start("'MNUFEN(3, 10, {\"Status\", \"Tisch\", \"Meldung\", \"Warnung\"})' "
          "'MFILESEL(2, 40, 0, \"*.XPF\", \"Farben\", .T.)'");
    ASSERT_TRUE(waitFor("│ Meldung │")) << pane();
    compare("menu");
    keys("w");  // a letter chooses at once
    ASSERT_TRUE(waitFor("│ VYKcolor.XPF │")) << pane();
    compare("file-picker");
    keys("Down");
    keys("Enter");
    ASSERT_TRUE(waitEnd());
    std::string out = readFile(data_ + "/out.txt");
    EXPECT_EQ(out.substr(0, 2), "4\n") << out;
    EXPECT_EQ(out.size(), 2u + 13u) << out;  // a name of 12 characters
}

INSTANTIATE_TEST_SUITE_P(Terminals, TmuxTest, ::testing::Values("tmux-256color", "screen"),
                         [](const auto& info) { return std::string(info.param) == "screen" ? "screen" : "tmux256"; });

}  // namespace
