/*
 * Reads and writes dBase tables and their memo files. Opening a table locks the byte at
 * os::kOpenMark, checks the header against the field list and the file size, then maps the file
 * where it is local. Record reads are served from the pending appends, the mapping or a plain
 * read, in that order. An exclusive table gathers appends in pend_ and writes them together, while
 * a shared one writes each append under the header lock after re-reading the count. Records reach
 * the file before the count that covers them, and a change to pendCount_, map_ or mapLen_ must be
 * followed by noteMapping.
 */
#include "platform/dbe/dbf.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <set>

#include "platform/xbase/dates.h"
#include "platform/xbase/runtime.h"

namespace pyx::dbe {

namespace testhooks {
// Called by packToNewFile after each batch it writes, with the number of records kept so far;
// while it is empty, nothing is called.
std::function<void(int64_t)> packWritten;
}

// ---- Dates ---------------------------------------------------------------

xb::Date dateFromYmd(int y, int m, int d) { return xb::makeDate(y, m, d); }

void ymdFromDate(xb::Date dt, int& y, int& m, int& d) {
    xb::Civil c = xb::civil(dt);
    y = c.year;
    m = c.month;
    d = c.day;
}

std::string dateToDtos(xb::Date dt) { return xb::dtos(dt); }

// Takes exactly 8 bytes, so p may point straight into a record without a terminator.
xb::Date dateFromDtos(const char* p) { return xb::stod(std::string_view(p, 8)); }

namespace {

// Least significant byte first: 01 02 00 00 gives 513. The top byte is widened before its shift,
// because 0x80 or more shifted by 24 would not fit a signed int.
uint32_t rd32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t rd16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }
void wr32(unsigned char* p, uint32_t v) {
    p[0] = v & 0xFF; p[1] = (v >> 8) & 0xFF; p[2] = (v >> 16) & 0xFF; p[3] = (v >> 24) & 0xFF;
}
void wr16(unsigned char* p, uint16_t v) { p[0] = v & 0xFF; p[1] = (v >> 8) & 0xFF; }

// Three bytes: years since 1900, month, day. 2024 is stored as 124, and lastUpdate adds the 1900
// back.
void todayBytes(unsigned char* p) {
    int y, m, d;
    ymdFromDate(xb::clock().today(), y, m, d);
    if (y < 1900) y = 1900;
    p[0] = static_cast<unsigned char>(y - 1900);
    p[1] = static_cast<unsigned char>(m);
    p[2] = static_cast<unsigned char>(d);
}

// Memo block n starts at byte n * 512. Block 0 is the file's header, which is why block number 0
// can stand for "no text" in read and write.
constexpr int kMemoBlock = 512;
// Byte 29 of a table header, the language driver: the texts are cp850, and
// other xBase programs read them so only when the header says it. A header
// that declares nothing (0) is read the same.
constexpr int kLanguageDriverAt = 29;
constexpr unsigned char kCodePage850 = 0x02;

// dBase field names: a letter or "_" first, then letters, digits and "_".
// Anything else is a header another write has overwritten.
bool plausibleFieldName(const std::string& n) {
    // The name slot in a field descriptor is 11 bytes, so 10 characters leave room for the closing
    // zero. Callers pass the name in upper case already; lower case is refused here.
    if (n.empty() || n.size() > 10) return false;
    if (!((n[0] >= 'A' && n[0] <= 'Z') || n[0] == '_')) return false;
    for (char c : n)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// Tested after a record is added, so pend_ can pass this size by up to one record before it is
// flushed.
constexpr size_t kPendMax = 1 << 20;

// Refuses to replace a file that some work area holds open.
void checkNotInUse(const std::string& path) {
    struct stat st;
    // A path that does not exist or is no regular file passes without a word; a symbolic link
    // counts as such, since lstat does not follow it.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // The file vanished between the lstat and the open, so there is nothing left to protect.
        if (errno == ENOENT) return;
        os::fail(xb::EG_CREATE, errno, "cannot replace", path, "DBCREATE");
    }
    os::Fd guard(fd);
    // A write lock on this byte conflicts with the read lock of a shared opener as well as the
    // write lock of an exclusive one. It only probes: the guard closes the descriptor on return,
    // and the lock goes with it.
    if (!os::lock(fd, F_WRLCK, os::kOpenMark, 1, false))
        os::failCode(xb::EG_CREATE, OS_SHARING, "file in use", path, "DBCREATE");
}

}  // namespace

// ---- Memo file -------------------------------------------------------------

void MemoFile::writeEmpty(int fd, const std::string& path) {
    unsigned char hdr[kMemoBlock] = {};
    // The first four bytes hold the next free block. In an empty file that is 1, just behind the
    // header.
    wr32(hdr, 1);
    hdr[16] = 0x03;
    os::pwriteAll(fd, hdr, sizeof hdr, 0, path);
    // On a file that already holds texts this cut is what drops them; reset relies on it.
    if (::ftruncate(fd, kMemoBlock) != 0) os::fail(xb::EG_WRITE, errno, "write error", path);
}

void MemoFile::create(const std::string& path) {
    auto r = xb::writeAtomically(path, [](int fd, const std::string& tmp) {
        writeEmpty(fd, tmp);
        return true;
    });
    if (!r) os::failReplace(r, xb::EG_CREATE, "cannot create", path, "DBCREATE");
}

void MemoFile::open(const std::string& path, bool shared, bool readOnly) {
    int fd = ::open(path.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (fd < 0) os::fail(xb::EG_OPEN, errno, "cannot open memo file", path, "DBUSEAREA");
    os::Fd guard(fd);
    // Every memo file starts with a header block; a shorter one was cut.
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_size < kMemoBlock)
        os::failCode(EG_CORRUPTION, 0, "damaged memo file (header)", path, "DBUSEAREA");
    // The members change only after every check has passed, so a failed open leaves the object as
    // it was.
    fd_ = std::move(guard);
    path_ = path;
    shared_ = shared;
    readOnly_ = readOnly;
}

void MemoFile::close() { fd_.reset(); }

std::string MemoFile::read(uint32_t block) {
    std::string out;
    // The counterpart of write, which returns 0 for an empty text.
    if (block == 0) return out;
    char buf[kMemoBlock];
    off_t at = off_t(block) * kMemoBlock;
    for (;;) {
        size_t n = os::preadSome(fd_.get(), buf, sizeof buf, at, path_);
        // A record that points past the end of its memo file: the file was cut.
        if (n == 0 && out.empty())
            os::failCode(EG_CORRUPTION, 0, "damaged memo file (block " + std::to_string(block) + " beyond the end)",
                         path_);
        if (n == 0) break;
        size_t start = out.size();
        out.append(buf, n);
        // Terminator 0x1A 0x1A (may straddle two reads).
        size_t from = start > 0 ? start - 1 : 0;
        // The search starts one byte before the new piece. If the first 512 bytes end in 0x1A and
        // the next read begins with one, start is 512, the search begins at 511 and the pair is
        // found there.
        auto p = out.find("\x1A\x1A", from);
        if (p != std::string::npos) {
            out.resize(p);
            return out;
        }
        // A short read means the end of the file. The size limit of 64 MiB stops the loop on a
        // text whose terminator never comes.
        if (n < sizeof buf || out.size() > (64u << 20)) break;
        at += off_t(n);
    }
    // Reached only without a double terminator: the text then ends at the first single 0x1A, or
    // else holds everything read.
    auto p = out.find('\x1A');
    if (p != std::string::npos) out.resize(p);
    return out;
}

uint32_t MemoFile::write(uint32_t oldBlock, const std::string& text) {
    if (text.empty()) return 0;
    if (readOnly_) os::failCode(EG_READONLY, 0, "table is read-only", path_);
    // Rounds up to whole blocks with the two terminator bytes included: 510 characters need one
    // block, 511 need two.
    size_t need = (text.size() + 2 + kMemoBlock - 1) / kMemoBlock;
    std::string data = text;
    data += "\x1A\x1A";
    // Padding to the full block keeps the file a whole number of blocks long and overwrites what
    // an older, longer text left in its last block.
    data.resize(need * kMemoBlock, '\0');
    if (oldBlock != 0) {
        std::string old;
        try {
            old = read(oldBlock);
        } catch (const xb::XbError&) {
            old.clear();  // blocks lost with a cut file: the text goes to new ones
        }
        // Nothing records how many blocks a text was given, so the room is worked out from the old
        // text's present length. A text that shrank from three blocks to one counts as one block,
        // and growing it to two moves it to new blocks.
        size_t had = (old.size() + 2 + kMemoBlock - 1) / kMemoBlock;
        if (need <= had) {
            os::pwriteAll(fd_, data.data(), data.size(), off_t(oldBlock) * kMemoBlock, path_);
            return oldBlock;
        }
    }
    // Taking the next free block and advancing it must be one step among all users of a shared
    // file; otherwise two of them could read the same number and overwrite each other's text.
    if (shared_) os::lock(fd_.get(), F_WRLCK, os::kLockBase, 1, true);
    uint32_t block = 0;
    try {
        unsigned char hdr[4];
        os::preadAll(fd_.get(), hdr, 4, 0, path_);
        block = rd32(hdr);
        // Block 0 would overwrite the header.
        if (block == 0) block = 1;
        os::pwriteAll(fd_, data.data(), data.size(), off_t(block) * kMemoBlock, path_);
        // Written after the text, so a failed text write leaves the next free block unchanged.
        // With block 5 and need 2, the header now says 7.
        wr32(hdr, uint32_t(block + need));
        os::pwriteAll(fd_, hdr, 4, 0, path_);
    } catch (...) {
        // The lock is not tied to a scope, so the failing path has to release it by hand before
        // passing the error on.
        if (shared_) os::unlock(fd_.get(), os::kLockBase, 1);
        throw;
    }
    if (shared_) os::unlock(fd_.get(), os::kLockBase, 1);
    return block;
}

void MemoFile::sync() { os::syncData(fd_, path_); }

void MemoFile::reset() {
    if (fd_) writeEmpty(fd_.get(), path_);
}

// ---- Data file -------------------------------------------------------------

DbfFile::~DbfFile() {
    // An exception leaving a destructor would end the program, so a failed last flush is lost
    // here. Callers who need to know must call close() or flush() themselves.
    try {
        close();
    } catch (...) {
    }
}

std::vector<DbfField> DbfFile::layout(const Structure& s) {
    if (s.empty()) os::failCode(xb::EG_ARG, 0, "a table needs at least one field", {}, "DBCREATE");
    std::vector<DbfField> out;
    std::set<std::string> names;
    // Byte 0 of each record is the deletion flag, so the first field starts at 1.
    int offset = 1;
    for (const auto& f : s) {
        DbfField d;
        d.name = os::upper(f.name);
        while (!d.name.empty() && d.name.back() == ' ') d.name.pop_back();
        bool okName = !d.name.empty() && d.name.size() <= 10 &&
                      ((d.name[0] >= 'A' && d.name[0] <= 'Z') || d.name[0] == '_');
        for (char c : d.name)
            if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) okName = false;
        if (!okName) os::failCode(xb::EG_ARG, 0, "invalid field name '" + f.name + "'", {}, "DBCREATE");
        // Compared after upper-casing and trimming, so "Name" and "NAME " are the same field.
        if (!names.insert(d.name).second)
            os::failCode(xb::EG_ARG, 0, "field name twice: " + d.name, {}, "DBCREATE");
        // Type letters are accepted in either case and stored in upper case.
        d.type = f.type >= 'a' && f.type <= 'z' ? char(f.type - 'a' + 'A') : f.type;
        switch (d.type) {
            case 'C':
                if (f.width < 1 || f.width > 65535)
                    os::failCode(EG_DATAWIDTH, 0, "invalid width of field " + d.name, {}, "DBCREATE");
                d.width = f.width;
                break;
            case 'N':
                // Decimals need a point and at least one digit before it: a width of 5 allows up
                // to 3 decimals, as in 9.999.
                if (f.width < 1 || f.width > 20 || f.dec < 0 || (f.dec > 0 && f.dec > f.width - 2))
                    os::failCode(EG_DATAWIDTH, 0, "invalid width of field " + d.name, {}, "DBCREATE");
                d.width = f.width;
                d.dec = f.dec;
                break;
            // Dates, logicals and memo references have fixed widths; the width passed in is
            // ignored.
            case 'D': d.width = 8; break;
            case 'L': d.width = 1; break;
            case 'M': d.width = 10; break;
            default:
                os::failCode(EG_UNSUPPORTED, 0, "invalid type of field " + d.name, {}, "DBCREATE");
        }
        d.offset = offset;
        offset += d.width;
        out.push_back(d);
    }
    // After the loop offset is the full record length, which the header stores in 16 bits. A
    // single C field of 65535 passes its own check but fails here, because the deletion flag makes
    // it 65536.
    if (offset > 65535) os::failCode(EG_DATAWIDTH, 0, "record too long", {}, "DBCREATE");
    return out;
}

void DbfFile::create(const std::string& path, const Structure& s) {
    auto fields = layout(s);
    bool memo = false;
    for (auto& f : fields)
        if (f.type == 'M') memo = true;
    int recLen = 1;
    for (auto& f : fields) recLen += f.width;
    // A 32-byte header, 32 bytes per field and the end mark: three fields give 129. The buffer is
    // one byte longer, for the end-of-file mark that follows the header of an empty table.
    int hdrLen = 32 + 32 * int(fields.size()) + 1;
    std::vector<unsigned char> hdr(size_t(hdrLen) + 1, 0);
    hdr[0] = memo ? 0x83 : 0x03;
    todayBytes(&hdr[1]);
    wr32(&hdr[4], 0);
    wr16(&hdr[8], uint16_t(hdrLen));
    wr16(&hdr[10], uint16_t(recLen));
    hdr[kLanguageDriverAt] = kCodePage850;
    for (size_t i = 0; i < fields.size(); ++i) {
        unsigned char* p = &hdr[32 + 32 * i];
        std::memcpy(p, fields[i].name.data(), fields[i].name.size());
        p[11] = static_cast<unsigned char>(fields[i].type);
        // Character widths use both bytes, low byte first, the second being where other types keep
        // their decimals. A width of 300 is stored as 44 and 1, and readHeader undoes it with the
        // same test on the type.
        if (fields[i].type == 'C') {
            p[16] = static_cast<unsigned char>(fields[i].width & 0xFF);
            p[17] = static_cast<unsigned char>(fields[i].width >> 8);
        } else {
            p[16] = static_cast<unsigned char>(fields[i].width);
            p[17] = static_cast<unsigned char>(fields[i].dec);
        }
    }
    hdr[size_t(hdrLen) - 1] = 0x0D;
    hdr[size_t(hdrLen)] = 0x1A;

    // Both files are checked before either is written, so a refusal leaves the existing table and
    // memo as they were.
    checkNotInUse(path);
    std::string memoPath;
    if (memo) {
        std::string dir, name;
        os::splitPath(path, dir, name);
        memoPath = newFileName(dir + os::baseName(name) + ".DBT");
        checkNotInUse(memoPath);
    }
    // The memo file is made before the table takes its name, so no table
    // stands without its memo file.
    auto r = xb::writeAtomically(path, [&](int fd, const std::string& tmp) {
        os::pwriteAll(fd, hdr.data(), hdr.size(), 0, tmp);
        if (memo) {
            MemoFile m;
            m.create(memoPath);
        }
        return true;
    });
    if (!r) os::failReplace(r, xb::EG_CREATE, "cannot create", path, "DBCREATE");
}

bool DbfFile::open(const std::string& path, bool shared, bool readOnly) {
    close();
    // An exclusive open needs a writable descriptor even when it is read-only, because a write
    // lock cannot be taken on one opened just for reading.
    int flags = (readOnly && shared ? O_RDONLY : O_RDWR) | O_CLOEXEC;
    int fd = ::open(path.c_str(), flags);
    if (fd < 0 && errno == EACCES && readOnly) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) os::fail(xb::EG_OPEN, errno, "cannot open", path, "DBUSEAREA");
    os::Fd guard(fd);
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) os::failCode(xb::EG_OPEN, OS_ACCESS, "not a file", path);
    // Shared openers take a read lock on this byte and exclusive ones a write lock, so shared
    // users coexist and an exclusive one stands alone. A conflict is reported as false, not as an
    // error.
    if (!os::lock(fd, shared ? F_RDLCK : F_WRLCK, os::kOpenMark, 1, false)) return false;
    fd_ = std::move(guard);
    path_ = path;
    shared_ = shared;
    readOnly_ = readOnly;
    try {
        readHeader();
        bool memo = false;
        for (auto& f : fields_)
            if (f.type == 'M') memo = true;
        if (memo) {
            std::string dir, name;
            os::splitPath(path, dir, name);
            memo_.open(resolveFile(dir + os::baseName(name) + ".DBT"), shared, readOnly);
        }
    } catch (...) {
        // Closing the descriptor also gives up the open mark, so a table with a damaged header or
        // memo file does not stay locked.
        fd_.reset();
        memo_.close();
        throw;
    }
    // Done after readHeader, since noteMapping needs the header and record lengths.
    mappable_ = !os::networkFileSystem(fd_.get());
    remap();
    return true;
}

void DbfFile::unmap() {
    // The whole mapped range must be released, hence mapCap_ and not the readable mapLen_.
    if (map_) ::munmap(const_cast<char*>(map_), mapCap_);
    map_ = nullptr;
    mapLen_ = 0;
    mapCap_ = 0;
    noteMapping();
}

void DbfFile::noteMapping() {
    // Rounded up to the next multiple of 16, the step of readRecordWide: 30 becomes 32.
    wideLen_ = (size_t(recLen_) + 15) & ~size_t(15);
    wideLast_ = 0;
    // Leaving wideLast_ at 0 sends readRecordWide to the slow path for every record.
    if (pendCount_ || !mappable_ || !map_ || recLen_ <= 0 || mapLen_ < size_t(hdrLen_) + wideLen_) return;
    // The last record whose rounded length still lies inside mapLen_. With a header of 97, records
    // of 30 and a file of 398 bytes (10 records and the end mark), (398 - 97 - 32) / 30 + 1 is 9;
    // record 10 starts at 367 and its 32 bytes would end at 399.
    wideLast_ = int64_t((mapLen_ - size_t(hdrLen_) - wideLen_) / size_t(recLen_)) + 1;
}

// The mapping reaches beyond the end of the file, so a table that grows by
// appends is mapped once in a while, not after every record: unmapping a
// large region costs far more than the read it serves. Only the bytes the
// file holds (mapLen_) are ever read.
void DbfFile::remap() {
    unmap();
    if (!mappable_) return;
    struct stat st;
    if (::fstat(fd_.get(), &st) != 0 || st.st_size <= 0) return;
    const size_t size = size_t(st.st_size);
    constexpr size_t kMinRoom = size_t(16) << 20;
    // At least 16 MiB of room, or as much again as the file holds: a 1 MiB file maps 17 MiB, a 100
    // MiB file 200 MiB.
    const size_t cap = size + std::max(size, kMinRoom);
    void* m = ::mmap(nullptr, cap, PROT_READ, MAP_SHARED, fd_.get(), 0);
    if (m == MAP_FAILED) {
        // No mapping is tried again until the next open; reads go through the descriptor from here
        // on.
        mappable_ = false;
        return;
    }
    map_ = static_cast<const char*>(m);
    mapLen_ = size;
    mapCap_ = cap;
    noteMapping();
}

void DbfFile::noteWritten(size_t end) {
    // A write that ends beyond the mapping's room is left for mapped() to deal with by mapping
    // anew.
    if (map_ && end > mapLen_ && end <= mapCap_) {
        mapLen_ = end;
        noteMapping();
    }
}

// Tells whether the range can be read from the mapping, extending it if the file has grown. It may
// replace map_, so addresses must be taken from map_ after this call, and on false the caller has
// to read through the descriptor.
bool DbfFile::mapped(off_t at, size_t len) {
    if (!mappable_) return false;
    if (size_t(at) + len <= mapLen_) return true;
    // The file grew: within the mapping's room only its new length is read.
    struct stat st;
    if (map_ && ::fstat(fd_.get(), &st) == 0 && size_t(st.st_size) >= mapLen_ && size_t(st.st_size) <= mapCap_) {
        mapLen_ = size_t(st.st_size);
        noteMapping();
        return size_t(at) + len <= mapLen_;
    }
    // Reached when nothing is mapped, or when the file has outgrown the room or become shorter
    // than mapLen_.
    remap();
    return size_t(at) + len <= mapLen_;
}

void DbfFile::readHeader() {
    unsigned char h[32];
    os::preadAll(fd_.get(), h, 32, 0, path_);
    // Looks at the low three bits only, so both 0x03 and 0x83 (with a memo file), the two values
    // create writes, are accepted.
    if ((h[0] & 0x07) != 0x03) os::failCode(EG_CORRUPTION, 0, "not a DBF table", path_, "DBUSEAREA");
    count_ = rd32(&h[4]);
    languageDeclared_ = h[kLanguageDriverAt] == kCodePage850;
    hdrLen_ = rd16(&h[8]);
    recLen_ = rd16(&h[10]);
    // The smallest sound values: 32 bytes of header, one field descriptor and the end mark make
    // 65, and a deletion flag with one byte of data makes 2. Later divisions by recLen_ rest on
    // this.
    if (hdrLen_ < 65 || recLen_ < 2) os::failCode(EG_CORRUPTION, 0, "damaged table header", path_, "DBUSEAREA");
    std::vector<unsigned char> d(size_t(hdrLen_) - 32);
    os::preadAll(fd_.get(), d.data(), d.size(), 32, path_);
    fields_.clear();
    int offset = 1;
    size_t p = 0;
    for (; p + 32 <= d.size() && d[p] != 0x0D; p += 32) {
        DbfField f;
        size_t n = 0;
        while (n < 11 && d[p + n] != 0) ++n;
        f.name.assign(reinterpret_cast<const char*>(&d[p]), n);
        f.name = os::upper(f.name);
        if (!plausibleFieldName(f.name))
            os::failCode(EG_CORRUPTION, 0, "damaged table header (field name " + std::to_string(p / 32 + 1) + ")",
                         path_, "DBUSEAREA");
        f.type = char(d[p + 11]);
        if (f.type >= 'a' && f.type <= 'z') f.type = char(f.type - 'a' + 'A');
        if (f.type == 'C') {
            f.width = d[p + 16] + 256 * d[p + 17];
            f.dec = 0;
        } else {
            f.width = d[p + 16];
            f.dec = d[p + 17];
        }
        f.offset = offset;
        offset += f.width;
        fields_.push_back(f);
    }
    // offset started at 1 for the deletion flag, so it must now equal the record length exactly;
    // otherwise the fields would be cut from the wrong bytes.
    if (fields_.empty() || offset != recLen_)
        os::failCode(EG_CORRUPTION, 0, "damaged table header", path_, "DBUSEAREA");
    // The records begin where the header says: right after the field list's
    // end mark, or after padding of zeros that some programs add. A length
    // that stops short of the mark or reaches into the first record would
    // have every record read shifted.
    bool lengthFits = p < d.size() && d[p] == 0x0D;
    for (size_t i = p + 1; lengthFits && i < d.size(); ++i) lengthFits = d[i] == 0;
    if (!lengthFits)
        os::failCode(EG_CORRUPTION, 0, "damaged table header (its length does not match its fields)", path_,
                     "DBUSEAREA");
    // An append writes its record before the count, so a sound file is never
    // shorter than its count: a shorter one was cut, and reading it as a
    // shorter table would hide records. A longer one (an append that stopped
    // before its count) is read up to its count.
    struct stat st;
    if (::fstat(fd_.get(), &st) == 0) {
        const int64_t whole = recordsIn(int64_t(st.st_size));
        if (whole < count_)
            os::failCode(EG_CORRUPTION, 0,
                         "damaged table (cut short: " + std::to_string(whole) + " of " + std::to_string(count_) +
                             " records)",
                         path_, "DBUSEAREA");
    }
}

int64_t DbfFile::recordsIn(int64_t fileSize) const {
    // A last record cut short is not a record: reading it would run past the end.
    const int64_t fit = (fileSize - hdrLen_) / recLen_;
    return fit < 0 ? 0 : fit;
}

void DbfFile::close() {
    if (!fd_) return;
    try {
        flush();
    } catch (...) {
        // Even when the last flush fails, the mapping, the descriptor and the memo file are
        // released before the error goes on; a second close then returns at once.
        unmap();
        fd_.reset();
        memo_.close();
        throw;
    }
    unmap();
    fd_.reset();
    memo_.close();
    fields_.clear();
}

int64_t DbfFile::refreshCount() {
    // An exclusive table keeps its own count_, which runs ahead of the header while appends are
    // pending.
    if (shared_ && fd_) {
        unsigned char b[4];
        if (map_ && mapLen_ >= 8) {
            // The fences keep the compiler from reusing an earlier value of these bytes, which
            // another process can change through the shared mapping.
            std::atomic_signal_fence(std::memory_order_seq_cst);
            std::memcpy(b, map_ + 4, 4);
            std::atomic_signal_fence(std::memory_order_seq_cst);
        } else {
            os::preadAll(fd_.get(), b, 4, 4, path_);
        }
        int64_t n = rd32(b);
        // Clamped as the open clamps; the mapping's length is a lower bound
        // of the file's, so only a count beyond it asks the file system.
        if (n > recordsIn(int64_t(mapLen_))) {
            struct stat st;
            if (::fstat(fd_.get(), &st) == 0) n = std::min(n, recordsIn(int64_t(st.st_size)));
        }
        count_ = n;
    }
    return count_;
}

void DbfFile::readRecordSlow(int64_t recno, char* buf) {
    // Pending records come first because the file does not hold them yet.
    if (pendCount_ && recno >= pendStart_ && recno < pendStart_ + pendCount_) {
        std::memcpy(buf, &pend_[size_t(recno - pendStart_) * recLen_], size_t(recLen_));
        return;
    }
    off_t at = off_t(hdrLen_) + off_t(recno - 1) * recLen_;
    if (mapped(at, size_t(recLen_))) {
        std::memcpy(buf, map_ + at, size_t(recLen_));
        return;
    }
    if (os::preadSome(fd_.get(), buf, size_t(recLen_), at, path_) != size_t(recLen_))
        os::failCode(EG_CORRUPTION, 0, "record beyond the end of the file", path_);
}

void DbfFile::prefetch(int64_t recno) const {
    if (!map_ || recno < 1) return;
    const size_t at = size_t(hdrLen_) + size_t(recno - 1) * size_t(recLen_);
    // Does not ask mapped(), so a hint never costs a system call or moves the mapping; a record
    // outside it is skipped.
    if (at + size_t(recLen_) > mapLen_) return;
    __builtin_prefetch(map_ + at);
    // A record can span cache lines, so its last byte is asked for as well as its first.
    __builtin_prefetch(map_ + at + size_t(recLen_) - 1);
}

void DbfFile::readRecords(int64_t first, int64_t n, char* buf) {
    // Afterwards the whole range is in the file and can be fetched in one copy, with no split
    // between file and buffer.
    flushPending();
    off_t at = off_t(hdrLen_) + off_t(first - 1) * recLen_;
    size_t len = size_t(n) * size_t(recLen_);
    if (mapped(at, len)) {
        std::memcpy(buf, map_ + at, len);
        return;
    }
    if (os::preadSome(fd_.get(), buf, len, at, path_) != len)
        os::failCode(EG_CORRUPTION, 0, "record beyond the end of the file", path_);
}

void DbfFile::writeRecord(int64_t recno, const char* buf) {
    if (readOnly_) os::failCode(EG_READONLY, 0, "table is read-only", path_);
    changed_ = true;
    // A pending record is changed in the buffer: written to the file, it would be overwritten by
    // the old contents at the next flushPending.
    if (pendCount_ && recno >= pendStart_ && recno < pendStart_ + pendCount_) {
        std::memcpy(&pend_[size_t(recno - pendStart_) * recLen_], buf, size_t(recLen_));
        return;
    }
    off_t at = off_t(hdrLen_) + off_t(recno - 1) * recLen_;
    os::pwriteAll(fd_, buf, size_t(recLen_), at, path_);
}

int64_t DbfFile::append(const char* rec, const std::function<bool(int64_t)>& lockRec) {
    if (readOnly_) os::failCode(EG_READONLY, 0, "table is read-only", path_);
    changed_ = true;
    // Nobody else can append to an exclusive table, so neither the header lock nor lockRec is
    // used, and the record just joins the buffer.
    if (!shared_) {
        if (!pendCount_) pendStart_ = count_ + 1;
        pend_.insert(pend_.end(), rec, rec + recLen_);
        ++pendCount_;
        ++count_;
        noteMapping();
        if (pend_.size() >= kPendMax) flushPending();
        return count_;
    }
    os::lock(fd_.get(), F_WRLCK, os::kHeaderLock, 1, true);
    int64_t recno = 0;
    try {
        // Read while the header lock is held, so two users cannot arrive at the same new record
        // number.
        int64_t n = refreshCount();
        recno = n + 1;
        if (!lockRec(recno)) {
            os::unlock(fd_.get(), os::kHeaderLock, 1);
            return 0;
        }
        std::vector<char> buf(rec, rec + recLen_);
        // The record overwrites the previous end-of-file mark, so a new one goes out with it.
        buf.push_back(0x1A);
        const off_t at = off_t(hdrLen_) + off_t(n) * recLen_;
        os::pwriteAll(fd_, buf.data(), buf.size(), at, path_);
        // Lets the new record be read from the mapping without first asking for the file size.
        noteWritten(size_t(at) + buf.size());
        writeHeaderCount(recno);
        count_ = recno;
    } catch (...) {
        os::unlock(fd_.get(), os::kHeaderLock, 1);
        throw;
    }
    os::unlock(fd_.get(), os::kHeaderLock, 1);
    return recno;
}

void DbfFile::writeHeaderCount(int64_t n) {
    unsigned char b[7];
    todayBytes(b);
    // Date and count lie side by side in header bytes 1 to 7 and go out in one write.
    wr32(&b[3], uint32_t(n));
    os::pwriteAll(fd_, b, 7, 1, path_);
    declareLanguage();
}

void DbfFile::declareLanguage() {
    if (languageDeclared_) return;
    const unsigned char cp = kCodePage850;
    os::pwriteAll(fd_, &cp, 1, kLanguageDriverAt, path_);
    languageDeclared_ = true;
}

void DbfFile::flushPending() {
    if (!pendCount_) return;
    pend_.push_back(0x1A);
    off_t at = off_t(hdrLen_) + off_t(pendStart_ - 1) * recLen_;
    os::pwriteAll(fd_, pend_.data(), pend_.size(), at, path_);
    pend_.clear();
    pendCount_ = 0;
    // Wide reads return here for records within mapLen_; those just written join once mapped()
    // notices the new file size.
    noteMapping();
    writeHeaderCount(count_);
    changed_ = false;
}

void DbfFile::flush() {
    if (!fd_ || readOnly_) return;
    flushPending();
    // flushPending clears changed_ when it writes, so this handles records changed in place and
    // shared appends.
    if (changed_) {
        // A shared table writes only the date: count_ may be older than the header, and writing it
        // back could drop records another user has appended.
        if (shared_) {
            unsigned char b[3];
            todayBytes(b);
            // The append wrote the date with the count; most commits find it in place.
            const bool current = map_ && mapLen_ >= 4 && std::memcmp(map_ + 1, b, 3) == 0;
            if (!current) os::pwriteAll(fd_, b, 3, 1, path_);
            declareLanguage();
        } else {
            writeHeaderCount(count_);
        }
        changed_ = false;
    }
}

void DbfFile::sync() {
    flush();
    os::syncData(fd_, path_);
    memo_.sync();
}

void DbfFile::syncInto(os::SyncBatch& b) {
    flush();
    b.add(fd_, path_);
    memo_.syncInto(b);
}

xb::Date DbfFile::lastUpdate() {
    unsigned char b[3];
    os::preadAll(fd_.get(), b, 3, 1, path_);
    return dateFromYmd(1900 + b[0], b[1], b[2]);
}

// Members change only after the new file has taken the old one's place, so a failure before that
// leaves this object on the old file. The memo file is not touched, since kept records still carry
// their block numbers.
int64_t DbfFile::packToNewFile() {
    flush();
    const int64_t n = count_;
    std::vector<char> hdr(static_cast<size_t>(hdrLen_));
    // Copied whole, so field descriptors and any padding survive; only the date, count and
    // language byte are replaced below.
    os::preadAll(fd_.get(), hdr.data(), hdr.size(), 0, path_);
    int64_t written = 0;
    const auto fill = [&](int nfd, const std::string& tmp) {
        // Works in batches of about 256 KiB: records of 30 bytes go 8738 at a time.
        const int64_t chunk = std::max<int64_t>(1, (1 << 18) / recLen_);
        std::vector<char> in(size_t(chunk) * size_t(recLen_));
        std::vector<char> out;
        out.reserve(in.size());
        for (int64_t first = 1; first <= n; first += chunk) {
            int64_t cnt = std::min(chunk, n - first + 1);
            readRecords(first, cnt, in.data());
            for (int64_t i = 0; i < cnt; ++i) {
                const char* r = in.data() + size_t(i) * size_t(recLen_);
                if (*r == '*') continue;
                out.insert(out.end(), r, r + recLen_);
            }
            if (!out.empty()) {
                // written still counts the earlier batches only, so this batch lands right behind
                // them.
                os::pwriteAll(nfd, out.data(), out.size(), off_t(hdrLen_) + off_t(written) * recLen_, tmp);
                written += int64_t(out.size()) / recLen_;
                out.clear();
                if (testhooks::packWritten) testhooks::packWritten(written);
            }
        }
        char eof = 0x1A;
        os::pwriteAll(nfd, &eof, 1, off_t(hdrLen_) + off_t(written) * recLen_, tmp);
        todayBytes(reinterpret_cast<unsigned char*>(&hdr[1]));
        // The header goes out last because the number of kept records is known only now.
        wr32(reinterpret_cast<unsigned char*>(&hdr[4]), uint32_t(written));
        hdr[kLanguageDriverAt] = char(kCodePage850);
        os::pwriteAll(nfd, hdr.data(), hdr.size(), 0, tmp);
        // The new file carries the exclusive mark before anybody can see it.
        if (!os::lock(nfd, F_WRLCK, os::kOpenMark, 1, false))
            os::failCode(xb::EG_WRITE, OS_LOCKED, "cannot lock the packed file", tmp, "DBPACK");
        return true;
    };
    // The packed file keeps the permissions of the one it replaces.
    int kept = -1;
    auto r = xb::writeAtomically(path_, fill, xb::FileMode{.kept = 07777}, &kept);
    if (!r) os::failReplace(r, xb::EG_WRITE, "cannot replace", path_, "DBPACK");
    os::Fd nfd(kept);
    // The old mapping still shows the replaced file, so it must go before records are read under
    // the new count.
    unmap();
    fd_ = std::move(nfd);  // the old file's descriptor (and its locks) goes with it
    count_ = written;
    changed_ = false;
    pend_.clear();
    pendCount_ = 0;
    remap();
    return written;
}

void DbfFile::truncate(int64_t n) {
    flushPending();
    count_ = n;
    off_t end = off_t(hdrLen_) + off_t(n) * recLen_;
    char eof = 0x1A;
    // The end-of-file mark goes in at its new place first, and the cut below keeps that one byte:
    // with n = 0 the file ends up hdrLen_ + 1 bytes long.
    os::pwriteAll(fd_, &eof, 1, end, path_);
    // The count first: the file is never shorter than its count, not even
    // when the cut fails half-way.
    writeHeaderCount(n);
    unmap();  // nothing may be read beyond the new end
    fd_.markWritten();
    if (::ftruncate(fd_.get(), end + 1) != 0) os::fail(xb::EG_WRITE, errno, "write error", path_);
    changed_ = false;
    remap();
}

}  // namespace pyx::dbe
