#pragma once
// The DBF data file (dBase III layout) and its DBT memo file (internal).
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/dbe/dbe.h"
#include "platform/dbe/os.h"

namespace pyx::dbe {

struct DbfField {
    std::string name;  // upper case
    char type = 'C';
    int width = 0;
    int dec = 0;
    int offset = 0;  // within the record (the deletion flag is byte 0)
};

// Calendar helpers on xb::Date (a Julian day number).
xb::Date dateFromYmd(int y, int m, int d);
void ymdFromDate(xb::Date dt, int& y, int& m, int& d);
std::string dateToDtos(xb::Date d);       // "yyyymmdd", 8 blanks for the empty date
xb::Date dateFromDtos(const char* p);     // 8 bytes; blanks or nonsense: empty date

class MemoFile {
public:
    void create(const std::string& path);  // writes a new empty memo file in place (caller renames)
    void open(const std::string& path, bool shared, bool readOnly);
    void close();
    bool isOpen() const { return bool(fd_); }
    const std::string& path() const { return path_; }
    std::string read(uint32_t block);
    // Writes text, reusing the old blocks when it fits; returns the block (0 for "").
    uint32_t write(uint32_t oldBlock, const std::string& text);
    void sync();
    void syncInto(os::SyncBatch& b) { b.add(fd_, path_); }
    void reset();  // empties the memo file (exclusive)
    static void writeEmpty(int fd, const std::string& path);

private:
    os::Fd fd_;
    std::string path_;
    bool shared_ = false;
    bool readOnly_ = false;
};

class DbfFile {
public:
    DbfFile() = default;
    ~DbfFile();
    DbfFile(const DbfFile&) = delete;
    DbfFile& operator=(const DbfFile&) = delete;

    // Checks a structure (names, types, widths); throws XbError(EG_ARG).
    static std::vector<DbfField> layout(const Structure& s);
    // Creates the table (and its memo file) under a temporary name and moves it
    // into place; refuses (osCode 32) a file that somebody holds open.
    static void create(const std::string& path, const Structure& s);

    // false: a sharing conflict (the file is open in the other mode).
    bool open(const std::string& path, bool shared, bool readOnly);
    void close();
    bool isOpen() const { return bool(fd_); }

    const std::string& path() const { return path_; }
    bool shared() const { return shared_; }
    bool readOnly() const { return readOnly_; }
    int fd() const { return fd_.get(); }
    const std::vector<DbfField>& fields() const { return fields_; }
    int recLen() const { return recLen_; }
    int hdrLen() const { return hdrLen_; }
    MemoFile& memo() { return memo_; }
    bool hasMemo() const { return memo_.isOpen(); }

    int64_t count() const { return count_; }
    int64_t refreshCount();  // re-reads the header's count when shared
    // The header's count as the mapping shows it, unclamped, without a call:
    // a bound that tells a seek whether anything was appended; -1 where
    // nothing is mapped (refreshCount then).
    int64_t mappedCount() const {
        if (!shared_ || !map_ || mapLen_ < 8) return -1;
        uint32_t n;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        std::memcpy(&n, map_ + 4, 4);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        return int64_t(n);
    }
    void readRecord(int64_t recno, char* buf) {
        // A scan reads record after record: those in the mapping go straight from it.
        const size_t at = size_t(hdrLen_) + size_t(recno - 1) * size_t(recLen_);
        if (!pendCount_ && mappable_ && map_ && recno >= 1 && at + size_t(recLen_) <= mapLen_) {
            std::memcpy(buf, map_ + at, size_t(recLen_));
            return;
        }
        readRecordSlow(recno, buf);
    }
    // The same where buf has room for 15 bytes behind the record: a record
    // in the mapping is copied in 16-byte steps, no call to memcpy (a scan's
    // records are short, where the call costs more than the copy).
    void readRecordWide(int64_t recno, char* buf) {
        if (uint64_t(recno - 1) < uint64_t(wideLast_)) {
            const char* src = map_ + size_t(hdrLen_) + size_t(recno - 1) * size_t(recLen_);
            for (size_t i = 0; i < wideLen_; i += 16) copy16(buf + i, src + i);
            return;
        }
        readRecordSlow(recno, buf);
    }
    // Asks the processor for a record that will be read soon.
    void prefetch(int64_t recno) const;
    void writeRecord(int64_t recno, const char* buf);
    // Reads n records from first on into buf (n * recLen bytes).
    void readRecords(int64_t first, int64_t n, char* buf);
    // Reserves and writes a new record. Shared: under the header lock, with the
    // record count read afresh; lockRec(recno) is called before anything is
    // written and may refuse (result 0).
    int64_t append(const char* rec, const std::function<bool(int64_t)>& lockRec);
    void markChanged() { changed_ = true; }
    void flush();  // pending appends and the header
    void sync();   // flush, then fdatasync (data and memo)
    void syncInto(os::SyncBatch& b);  // flush; the files to sync go into b
    xb::Date lastUpdate();
    // Exclusive only: keep the first n records (pack, zap).
    void truncate(int64_t n);
    // Exclusive only: writes the records not marked deleted into a new file
    // beside this one and moves it over this one once written and flushed;
    // on any failure the file stays as it was. Returns the records kept.
    int64_t packToNewFile();

private:
    // Not a memcpy a loop of these could turn into.
    static void copy16(char* to, const char* from) {
        using V = char __attribute__((vector_size(16), aligned(1)));
        V v;
        __builtin_memcpy(&v, from, 16);
        __asm__("" : "+x"(v));
        __builtin_memcpy(to, &v, 16);
    }
    void readRecordSlow(int64_t recno, char* buf);
    // After any change of the mapping, its length or the pending appends.
    void noteMapping();
    void readHeader();
    // The whole records a file of that size holds.
    int64_t recordsIn(int64_t fileSize) const;
    // Records are read through a read-only mapping on local file systems.
    void remap();
    void unmap();
    bool mapped(off_t at, size_t len);
    // The file is known to hold `end` bytes after our own write.
    void noteWritten(size_t end);
    void writeHeaderCount(int64_t n);
    // With every rewrite of the header: byte 29 says cp850 (a table of an
    // earlier build carries 0 there).
    void declareLanguage();
    void flushPending();

    os::Fd fd_;
    std::string path_;
    bool shared_ = false;
    bool readOnly_ = false;
    std::vector<DbfField> fields_;
    int recLen_ = 0;
    int hdrLen_ = 0;
    int64_t count_ = 0;
    bool changed_ = false;    // header date to be written
    bool languageDeclared_ = true;  // byte 29 of the header reads cp850
    MemoFile memo_;
    // Exclusive use: appended records not yet written.
    std::vector<char> pend_;
    int64_t pendStart_ = 0;
    int64_t pendCount_ = 0;
    const char* map_ = nullptr;
    size_t mapLen_ = 0;   // bytes of the file that may be read through the map
    size_t mapCap_ = 0;   // length of the mapping, beyond the file's end
    bool mappable_ = false;
    // Records 1 to wideLast_ may be read wide from the mapping: no appends
    // pending and the record's wideLen_ bytes within mapLen_.
    int64_t wideLast_ = 0;
    size_t wideLen_ = 0;
};

}  // namespace pyx::dbe
