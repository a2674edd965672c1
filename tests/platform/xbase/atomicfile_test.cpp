#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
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
