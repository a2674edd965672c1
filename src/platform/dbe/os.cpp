/*
 * Wraps the system calls of the table engine so that a failure becomes an XbError with a
 * Windows-style code and an interrupted call is tried again. Writes through an Fd mark it as
 * unsynced, and a commit later syncs the marked files, one at a time or side by side on helper
 * threads, clearing the marks only on success. The path helpers match names without regard to
 * ASCII case, so a file can be found whatever the case of its name on disk. A temporary directory
 * per process is made at first use and removed at exit.
 */
#include "platform/dbe/os.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/dbe/dbe.h"

namespace pyx::dbe::os {

// An errno without an entry is passed on unchanged, so the result may be a plain errno.
int osCodeOf(int err) {
    switch (err) {
        case ENOENT: return OS_NOTFOUND;
        case ENOTDIR: return OS_PATHNOTFOUND;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ELOOP: return OS_ACCESS;
        case EEXIST: return OS_EXISTS;
        case EAGAIN:
        case EBUSY: return OS_LOCKED;
        case ENOSPC: return OS_DISKFULL;
        case EMFILE:
        case ENFILE: return 4;
        default: return err;
    }
}

void failCode(int genCode, int osCode, std::string_view what, std::string_view file,
              std::string_view op) {
    std::string desc(what);
    if (!file.empty()) desc += ": " + std::string(file);
    xb::XbError e(genCode, desc, std::string(op), osCode);
    e.filename = std::string(file);
    throw e;
}

void fail(int genCode, int err, std::string_view what, std::string_view file, std::string_view op) {
    // The system's text is put in brackets after what, so ENOSPC with "write error" reads "write
    // error (No space left on device)".
    std::string w(what);
    w += " (";
    w += std::strerror(err);
    w += ")";
    failCode(genCode, osCodeOf(err), w, file, op);
}

// Returns false only when someone else holds the range; other errors raise. The lock belongs to
// the open file description, so two separate opens within one process shut each other out as well.
bool lock(int fd, short type, off_t start, off_t len, bool wait) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = len;
    // The kernel refuses an open-file-description lock whose l_pid is not 0.
    fl.l_pid = 0;
    for (;;) {
        if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return true;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EACCES) return false;
        fail(xb::EG_LOCK, errno, "lock failed", {});
    }
}

void unlock(int fd, off_t start, off_t len) {
    struct flock fl {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = len;
    while (fcntl(fd, F_OFD_SETLK, &fl) != 0 && errno == EINTR) {
    }
}

size_t preadSome(int fd, void* buf, size_t n, off_t at, std::string_view file) {
    size_t done = 0;
    auto* p = static_cast<char*>(buf);
    while (done < n) {
        ssize_t r = ::pread(fd, p + done, n - done, at + off_t(done));
        if (r < 0) {
            if (errno == EINTR) continue;
            fail(xb::EG_READ, errno, "read error", file);
        }
        // Zero bytes means the end of the file: asked for 1024 bytes at 512 in a file of 1000, the
        // loop returns 488.
        if (r == 0) break;
        done += size_t(r);
    }
    return done;
}

void preadAll(int fd, void* buf, size_t n, off_t at, std::string_view file) {
    if (preadSome(fd, buf, n, at, file) != n) failCode(EG_CORRUPTION, 0, "file too short", file);
}

void pwriteAll(int fd, const void* buf, size_t n, off_t at, std::string_view file) {
    size_t done = 0;
    auto* p = static_cast<const char*>(buf);
    while (done < n) {
        ssize_t r = ::pwrite(fd, p + done, n - done, at + off_t(done));
        if (r < 0) {
            if (errno == EINTR) continue;
            fail(xb::EG_WRITE, errno, "write error", file);
        }
        done += size_t(r);
    }
}

void pwriteAll(Fd& fd, const void* buf, size_t n, off_t at, std::string_view file) {
    // Marked before the write, so that a write failing halfway still leaves the file due for a
    // sync.
    fd.markWritten();
    pwriteAll(fd.get(), buf, n, at, file);
}

namespace {

// 0, or the errno of a failed sync.
int dataSync(int fd) {
    while (::fdatasync(fd) != 0) {
        if (errno == EINTR) continue;
        if (errno == EINVAL || errno == EROFS) return 0;  // a file that cannot be synced (special file)
        return errno;
    }
    return 0;
}

// Helper threads for the syncs of a batch, started as needed and kept
// waiting for the next commit (starting a thread costs more than a sync's
// own processor time).
class SyncHelpers {
public:
    // The count of one run() still outstanding, guarded by m. It lives on the stack of run(),
    // which therefore may not return before left is 0.
    struct Batch {
        std::mutex m;
        std::condition_variable cv;
        int left = 0;
    };
    void submit(int fd, int* err, Batch* b) {
        std::lock_guard<std::mutex> g(m_);
        jobs_.push_back(Job{fd, err, b});
        if (idle_ > 0) {
            cv_.notify_one();
        } else {
            std::thread([this] { loop(); }).detach();
        }
    }
private:
    struct Job {
        int fd;
        int* err;
        Batch* batch;
    };
    void loop() {
        std::unique_lock<std::mutex> l(m_);
        for (;;) {
            ++idle_;
            // The queue is looked at before sleeping, so a job queued while this helper was busy
            // is taken without a signal.
            cv_.wait(l, [&] { return !jobs_.empty(); });
            --idle_;
            Job j = jobs_.front();
            jobs_.pop_front();
            // The sync runs without the queue's lock, or submitting and the other helpers would
            // wait for the disk.
            l.unlock();
            *j.err = dataSync(j.fd);
            {
                std::lock_guard<std::mutex> g(j.batch->m);
                // Signalled with the batch's mutex held: the waiter can return and destroy the
                // batch only after it gets that mutex, by which time notify_all() is done.
                if (--j.batch->left == 0) j.batch->cv.notify_all();
            }
            l.lock();
        }
    }
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<Job> jobs_;
    int idle_ = 0;
};

// One set of helpers per process: a child after fork has none of its
// parent's threads (and maybe a mutex held by one), so it starts its own.
SyncHelpers& helpers() {
    static std::mutex guard;
    static SyncHelpers* h = nullptr;
    static pid_t owner = 0;
    std::lock_guard<std::mutex> g(guard);
    const pid_t me = ::getpid();
    if (!h || owner != me) {
        // Never deleted, because the detached threads go on using it until the process ends.
        h = new SyncHelpers;  // the parent's set, if any, is left as it is
        owner = me;
    }
    return *h;
}

}  // namespace

void syncData(Fd& fd, std::string_view file) {
    if (!fd || !fd.unsynced()) return;
    // A failure raises before the mark is cleared, so the file stays due for a sync.
    if (int err = dataSync(fd.get())) fail(xb::EG_WRITE, err, "cannot put the data on the disk", file, "DBCOMMIT");
    fd.markSynced();
}

void SyncBatch::add(Fd& fd, std::string_view file) {
    // Only the address is kept: the Fd must stay where it is, and open, until run() is over.
    if (fd && fd.unsynced()) files_.push_back(File{&fd, file});
}

namespace {

// How long a sync takes here, in microseconds (a running mean). Where a
// sync costs next to nothing (a file system in memory) handing it to a
// helper costs more than it saves.
std::atomic<int64_t> gSyncMicros{0};
constexpr int64_t kWorthAHelper = 40;

int timedSync(int fd) {
    const auto t0 = std::chrono::steady_clock::now();
    const int err = dataSync(fd);
    const int64_t us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
    const int64_t old = gSyncMicros.load(std::memory_order_relaxed);
    // Each sample moves the mean by a quarter of the difference: from 100 a sync of 20 gives 100 +
    // (20 - 100) / 4 = 80. Relaxed order is enough, as the value only steers a choice of speed.
    gSyncMicros.store(old + (us - old) / 4, std::memory_order_relaxed);
    return err;
}

}  // namespace

void SyncBatch::run() {
    const size_t n = files_.size();
    std::vector<int> errs(n, 0);
    // The mean starts at 0, so the first batches sync one after another until enough time has been
    // measured to pass the limit.
    if (n <= 1 || gSyncMicros.load(std::memory_order_relaxed) < kWorthAHelper) {
        for (size_t i = 0; i < n; ++i) errs[i] = timedSync(files_[i].fd->get());
    } else {
        SyncHelpers::Batch b;
        // Set before the first submit, since a helper may finish and count down at once.
        b.left = int(n) - 1;
        SyncHelpers& h = helpers();
        for (size_t i = 1; i < n; ++i) h.submit(files_[i].fd->get(), &errs[i], &b);
        // The calling thread takes the first file itself, which also keeps the mean up to date.
        errs[0] = timedSync(files_[0].fd->get());
        std::unique_lock<std::mutex> l(b.m);
        b.cv.wait(l, [&] { return b.left == 0; });
    }
    // Emptied before an error can be raised, so the batch can be filled again after a failure.
    std::vector<File> files = std::move(files_);
    files_.clear();
    // If one file failed, none is marked as synced, not even those that went well, so the next
    // commit syncs them again. With several failures the one added first is reported.
    for (size_t i = 0; i < n; ++i)
        if (errs[i]) fail(xb::EG_WRITE, errs[i], "cannot put the data on the disk", files[i].name, "DBCOMMIT");
    for (File& f : files) f.fd->markSynced();
}

bool networkFileSystem(int fd) {
    struct statfs fs;
    // When the file system cannot be told, the cautious answer is given.
    if (::fstatfs(fd, &fs) != 0) return true;
    switch (static_cast<unsigned long>(fs.f_type)) {
        case 0x6969:      // NFS
        case 0x517B:      // SMB
        case 0xFF534D42:  // CIFS
        case 0xFE534D42:  // SMB2
        case 0x65735546:  // FUSE
        case 0x01021997:  // 9P
        case 0x00C36400:  // Ceph
        case 0x5346414F:  // AFS
        case 0x47504653:  // GPFS
        case 0x0BD00BD0:  // Lustre
            return true;
        default:
            return false;
    }
}

std::string slashes(std::string_view path) {
    std::string s(path);
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

void splitPath(const std::string& path, std::string& dir, std::string& name) {
    auto p = path.rfind('/');
    if (p == std::string::npos) {
        dir.clear();
        name = path;
    } else {
        // The directory keeps its "/", so dir + name gives the path back: "data/CUST.DBF" becomes
        // "data/" and "CUST.DBF".
        dir = path.substr(0, p + 1);
        name = path.substr(p + 1);
    }
}

std::string baseName(std::string_view path) {
    std::string s = slashes(path);
    auto p = s.rfind('/');
    if (p != std::string::npos) s = s.substr(p + 1);
    auto d = s.rfind('.');
    // Only the last extension goes ("A.B.DBF" gives "A.B"), and a dot at the start is part of the
    // name, so ".cfg" stays whole.
    if (d != std::string::npos && d > 0) s.resize(d);
    return s;
}

bool hasExtension(std::string_view path) {
    std::string s = slashes(path);
    auto p = s.rfind('/');
    std::string name = p == std::string::npos ? s : s.substr(p + 1);
    auto d = name.rfind('.');
    return d != std::string::npos && d > 0;
}

// Only the ASCII letters change, whatever the locale; bytes above 127 stay as they are.
std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = char(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = char(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

void failReplace(const xb::AtomicWrite& r, int genCode, std::string_view what, std::string_view file,
                 std::string_view op) {
    // The cases need no break, since fail() and failCode() do not return.
    switch (r.failedAt) {
        case xb::WriteStage::Create:
            if (r.err == EEXIST) failCode(xb::EG_CREATE, OS_EXISTS, "cannot create a temporary file", file);
            fail(xb::EG_CREATE, r.err, "cannot create", file);
        case xb::WriteStage::Fill:
        case xb::WriteStage::Sync: fail(xb::EG_WRITE, r.err, "write error", file, op);
        default: fail(genCode, r.err, what, file, op);
    }
}

void Fd::reset(int fd) {
    // Data written through the old descriptor but not synced is forgotten here, so syncData() has
    // to come first where it matters.
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    unsynced_ = false;
}

}  // namespace pyx::dbe::os

namespace pyx::dbe {

std::string resolveFile(std::string_view path) {
    std::string p = os::slashes(path);
    struct stat st;
    // The exact name wins; only when it is missing is the directory searched for the first name
    // equal but for case. The directory part itself must be spelled exactly. Without a match the
    // path comes back with its slashes turned.
    if (::stat(p.c_str(), &st) == 0) return p;
    std::string dir, name;
    os::splitPath(p, dir, name);
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return p;
    std::string found;
    while (struct dirent* e = ::readdir(d)) {
        if (os::iequals(e->d_name, name)) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found.empty() ? p : dir + found;
}

std::string newFileName(std::string_view path) {
    std::string r = resolveFile(path);
    struct stat st;
    // lstat also finds a link that points nowhere, so its name counts as taken and is kept as
    // found. A name that is really new is made upper case, its directory left alone.
    if (::lstat(r.c_str(), &st) == 0) return r;
    std::string dir, name;
    os::splitPath(r, dir, name);
    return dir + os::upper(name);
}

namespace {
std::string gTempDir;
pid_t gTempOwner = 0;

void removeTree(const std::string& dir) {
    if (DIR* d = ::opendir(dir.c_str())) {
        while (struct dirent* e = ::readdir(d)) {
            std::string n = e->d_name;
            if (n == "." || n == "..") continue;
            std::string p = dir + "/" + n;
            struct stat st;
            // lstat does not follow links: a link to a directory is unlinked, and what it points
            // to stays.
            if (::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                removeTree(p);
            else
                ::unlink(p.c_str());
        }
        ::closedir(d);
    }
    ::rmdir(dir.c_str());
}

void removeTempDir() {
    // A forked child inherits this exit handler too, and the check of the process keeps it from
    // deleting its parent's files. The final "/" is cut off.
    if (!gTempDir.empty() && getpid() == gTempOwner) removeTree(gTempDir.substr(0, gTempDir.size() - 1));
}
}  // namespace

const std::string& privateTempDir() {
    static std::once_flag once;
    // If this raises, the once_flag is not set and the next call tries again.
    std::call_once(once, [] {
        const char* base = std::getenv("TMPDIR");
        std::string b = base && *base ? base : "/tmp";
        // For a TMPDIR of "/" this leaves an empty string, and the template becomes "/pyx-XXXXXX".
        if (b.back() == '/') b.pop_back();
        std::string tmpl = b + "/pyx-XXXXXX";
        // mkdtemp writes the final name into its argument, which must be a writable,
        // zero-terminated buffer.
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back(0);
        if (!::mkdtemp(buf.data())) os::fail(xb::EG_CREATE, errno, "cannot create the temporary directory", tmpl);
        ::chmod(buf.data(), 0700);
        gTempDir = std::string(buf.data()) + "/";
        gTempOwner = getpid();
        std::atexit(removeTempDir);
    });
    return gTempDir;
}

}  // namespace pyx::dbe
