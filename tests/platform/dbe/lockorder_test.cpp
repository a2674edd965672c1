// The order of index and record locks between workstations, on a local
// disk and through a FUSE mount, where the engine maps nothing and every
// read takes the index's lock: a reader that meets a record another writer
// holds between its record and its index entry lets go of the index while
// it waits, so that the writer gets in and finishes.
#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "fixture.h"
#include "platform/dbe/os.h"
#include "support/fuse_mount.h"

using namespace dbetest;
using namespace pyx;

namespace {

enum class Fs { Local, Fuse };

ino_t inodeOf(const std::string& file) {
    struct stat st;
    return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Whether somebody waits for the write lock of file's lock byte (a line
// "-> ... WRITE ... :<inode> <byte>" of the kernel's list).
bool writeLockAwaited(const std::string& file) {
    std::ifstream in("/proc/locks");
    const std::string at = ":" + std::to_string(inodeOf(file)) + " " + std::to_string(dbe::os::kLockBase) + " ";
    for (std::string line; std::getline(in, line);)
        if (line.find("->") != std::string::npos && line.find(" WRITE ") != std::string::npos &&
            line.find(at) != std::string::npos)
            return true;
    return false;
}

// A one-byte lock of the open file fd stands for: the engine's locks
// belong to its open file, so one taken through the engine's descriptor is
// the engine's own, which its unlock lets go.
bool lockByte(int fd, short type, off_t at, bool wait) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = 1;
    return ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0;
}

// The descriptor through which this process has file open (the engine's).
int openDescriptorOf(const std::string& file) {
    std::error_code ec;
    const auto want = std::filesystem::canonical(file, ec);
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::error_code ec2;
        if (std::filesystem::read_symlink(e.path(), ec2) == want) return std::stoi(e.path().filename().string());
    }
    return -1;
}

class LockOrder : public DbeTest, public ::testing::WithParamInterface<Fs> {
protected:
    void SetUp() override {
        DbeTest::SetUp();
        if (GetParam() == Fs::Fuse) {
            fuse = std::make_unique<test::FuseMount>(dir);
            if (!fuse->mounted()) GTEST_SKIP() << fuse->why();
            data = fuse->point() + "/";
        } else {
            data = dir;
        }
        table = data + "LO.DBF";
        index = data + "LO.NTX";
        dbe::DBCREATE(table, dbe::Structure{{"K", 'C', 8, 0}, {"N", 'N', 6, 0}});
        dbe::DBUSEAREA(true, "", table, "", false);
        for (int i = 1; i <= 5; ++i) {
            dbe::DBAPPEND();
            dbe::fieldPut("K", xb::Value("K" + std::to_string(i)));
        }
        dbe::DBCREATEINDEX(index, "K");
        dbe::DBCLOSEAREA();
    }
    void TearDown() override {
        DbeTest::TearDown();
        fuse.reset();
    }
    // Writes key into record r of the table as it lies in the file.
    void writeKeyRaw(int64_t r, const std::string& key) {
        const int fd = ::open(table.c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        unsigned char h[12];
        ASSERT_EQ(::pread(fd, h, sizeof h, 0), ssize_t(sizeof h));
        const off_t hdr = h[8] | (h[9] << 8), len = h[10] | (h[11] << 8);
        std::string k = key;
        k.resize(8, ' ');
        EXPECT_EQ(::pwrite(fd, k.data(), k.size(), hdr + (r - 1) * len + 1), ssize_t(k.size()));
        ::close(fd);
    }
    std::unique_ptr<test::FuseMount> fuse;
    std::string data, table, index;
};

// Another workstation changes the key of record 3: it holds the record,
// has written it and asks for the index's write lock, which this reader
// holds as its walk reaches the record. The reader waits for the record
// without the index: the writer moves the entry, the walk goes on past it
// and finds it at its new place; nothing is taken for damage, the sound
// index is neither rebuilt nor marked.
TEST_P(LockOrder, AReaderWaitingForAnothersRecordLetsTheIndexGo) {
    dbe::DBUSEAREA(true, "", table, "LO", true);
    ASSERT_FALSE(dbe::NETERR());
    dbe::ORDLISTADD(index);
    dbe::DBGOTOP();
    dbe::DBSKIP();
    ASSERT_EQ(dbe::FIELDGET(1).str(), "K2      ");
    const ino_t before = inodeOf(index);

    Pipe toMain, toWriter;
    const pid_t writer = spawn([&] {
        dbe::DBUSEAREA(true, "", table, "", true);
        dbe::ORDLISTADD(index);
        dbe::DBGOTO(3);
        if (!dbe::RLOCK()) return 1;
        // The record is written, its entry not yet.
        writeKeyRaw(3, "K9");
        toMain.send();
        toWriter.receive();
        // The index's write lock, as the engine's commit asks for it.
        const int fd = openDescriptorOf(index);
        if (fd < 0 || !lockByte(fd, F_WRLCK, dbe::os::kLockBase, true)) return 2;
        dbe::fieldPut("K", xb::Value("K9"));
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
        toWriter.receive();
        return 0;
    });
    ASSERT_EQ(toMain.receive(), 'x');
    // The index's read lock, taken as the engine's own, as its walk on a
    // file server takes it: the step below holds it from its start.
    const int fd = openDescriptorOf(index);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(lockByte(fd, F_RDLCK, dbe::os::kLockBase, false));
    toWriter.send();
    // The writer waits for the index now.
    while (!writeLockAwaited(index)) ::usleep(1000);

    std::string seen, error;
    try {
        for (dbe::DBSKIP(); !dbe::Eof(); dbe::DBSKIP())
            seen += std::to_string(dbe::RECNO()) + ":" + xb::alltrim(dbe::FIELDGET(1).str()) + "|";
    } catch (const xb::XbError& e) {
        error = e.description;
    }
    toWriter.send();
    EXPECT_EQ(waitChild(writer), 0);
    EXPECT_EQ(error, "");
    EXPECT_EQ(seen, "4:K4|5:K5|3:K9|");
    EXPECT_EQ(inodeOf(index), before) << "the sound index was rebuilt";
    dbe::DBCLOSEAREA();

    // Read back by a new opening: every key where the writer put it.
    dbe::DBUSEAREA(true, "", table, "LO", true, true);
    dbe::ORDLISTADD(index);
    const dbe::IndexCheck c = dbe::ordCheck();
    EXPECT_TRUE(c.ok) << c.problem;
    EXPECT_TRUE(dbe::DBSEEK(xb::Value("K9")));
    EXPECT_EQ(dbe::RECNO(), 3);
}

INSTANTIATE_TEST_SUITE_P(FileSystems, LockOrder, ::testing::Values(Fs::Local, Fs::Fuse),
                         [](const auto& info) { return info.param == Fs::Local ? "Local" : "Fuse"; });

}  // namespace
