#include <gtest/gtest.h>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/xbase/atomicfile.h"
#include "support/temp_dir.h"

using namespace pyx::xb;
namespace fs = std::filesystem;

namespace {

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string t = pyx::test::makeTempDir("pyx-atomic-");
        ASSERT_FALSE(t.empty());
        dir_ = t;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
        return out;
    }
    fs::path dir_;
};

std::string contentOf(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Files may not grow beyond a few bytes while it lives; a write past the
// limit fails with EFBIG as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit l = saved_;
        l.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &l);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, oldHandler_);
    }
private:
    rlimit saved_{};
    sighandler_t oldHandler_{};
};

// Runs body in a child process in which renameat2 fails with err before it
// reaches the file system (0: it works), as on a kernel or file system that
// has no such rename. The child's answer; nullopt when the child could not
// set that up.
std::optional<bool> inChild(int err, const std::function<bool()>& body) {
    const pid_t pid = fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) {
        if (err) {
            sock_filter filter[] = {
                BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
                BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_renameat2, 0, 1),
                BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (unsigned(err) & SECCOMP_RET_DATA)),
                BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            };
            sock_fprog prog{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
            if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) != 0)
                _exit(2);
        }
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) == 2) return std::nullopt;
    return WEXITSTATUS(status) == 0;
}

}  // namespace

TEST_F(AtomicFileTest, OutcomesOfAReplacement) {
    enum class Fill { Text, TooLarge, Refused, Throws };
    struct Case {
        const char* name;
        const char* file;        // relative to the directory
        const char* old;         // content before, nullptr: no file
        Fill fill;
        int err;                 // expected errno, 0 success
        WriteStage stage;
        const char* after;       // content after, nullptr: no file
    } cases[] = {
        {"new file", "A.TXT", nullptr, Fill::Text, 0, WriteStage::Done, "new text"},
        {"replaced file", "B.TXT", "old text", Fill::Text, 0, WriteStage::Done, "new text"},
        {"write beyond the size limit", "C.TXT", "old text", Fill::TooLarge, EFBIG, WriteStage::Fill, "old text"},
        {"new file beyond the size limit", "D.TXT", nullptr, Fill::TooLarge, EFBIG, WriteStage::Fill, nullptr},
        {"fill refuses without errno", "E.TXT", "old text", Fill::Refused, EIO, WriteStage::Fill, "old text"},
        {"missing directory", "NO/SUCH/F.TXT", nullptr, Fill::Text, ENOENT, WriteStage::Create, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string p = path(c.file);
        if (c.old) std::ofstream(p, std::ios::binary) << c.old;
        AtomicWrite r;
        if (c.fill == Fill::Text) {
            r = writeAtomically(p, std::string("new text"));
        } else if (c.fill == Fill::TooLarge) {
            FileSizeLimit limit(4096);
            r = writeAtomically(p, std::string(64 * 1024, 'x'));
        } else {
            r = writeAtomically(p, [](int, const std::string&) {
                errno = 0;
                return false;
            });
        }
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.failedAt, c.stage);
        EXPECT_EQ(bool(r), c.err == 0);
        if (c.after)
            EXPECT_EQ(contentOf(p), c.after);
        else
            EXPECT_FALSE(fs::exists(p));
    }
    // Only the files themselves stand in the directory: no temporary is left.
    std::vector<std::string> left = names();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"A.TXT", "B.TXT", "C.TXT", "E.TXT"}));
}

TEST_F(AtomicFileTest, AThrowingFillPassesThroughAndLeavesTheOldFile) {
    const std::string p = path("T.TXT");
    std::ofstream(p, std::ios::binary) << "old text";
    EXPECT_THROW(writeAtomically(p,
                                 [](int fd, const std::string&) -> bool {
                                     EXPECT_EQ(::write(fd, "half", 4), 4);
                                     throw std::runtime_error("disk gone");
                                 }),
                 std::runtime_error);
    EXPECT_EQ(contentOf(p), "old text");
    EXPECT_EQ(names(), std::vector<std::string>{"T.TXT"});
}

TEST_F(AtomicFileTest, PermissionBits) {
    struct Case {
        const char* name;
        mode_t before;  // 0: no file
        FileMode mode;
        mode_t want;
    } cases[] = {
        {"new, exact", 0, FileMode{.created = 0640, .exact = true}, 0640},
        {"replaced keeps its bits", 0604, FileMode{.created = 0600, .kept = 0666}, 0604},
        {"replaced keeps only the bits asked", 0755, FileMode{.created = 0600, .kept = 0666}, 0644},
        {"replaced without keeping gets the new bits", 0604, FileMode{.created = 0640, .exact = true}, 0640},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string p = path("M" + std::to_string(n++));
        if (c.before) {
            std::ofstream(p) << "old";
            ASSERT_EQ(::chmod(p.c_str(), c.before), 0);
        }
        ASSERT_TRUE(writeAtomically(p, std::string("new"), c.mode));
        struct stat st {};
        ASSERT_EQ(::stat(p.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.want);
    }
}

TEST_F(AtomicFileTest, KeepOpenHandsBackTheDescriptorOfTheFileInPlace) {
    const std::string p = path("K.TXT");
    std::ofstream(p, std::ios::binary) << "old text";
    int fd = -1;
    ASSERT_TRUE(writeAtomically(
        p, [](int f, const std::string&) { return ::write(f, "new", 3) == 3; }, FileMode{}, &fd));
    ASSERT_GE(fd, 0);
    struct stat byFd {}, byName {};
    ASSERT_EQ(::fstat(fd, &byFd), 0);
    ASSERT_EQ(::stat(p.c_str(), &byName), 0);
    EXPECT_EQ(byFd.st_ino, byName.st_ino);
    ::close(fd);
    EXPECT_EQ(contentOf(p), "new");
}

// The move that must not replace: it moves to a free name and leaves a taken
// one alone, with the rename of the file system and, where that rename is
// missing (ENOSYS, EINVAL), with the hard link. Any other failure of the
// rename is the answer, errno and all; the link is not tried behind it.
TEST_F(AtomicFileTest, RenameNoReplaceNeverReplacesWithOrWithoutTheRename) {
    const struct {
        int renameErr;
        const char* what;
    } cases[] = {{0, "the file system's rename"}, {ENOSYS, "a kernel without it"}, {EINVAL, "a file system without it"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string from = path("from.txt"), to = path("to.txt"), taken = path("taken.txt");
        ASSERT_TRUE(writeAtomically(from, "moved"));
        ASSERT_TRUE(writeAtomically(taken, "was there"));
        const std::optional<bool> moved = inChild(c.renameErr, [&] { return renameNoReplace(from, to); });
        if (!moved) GTEST_SKIP() << "no seccomp filter in this environment";
        EXPECT_TRUE(*moved);
        EXPECT_FALSE(fs::exists(from));
        EXPECT_EQ(contentOf(to), "moved");

        const std::optional<bool> refused =
            inChild(c.renameErr, [&] { return !renameNoReplace(to, taken) && errno == EEXIST; });
        EXPECT_EQ(refused, true);
        EXPECT_EQ(contentOf(to), "moved");
        EXPECT_EQ(contentOf(taken), "was there");
        fs::remove(to);
        fs::remove(taken);
    }

    const std::string from = path("from.txt"), to = path("to.txt");
    ASSERT_TRUE(writeAtomically(from, "stays"));
    const std::optional<bool> refused = inChild(EACCES, [&] { return !renameNoReplace(from, to) && errno == EACCES; });
    if (!refused) GTEST_SKIP() << "no seccomp filter in this environment";
    EXPECT_TRUE(*refused);
    EXPECT_EQ(contentOf(from), "stays");
    EXPECT_FALSE(fs::exists(to));

    errno = 0;
    EXPECT_FALSE(renameNoReplace(path("missing.txt"), to));
    EXPECT_EQ(errno, ENOENT);
}

// Without the rename, a link whose old name cannot be removed (a directory
// that only takes new names) is no move: the new name goes again and the
// move fails, so a caller never goes on with a file under two names.
TEST_F(AtomicFileTest, RenameNoReplaceByLinkFailsWhenTheOldNameStays) {
    const std::string held = path("held"), to = path("to.txt");
    fs::create_directory(held);
    ASSERT_TRUE(writeAtomically(held + "/from.txt", "moved"));
    if (std::system(("chattr +a " + held + " 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no append-only directories on this file system";
    const std::optional<bool> refused =
        inChild(ENOSYS, [&] { return !renameNoReplace(held + "/from.txt", to) && errno == EPERM; });
    std::system(("chattr -a " + held).c_str());
    if (!refused) GTEST_SKIP() << "no seccomp filter in this environment";
    EXPECT_TRUE(*refused);
    EXPECT_EQ(contentOf(held + "/from.txt"), "moved");
    EXPECT_FALSE(fs::exists(to));
}
