#pragma once
// The table drivers under the work areas (internal).
//
// A work area keeps records as DBF record images and keys as NTX key bytes,
// whatever holds them: the DBF/NTX files, or a table on a database server
// reached through the thread's server link. TableFile and OrderFile pass
// each operation to one or the other, so the work-area logic (seeks, scopes,
// filters, skips, locate) is one for both drivers.
#include <fcntl.h>
#include <sys/stat.h>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dbe/dbf.h"
#include "platform/dbe/ntx.h"
#include "platform/dbe/os.h"

namespace pyx::dbe {

// An order held by a remote driver: the same navigation as NtxIndex.
class RemoteOrder {
public:
    virtual ~RemoteOrder() = default;
    virtual const NtxHeader& header() const = 0;
    virtual void beginRead() = 0;
    virtual void insert(const char* key, uint32_t recno) = 0;
    virtual bool remove(const char* key, uint32_t recno) = 0;
    virtual bool first(NtxIndex::Cursor& c) = 0;
    virtual bool last(NtxIndex::Cursor& c) = 0;
    virtual bool next(NtxIndex::Cursor& c) = 0;
    virtual bool prev(NtxIndex::Cursor& c) = 0;
    virtual bool seek(NtxIndex::Cursor& c, const char* key, int len, bool after) = 0;
    virtual std::string walk(const std::function<void(const char*, uint32_t)>& fn) = 0;
    virtual void sync() = 0;
};

// A table held by a remote driver: record images in DBF layout.
class RemoteTable {
public:
    virtual ~RemoteTable() = default;
    virtual const std::vector<DbfField>& fields() const = 0;
    virtual int recLen() const = 0;
    virtual bool shared() const = 0;
    virtual bool readOnly() const = 0;
    virtual int64_t count() const = 0;
    virtual int64_t refreshCount() = 0;
    virtual void readRecord(int64_t recno, char* buf) = 0;
    virtual void writeRecord(int64_t recno, const char* buf) = 0;
    virtual int64_t append(const char* rec, const std::function<bool(int64_t)>& lockRec) = 0;
    // Runs the writes of one record and its keys as one change.
    virtual void atomically(const std::function<void()>& write) { write(); }
    virtual void sync() = 0;
    virtual xb::Date lastUpdate() = 0;
    virtual void truncate(int64_t n) = 0;
    virtual int64_t pack() = 0;
    // Record locks (first..first+len-1 record numbers; len > 1: the file lock),
    // with the meaning of the byte-range locks of the files.
    virtual bool lock(int64_t first, int64_t len) = 0;
    virtual void unlock(int64_t first, int64_t len) = 0;
    virtual bool hasMemo() const = 0;
    virtual std::string memoRead(uint32_t handle) = 0;
    virtual uint32_t memoWrite(uint32_t old, const std::string& text) = 0;
    virtual void memoReset() = 0;
    // Orders: the index file's name stands for an order of the table.
    virtual std::unique_ptr<RemoteOrder> openOrder(const std::string& path) = 0;
    virtual void buildOrder(const std::string& path, const NtxHeader& h, const std::string& keys,
                            const std::vector<uint32_t>& recnos) = 0;
    virtual void close() = 0;
};

// A server the current thread reaches tables on: a path under its location
// names a table there.
class RemoteServer {
public:
    virtual ~RemoteServer() = default;
    virtual bool owns(const std::string& path) const = 0;
    // false: a sharing conflict. Throws XbError (osCode 2 for a missing table).
    virtual std::unique_ptr<RemoteTable> open(const std::string& path, bool shared, bool readOnly, bool& conflict) = 0;
    virtual void create(const std::string& path, const Structure& s) = 0;
    virtual bool exists(const std::string& path) = 0;
    virtual bool orderExists(const std::string& path) = 0;
    virtual void erase(const std::string& path) = 0;
    // false with errno EEXIST when `to` exists and replace is false.
    virtual bool rename(const std::string& from, const std::string& to, bool replace) = 0;
};

// The current thread's servers (set by the session that connects in it).
void addThreadServer(std::shared_ptr<RemoteServer> s);
void removeThreadServer(const RemoteServer* s);
std::shared_ptr<RemoteServer> threadServerFor(const std::string& path);

// The data of a work area: a DBF file or a remote table.
class TableFile {
public:
    bool open(const std::string& path, bool shared, bool readOnly) {
        if (auto s = threadServerFor(path)) {
            bool conflict = false;
            remote_ = s->open(path, shared, readOnly, conflict);
            return !conflict;
        }
        return file_.open(path, shared, readOnly);
    }
    static void create(const std::string& path, const Structure& s) {
        if (auto srv = threadServerFor(path))
            srv->create(path, s);
        else
            DbfFile::create(path, s);
    }
    void close() {
        if (remote_) {
            auto r = std::move(remote_);
            r->close();
        } else {
            file_.close();
        }
    }
    bool remote() const { return bool(remote_); }
    // The data file's modification time; false for a remote table.
    bool modified(struct timespec& t) const {
        struct stat st;
        if (remote_ || !file_.isOpen() || ::fstat(file_.fd(), &st) != 0) return false;
        t = st.st_mtim;
        return true;
    }
    RemoteTable* remoteTable() const { return remote_.get(); }

    const std::vector<DbfField>& fields() const { return remote_ ? remote_->fields() : file_.fields(); }
    int recLen() const { return remote_ ? remote_->recLen() : file_.recLen(); }
    bool shared() const { return remote_ ? remote_->shared() : file_.shared(); }
    bool readOnly() const { return remote_ ? remote_->readOnly() : file_.readOnly(); }
    int64_t count() const { return remote_ ? remote_->count() : file_.count(); }
    int64_t refreshCount() { return remote_ ? remote_->refreshCount() : file_.refreshCount(); }
    int64_t mappedCount() const { return remote_ ? -1 : file_.mappedCount(); }
    void readRecord(int64_t r, char* buf) { remote_ ? remote_->readRecord(r, buf) : file_.readRecord(r, buf); }
    // buf has room for 15 bytes behind the record (DbfFile::readRecordWide).
    void readRecordWide(int64_t r, char* buf) {
        remote_ ? remote_->readRecord(r, buf) : file_.readRecordWide(r, buf);
    }
    void writeRecord(int64_t r, const char* buf) {
        remote_ ? remote_->writeRecord(r, buf) : file_.writeRecord(r, buf);
    }
    void readRecords(int64_t first, int64_t n, char* buf) {
        if (!remote_) return file_.readRecords(first, n, buf);
        for (int64_t i = 0; i < n; ++i) remote_->readRecord(first + i, buf + size_t(i) * size_t(recLen()));
    }
    int64_t append(const char* rec, const std::function<bool(int64_t)>& lockRec) {
        return remote_ ? remote_->append(rec, lockRec) : file_.append(rec, lockRec);
    }
    // The writes of one record and its keys: on a server all or none.
    void atomically(const std::function<void()>& write) { remote_ ? remote_->atomically(write) : write(); }
    void flush() {
        if (!remote_) file_.flush();
    }
    void sync() { remote_ ? remote_->sync() : file_.sync(); }
    // Files go into the batch to be synced side by side; a remote table commits at once.
    void syncInto(os::SyncBatch& b) { remote_ ? remote_->sync() : file_.syncInto(b); }
    void prefetch(int64_t r) const {
        if (!remote_) file_.prefetch(r);
    }
    xb::Date lastUpdate() { return remote_ ? remote_->lastUpdate() : file_.lastUpdate(); }
    void truncate(int64_t n) { remote_ ? remote_->truncate(n) : file_.truncate(n); }
    int64_t packToNewFile() { return remote_ ? remote_->pack() : file_.packToNewFile(); }

    // Locks on record numbers: one record, or the file (first 1, kMaxRecords).
    bool lock(off_t start, off_t len, bool wait = false) {
        if (remote_) return remote_->lock(int64_t(start - os::kRecordBase), int64_t(len));
        // A descriptor opened for reading takes no write lock: a read lock
        // still tells whether another holds the record, and keeps writers off.
        return os::lock(file_.fd(), file_.readOnly() ? F_RDLCK : F_WRLCK, start, len, wait);
    }
    void unlock(off_t start, off_t len) {
        if (remote_)
            remote_->unlock(int64_t(start - os::kRecordBase), int64_t(len));
        else
            os::unlock(file_.fd(), start, len);
    }

    bool hasMemo() const { return remote_ ? remote_->hasMemo() : file_.hasMemo(); }
    std::string memoPath() { return remote_ ? std::string() : file_.memo().path(); }
    std::string memoRead(uint32_t block) { return remote_ ? remote_->memoRead(block) : file_.memo().read(block); }
    uint32_t memoWrite(uint32_t old, const std::string& text) {
        return remote_ ? remote_->memoWrite(old, text) : file_.memo().write(old, text);
    }
    void memoReset() { remote_ ? remote_->memoReset() : file_.memo().reset(); }

    void buildOrder(const std::string& path, const NtxHeader& h, const std::string& keys,
                    const std::vector<uint32_t>& recnos) {
        if (remote_)
            remote_->buildOrder(path, h, keys, recnos);
        else
            NtxIndex::build(path, h, keys, recnos);
    }

private:
    DbfFile file_;
    std::unique_ptr<RemoteTable> remote_;
};

// An order of a work area: an NTX file or a remote order of the table.
class OrderFile {
public:
    explicit OrderFile(TableFile& t) : table_(t) {}
    void open(const std::string& path, bool shared, bool readOnly) {
        if (table_.remote())
            remote_ = table_.remoteTable()->openOrder(path);
        else
            ntx_.open(path, shared, readOnly);
    }
    void close() {
        if (remote_)
            remote_.reset();
        else
            ntx_.close();
    }
    const NtxHeader& header() const { return remote_ ? remote_->header() : ntx_.header(); }
    int keySize() const { return header().keySize; }
    bool descending() const { return header().descending; }
    int64_t keyCount() const { return remote_ ? -1 : ntx_.keyCount(); }
    void beginRead() { remote_ ? remote_->beginRead() : ntx_.beginRead(); }
    void endRead() {
        if (!remote_) ntx_.endRead();
    }
    void lockRead() {
        if (!remote_) ntx_.lockRead();
    }
    void unlockRead() {
        if (!remote_) ntx_.unlockRead();
    }
    int suspendRead() { return remote_ ? 0 : ntx_.suspendRead(); }
    void resumeRead(int held) {
        if (!remote_) ntx_.resumeRead(held);
    }
    bool interrupted() { return remote_ ? false : ntx_.interrupted(); }
    bool unsound() const { return !remote_ && ntx_.unsound(); }
    void markDamaged() {
        if (!remote_) ntx_.markDamaged();
    }
    // A file index whose header lacks this program's fields; false on a server.
    bool foreign() const { return !remote_ && !ntx_.extended(); }
    bool remote() const { return bool(remote_); }
    void checkRoot(bool whole = false) {
        if (!remote_) ntx_.checkRoot(whole);
    }
    bool olderThan(const struct timespec& t) const { return !remote_ && ntx_.olderThan(t); }
    void touch() {
        if (!remote_) ntx_.touch();
    }
    void beginWrite() {
        if (!remote_) ntx_.beginWrite();
    }
    void endWrite() {
        if (!remote_) ntx_.endWrite();
    }
    void abortWrite() {
        if (!remote_) ntx_.abortWrite();
    }
    void insert(const char* key, uint32_t recno) { remote_ ? remote_->insert(key, recno) : ntx_.insert(key, recno); }
    bool remove(const char* key, uint32_t recno) { return remote_ ? remote_->remove(key, recno) : ntx_.remove(key, recno); }
    bool first(NtxIndex::Cursor& c) { return remote_ ? remote_->first(c) : ntx_.first(c); }
    bool last(NtxIndex::Cursor& c) { return remote_ ? remote_->last(c) : ntx_.last(c); }
    bool next(NtxIndex::Cursor& c) { return remote_ ? remote_->next(c) : ntx_.next(c); }
    bool prev(NtxIndex::Cursor& c) { return remote_ ? remote_->prev(c) : ntx_.prev(c); }
    // The entry (key, recno) or the first one after it.
    bool locate(NtxIndex::Cursor& c, const char* key, uint32_t recno) {
        if (!remote_) return ntx_.locate(c, key, recno);
        // A server's order: the first entry of the key, then on to the record.
        bool pos = remote_->seek(c, key, header().keySize, false);
        while (pos && c.key == std::string(key, size_t(header().keySize)) && c.recno < recno) pos = remote_->next(c);
        return pos;
    }
    bool seek(NtxIndex::Cursor& c, const char* key, int len, bool after) {
        return remote_ ? remote_->seek(c, key, len, after) : ntx_.seek(c, key, len, after);
    }
    int cmpPrefix(const char* a, const char* b, int len) const {
        if (!remote_) return ntx_.cmpPrefix(a, b, len);
        int c = std::memcmp(a, b, size_t(len));
        c = c < 0 ? -1 : c > 0 ? 1 : 0;
        return header().descending ? -c : c;
    }
    std::string walk(const std::function<void(const char*, uint32_t)>& fn) {
        return remote_ ? remote_->walk(fn) : ntx_.walk(fn);
    }
    void sync() { remote_ ? remote_->sync() : ntx_.sync(); }
    void syncInto(os::SyncBatch& b) { remote_ ? remote_->sync() : ntx_.syncInto(b); }
    bool nextInLeaf(NtxIndex::Cursor& c, int ahead, uint32_t& aheadRecno) {
        return remote_ ? false : ntx_.nextInLeaf(c, ahead, aheadRecno);
    }
    // The record a few keys ahead, to prefetch; 0 when not known.
    uint32_t recnoAhead(const NtxIndex::Cursor& c, int ahead) { return remote_ ? 0 : ntx_.recnoAhead(c, ahead); }

private:
    TableFile& table_;
    NtxIndex ntx_;
    std::unique_ptr<RemoteOrder> remote_;
};

}  // namespace pyx::dbe
