// The server driver: tables and their orders on the server, opened, read and changed.
#include "platform/dbe/pgdriver.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>
#include <unordered_map>

#include "platform/dbe/files.h"
#include "platform/dbe/os.h"
#include "platform/dbe/pgdriver_common.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pyx::dbe::pg {

using namespace pgdetail;

// ---- Tables ----------------------------------------------------------------------

namespace {

// Values in the server's binary form: integers big-endian.
int64_t be(const char* p, int n) {
    int64_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | static_cast<unsigned char>(p[i]);
    if (n < 8 && (static_cast<unsigned char>(p[0]) & 0x80)) v -= int64_t(1) << (8 * n);
    return v;
}

// Four digits of a group of a numeric value (0..9999).
void putGroup(char* out, int g) {
    out[3] = char('0' + g % 10);
    out[2] = char('0' + g / 10 % 10);
    out[1] = char('0' + g / 100 % 10);
    out[0] = char('0' + g / 1000 % 10);
}

// A numeric value as the field's text: right-aligned with its decimals, "*"
// where it does not fit, as the DBF record holds it.
void numericField(const char* v, int len, int width, int dec, char* out) {
    if (len < 8) return;
    const int nd = int(be(v, 2)), weight = int(be(v + 2, 2));
    const unsigned sign = unsigned(be(v + 4, 2)) & 0xFFFF;
    if (sign == 0xC000 || len < 8 + 2 * nd) {
        std::memset(out, '*', size_t(width));
        return;
    }
    auto group = [&](int i) { return i >= 0 && i < nd ? int(be(v + 8 + 2 * i, 2)) : 0; };
    char text[96];
    int n = 0;
    bool exact = true, zero = true;
    // Whole part: groups of four digits from the weight down to 10000^0.
    if (weight < 0) {
        text[n++] = '0';
    } else {
        if (weight > 8) exact = false;
        for (int pos = weight, i = 0; exact && pos >= 0; --pos, ++i) {
            const int g = group(i);
            if (g) zero = false;
            if (n == 0) {
                if (g == 0 && pos > 0) continue;
                char d[4];
                int m = 0, x = g;
                do {
                    d[m++] = char('0' + x % 10);
                    x /= 10;
                } while (x && m < 4);
                while (m) text[n++] = d[--m];
            } else {
                putGroup(text + n, g);
                n += 4;
            }
        }
    }
    // Decimals: exactly dec of them; any digit past those would need rounding.
    if (exact) {
        char frac[64];
        int fn = 0;
        const int groups = (std::max(dec, 1) + 3) / 4;
        for (int k = 1; k <= groups && fn + 4 < int(sizeof frac); ++k) {
            putGroup(frac + fn, group(weight + k));
            fn += 4;
        }
        for (int i = dec; i < fn; ++i)
            if (frac[i] != '0') exact = false;
        for (int i = weight + groups + 1; i < nd; ++i)
            if (group(i)) exact = false;
        if (dec > 30) exact = false;
        for (int i = 0; i < dec && i < fn; ++i)
            if (frac[i] != '0') zero = false;
        if (exact && dec > 0) {
            text[n++] = '.';
            std::memcpy(text + n, frac, size_t(dec));
            n += dec;
        }
    }
    if (!exact) {
        // Rounded as the text form would be.
        double d = 0;
        for (int i = 0; i < nd; ++i) d += group(i) * std::pow(10000.0, weight - i);
        if (sign == 0x4000) d = -d;
        n = std::snprintf(text, sizeof text, "%.*f", dec, d);
    } else if (sign == 0x4000 && !zero) {
        std::memmove(text + 1, text, size_t(n));
        text[0] = '-';
        ++n;
    }
    if (n > width)
        std::memset(out, '*', size_t(width));
    else
        std::memcpy(out + (width - n), text, size_t(n));
}

// A date (days from 2000-01-01) as "yyyymmdd".
void dateField(const char* v, int len, char* out) {
    if (len != 4) return;
    const int64_t days = be(v, 4);
    if (days == INT32_MAX || days == INT32_MIN) return;
    // Civil from days (proleptic Gregorian), counted from 0000-03-01.
    const int64_t z = days + 10957 + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = yoe + era * 400;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2) ++y;
    if (y < 0 || y > 9999) return;
    putGroup(out, int(y));
    out[4] = char('0' + m / 10);
    out[5] = char('0' + m % 10);
    out[6] = char('0' + d / 10);
    out[7] = char('0' + d % 10);
}

// Record number -> place of its image, for the rows read ahead: open
// addressing in one array, emptied by a generation count, so a block of a
// scan costs no allocation per row.
class RowIndex {
public:
    static constexpr size_t kNone = ~size_t(0);
    size_t size() const { return used_; }
    void clear() {
        used_ = 0;
        if (++gen_ == 0) {
            for (auto& s : slots_) s.gen = 0;
            gen_ = 1;
        }
    }
    size_t find(int64_t recno) const {
        if (slots_.empty()) return kNone;
        for (size_t i = hash(recno);; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (s.gen != gen_) return kNone;
            if (s.recno == recno) return s.at;
        }
    }
    void assign(int64_t recno, size_t at) {
        bool added = false;
        if (insert(recno, at, added) != at) {
            for (size_t i = hash(recno);; i = (i + 1) & mask_)
                if (slots_[i].recno == recno) {
                    slots_[i].at = at;
                    return;
                }
        }
    }
    // The place of recno's image: the one it had, or at (added true).
    size_t insert(int64_t recno, size_t at, bool& added) {
        if (slots_.empty()) grow();
        for (size_t i = hash(recno);; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.gen != gen_) {
                s = Slot{recno, at, gen_};
                added = true;
                if (++used_ * 4 > slots_.size() * 3) grow();
                return at;
            }
            if (s.recno == recno) {
                added = false;
                return s.at;
            }
        }
    }

private:
    struct Slot {
        int64_t recno = 0;
        size_t at = 0;
        uint32_t gen = 0;
    };
    size_t hash(int64_t recno) const {
        return size_t((uint64_t(recno) * 0x9E3779B97F4A7C15ull) >> 32) & mask_;
    }
    void grow() {
        std::vector<Slot> old;
        old.swap(slots_);
        slots_.assign(old.empty() ? 4 * kMaxCached : old.size() * 2, Slot{});
        mask_ = slots_.size() - 1;
        const uint32_t g = gen_;
        gen_ = 1;
        used_ = 0;
        for (const Slot& s : old)
            if (s.gen == g) {
                bool added = false;
                insert(s.recno, s.at, added);
            }
    }
    std::vector<Slot> slots_;
    size_t mask_ = 0, used_ = 0;
    uint32_t gen_ = 1;
};

class PgTable;

class PgOrder : public RemoteOrder {
public:
    PgOrder(PgTable& t, NtxHeader h, std::string bag, std::string col) : t_(t), h_(std::move(h)), bag_(std::move(bag)), col_(std::move(col)) {}
    const NtxHeader& header() const override { return h_; }
    void beginRead() override;
    void insert(const char* key, uint32_t recno) override;
    bool remove(const char* key, uint32_t recno) override;
    bool first(NtxIndex::Cursor& c) override;
    bool last(NtxIndex::Cursor& c) override;
    bool next(NtxIndex::Cursor& c) override;
    bool prev(NtxIndex::Cursor& c) override;
    bool seek(NtxIndex::Cursor& c, const char* key, int len, bool after) override;
    std::string walk(const std::function<void(const char*, uint32_t)>& fn) override;
    void sync() override {}

private:
    struct Entry {
        std::string key;
        uint32_t recno;
        size_t at = RowIndex::kNone;  // where the row's image is (see blockGen_)
    };
    // Fetches up to n entries from a condition, in index order (forward) or
    // against it, and stands the cursor on the first one fetched.
    bool fetch(NtxIndex::Cursor& c, const std::string& where, const std::vector<std::string>& params, bool forward,
               int n, bool fromStart);
    // The block of a scan after the cursor's entry (kBlock entries); follows:
    // the cursor stands on the last entry of the block held, so the block
    // asked for ahead may serve.
    bool scanBlock(NtxIndex::Cursor& c, bool forward, bool follows);
    void takeBlock(NtxIndex::Cursor& c, const Server::Result& r, int rows, bool forward, bool fromStart, bool atEnd,
                   uint64_t v);
    bool nextOf(const Server::Result& r) const;
    std::string stepWhere(bool forward) const;
    // extra: more columns after the row's (read by no one but the caller).
    std::string sqlFor(const std::string& where, bool forward, int n, const char* extra = "") const;
    bool place(NtxIndex::Cursor& c, int i);
    bool fresh() const;
    std::string orderBy(bool forward) const;

    PgTable& t_;
    NtxHeader h_;
    std::string bag_, col_;
    std::vector<Entry> block_;  // in index order
    bool blockAtStart_ = false, blockAtEnd_ = false;
    // A block read by a seek holds the first entries of the keys that meet
    // its condition (bound, after); an empty one says no key meets it.
    bool fromSeek_ = false, fromAfter_ = false;
    std::string fromBound_;
    uint64_t blockVersion_ = ~uint64_t(0);
    uint64_t blockGen_ = 0;  // the table's images the entries point at
    uint32_t serial_ = 0;
    // The scan the block belongs to (0: none) and its number there; the
    // entry after the block, which the next block must begin with.
    uint64_t scan_ = 0, scanBlock_ = 0;
    bool scanForward_ = true, hasNext_ = false;
    std::string nextKey_;
    int64_t nextRecno_ = 0;
};

class PgTable : public RemoteTable {
public:
    PgTable(std::shared_ptr<Server> s, std::string name, std::string path, Structure st, int oid, bool shared,
            bool readOnly)
        : s_(std::move(s)), name_(std::move(name)), path_(std::move(path)), oid_(oid), shared_(shared), readOnly_(readOnly) {
        fields_ = DbfFile::layout(st);
        recLen_ = 1;
        for (const auto& f : fields_) recLen_ = std::max(recLen_, f.offset + f.width);
        cols_ = "recno, deleted";
        for (const auto& f : fields_) {
            cols_ += ", " + quoted(f.name);
            if (f.type == 'M') memo_ = true;
        }
        counter_ = s_->counter(name_);
        s_->tableOpened(1);
        refreshCount();
    }
    ~PgTable() override {
        try {
            close();
        } catch (...) {
        }
    }

    Server& server() { return *s_; }
    const std::string& name() const { return name_; }
    const std::string& path() const { return path_; }
    const std::string& cols() const { return cols_; }
    std::string tbl() const { return quoted(name_); }
    uint64_t version() {
        s_->poll();
        return *counter_;
    }
    void touched() {
        s_->changed(name_);
        dirty_ = true;
    }

    const std::vector<DbfField>& fields() const override { return fields_; }
    int recLen() const override { return recLen_; }
    bool shared() const override { return shared_; }
    bool readOnly() const override { return readOnly_; }
    int64_t count() const override { return count_; }

    int64_t refreshCount() override {
        uint64_t v = version();
        if (v == countVersion_) return count_;
        auto r = s_->run("SELECT coalesce(max(recno), 0) FROM " + tbl(), std::vector<std::string>{}, "LASTREC");
        count_ = std::max<int64_t>(std::atoll(r.text(0, 0).c_str()), appendedRecno_);
        countVersion_ = v;
        return count_;
    }

    // Decodes row i of a binary result whose columns from `first` on are
    // cols(); returns where its image is. indexed false: the row is found by
    // its number only once a read misses the one expected (see expect).
    size_t cacheRow(const Server::Result& r, int i, int first, uint64_t v, bool indexed = true) {
        if (v != rowsVersion_) {
            clearRows();
            rowsVersion_ = v;
        }
        const int64_t recno = be(r.value(i, first), 8);
        bool added = true;
        size_t at = images_.size();
        if (indexed)
            at = rows_.insert(recno, at, added);
        else
            pending_.push_back({recno, at});
        if (added) images_.resize(images_.size() + size_t(recLen_));
        char* rec = images_.data() + at;
        std::memset(rec, ' ', size_t(recLen_));
        const char* del = r.value(i, first + 1);
        rec[0] = r.length(i, first + 1) == 1 && del[0] ? '*' : ' ';
        for (size_t k = 0; k < fields_.size(); ++k) {
            const DbfField& f = fields_[k];
            const int c = first + 2 + int(k);
            if (r.null(i, c)) continue;
            char* p = rec + f.offset;
            const char* val = r.value(i, c);
            const int len = r.length(i, c);
            switch (f.type) {
                case 'N':
                case 'F': numericField(val, len, f.width, f.dec, p); break;
                case 'D': dateField(val, len, p); break;
                case 'L': *p = len == 1 && val[0] ? 'T' : 'F'; break;
                case 'M': {
                    if (len > 0) {
                        uint32_t h = memoWrite(0, std::string(val, size_t(len)));
                        char out[16];
                        std::snprintf(out, sizeof out, "%10u", h);
                        std::memcpy(p, out, 10);
                    }
                    break;
                }
                default: std::memcpy(p, val, std::min(size_t(len), size_t(f.width)));
            }
        }
        return at;
    }

    void readRecord(int64_t recno, char* buf) override {
        if (appendedRecno_ && recno == appendedRecno_) {
            std::memcpy(buf, appendedImage_.data(), size_t(recLen_));
            return;
        }
        uint64_t v = version();
        if (v != rowsVersion_) {
            clearRows();
            rowsVersion_ = v;
        }
        // The row an order's step just stood on.
        if (recno == hintRecno_ && hintGen_ == imagesGen_) {
            lastRead_ = recno;
            std::memcpy(buf, images_.data() + hintAt_, size_t(recLen_));
            return;
        }
        for (const auto& [n, where] : pending_) rows_.assign(n, where);
        pending_.clear();
        size_t at = rows_.find(recno);
        if (at == RowIndex::kNone) {
            makeRoom();
            // Read ahead in the direction the reads go.
            const bool back = recno < lastRead_;
            auto r = s_->run("SELECT " + cols_ + " FROM " + tbl() + (back ? " WHERE recno <= $1 ORDER BY recno DESC"
                                                                           : " WHERE recno >= $1 ORDER BY recno") +
                                 " LIMIT " + std::to_string(kBlock),
                             {std::to_string(recno)}, "DBGOTO", 1);
            for (int i = 0; i < r.rows(); ++i) cacheRow(r, i, 0, v);
            at = rows_.find(recno);
        }
        lastRead_ = recno;
        if (at == RowIndex::kNone) {
            // A number no row holds (an append that failed half-way): a deleted blank.
            std::memset(buf, ' ', size_t(recLen_));
            buf[0] = '*';
            return;
        }
        std::memcpy(buf, images_.data() + at, size_t(recLen_));
    }

    // Parameters of a record image for the field columns.
    struct Params {
        std::vector<std::string> store;
        std::vector<const char*> vals;
        std::vector<int> lens, fmts;
    };
    Params params(const char* rec) {
        Params p;
        p.store.reserve(fields_.size() + 2);
        auto put = [&](std::string s, bool isNull, int fmt) {
            p.store.push_back(std::move(s));
            p.vals.push_back(isNull ? nullptr : p.store.back().c_str());
            p.lens.push_back(int(p.store.back().size()));
            p.fmts.push_back(fmt);
        };
        put(rec[0] == '*' ? "t" : "f", false, 0);
        for (const auto& f : fields_) {
            const char* q = rec + f.offset;
            switch (f.type) {
                case 'N':
                case 'F': {
                    std::string t = trimmed(q, size_t(f.width));
                    if (t.empty()) {
                        put("", true, 0);
                    } else {
                        char* end = nullptr;
                        double d = std::strtod(t.c_str(), &end);
                        if (!end || *end) {
                            char buf[64];
                            std::snprintf(buf, sizeof buf, "%.*f", f.dec, d);
                            t = buf;
                        }
                        put(t, false, 0);
                    }
                    break;
                }
                case 'D': {
                    std::string t(q, 8);
                    bool digits = t.find_first_not_of("0123456789") == std::string::npos;
                    xb::Date dt = digits ? dateFromDtos(q) : xb::Date{};
                    if (!digits || dt == xb::Date{}) put("", true, 0);
                    else put(t, false, 0);
                    break;
                }
                case 'L':
                    if (*q == ' ') put("", true, 0);
                    else put((*q == 'T' || *q == 't' || *q == 'Y' || *q == 'y') ? "t" : "f", false, 0);
                    break;
                case 'M': {
                    char buf[16];
                    std::memcpy(buf, q, 10);
                    buf[10] = 0;
                    uint32_t h = uint32_t(std::strtoul(buf, nullptr, 10));
                    put(memoRead(h), false, 1);
                    break;
                }
                default: put(std::string(q, size_t(f.width)), false, 1);
            }
        }
        return p;
    }

    void writeRecord(int64_t recno, const char* rec) override {
        if (appendedRecno_ && recno == appendedRecno_) {
            insertRow(recno, rec);
            return;
        }
        Params p = params(rec);
        std::string sql = "UPDATE " + tbl() + " SET deleted = $1";
        for (size_t k = 0; k < fields_.size(); ++k)
            sql += ", " + quoted(fields_[k].name) + " = $" + std::to_string(k + 2);
        std::string rn = std::to_string(recno);
        sql += " WHERE recno = $" + std::to_string(fields_.size() + 2);
        p.vals.push_back(rn.c_str());
        p.lens.push_back(int(rn.size()));
        p.fmts.push_back(0);
        s_->run(sql, p.vals, p.lens, p.fmts, "DBCOMMIT");
        touched();
    }

    // An append takes the record number and its lock; the row is written
    // with its fields at the record's first write (insertRow), in one
    // statement, so that a connection lost before leaves no blank row on the
    // server: the number stays unused, and reads as a deleted blank.
    int64_t append(const char* rec, const std::function<bool(int64_t)>& lockRec) override {
        if (appendedRecno_) insertRow(appendedRecno_, appendedImage_.data());  // an earlier append never written
        int64_t recno = 0;
        const bool added = s_->transaction([&] {
            // Numbers one at a time, so that a refused one goes back.
            s_->run("SELECT pg_advisory_xact_lock($1, -2)", {std::to_string(oid_)}, "DBAPPEND");
            auto r = s_->run("SELECT nextval($1::regclass)", {quoted(name_ + "_recno")}, "DBAPPEND");
            recno = std::atoll(r.text(0, 0).c_str());
            if (!lockRec(recno)) {
                // The number goes back while the append lock is still ours: a
                // refused append leaves no gap, as on files.
                s_->run("SELECT setval($1::regclass, $2, $3)",
                        {quoted(name_ + "_recno"), std::to_string(std::max<int64_t>(recno - 1, 1)),
                         recno > 1 ? "t" : "f"},
                        "DBAPPEND");
                return false;
            }
            return true;
        });
        if (!added) return 0;
        appendedRecno_ = recno;
        appendedImage_.assign(rec, rec + recLen_);
        count_ = std::max(count_, recno);
        return recno;
    }

    void insertRow(int64_t recno, const char* rec) {
        Params p = params(rec);
        std::string sql = "INSERT INTO " + tbl() + " (recno, deleted";
        std::string vals = ") VALUES ($" + std::to_string(fields_.size() + 2) + ", $1";
        for (size_t k = 0; k < fields_.size(); ++k) {
            sql += ", " + quoted(fields_[k].name);
            vals += ", $" + std::to_string(k + 2);
        }
        sql += vals + ")";
        std::string rn = std::to_string(recno);
        p.vals.push_back(rn.c_str());
        p.lens.push_back(int(rn.size()));
        p.fmts.push_back(0);
        s_->run(sql, p.vals, p.lens, p.fmts, "DBAPPEND");
        appendedRecno_ = 0;
        appendedImage_.clear();
        touched();
    }

    // The record and its keys go in one transaction: a lost connection
    // leaves the row as it was (or absent), never without its keys.
    void atomically(const std::function<void()>& write) override {
        const int64_t pending = appendedRecno_;
        const std::vector<char> image = appendedImage_;
        try {
            s_->transaction([&] {
                write();
                return true;
            });
        } catch (...) {
            // Rolled back: the row was not written.
            appendedRecno_ = pending;
            appendedImage_ = image;
            throw;
        }
    }

    void sync() override {
        // The header date: once a day is enough.
        const int64_t today = int64_t(std::time(nullptr) / 86400);
        if (dirty_ && !readOnly_ && stamped_ != today) {
            s_->run("UPDATE pyx_tables SET updated = current_date WHERE name = $1 AND updated <> current_date",
                    {name_}, "DBCOMMIT");
            stamped_ = today;
        }
        dirty_ = false;
    }

    xb::Date lastUpdate() override {
        auto r = s_->run("SELECT to_char(updated, 'YYYYMMDD') FROM pyx_tables WHERE name = $1", {name_}, "LUPDATE");
        if (r.rows() == 0) return xb::Date{};
        return dateFromDtos(r.text(0, 0).c_str());
    }

    void truncate(int64_t n) override {
        if (appendedRecno_ > n) {
            appendedRecno_ = 0;
            appendedImage_.clear();
        }
        s_->run("DELETE FROM " + tbl() + " WHERE recno > $1", {std::to_string(n)}, "DBZAP");
        s_->run("SELECT setval($1::regclass, $2, $3)", {quoted(name_ + "_recno"), std::to_string(std::max<int64_t>(n, 1)), n > 0 ? "t" : "f"}, "DBZAP");
        touched();
        count_ = n;
        countVersion_ = ~uint64_t(0);
    }

    int64_t pack() override {
        int64_t n = 0;
        s_->transaction([&] {
            s_->exec("DELETE FROM " + tbl() + " WHERE deleted");
            s_->exec("UPDATE " + tbl() + " t SET recno = -n.rn FROM (SELECT recno, row_number() OVER (ORDER BY recno) rn FROM " +
                     tbl() + ") n WHERE t.recno = n.recno");
            s_->exec("UPDATE " + tbl() + " SET recno = -recno");
            auto r = s_->run("SELECT count(*) FROM " + tbl(), std::vector<std::string>{}, "DBPACK");
            n = std::atoll(r.text(0, 0).c_str());
            s_->run("SELECT setval($1::regclass, $2, $3)", {quoted(name_ + "_recno"), std::to_string(std::max<int64_t>(n, 1)), n > 0 ? "t" : "f"}, "DBPACK");
            return true;
        });
        touched();
        countVersion_ = ~uint64_t(0);
        refreshCount();
        return n;
    }

    bool lock(int64_t first, int64_t len) override {
        const std::string oid = std::to_string(oid_);
        if (len > 1) {
            if (fileLock_) return true;
            auto r = s_->run("SELECT pg_try_advisory_lock($1::int, 0)", {oid}, "FLOCK");
            fileLock_ = r.text(0, 0) == "t";
            if (fileLock_) dropCache();
            return fileLock_;
        }
        if (held_.count(first)) return true;
        auto r = s_->run("SELECT CASE WHEN pg_try_advisory_lock_shared($1::int, 0) THEN "
                         "CASE WHEN pg_try_advisory_lock($1::int, $2::int) THEN 1 ELSE 2 END ELSE 0 END",
                         {oid, std::to_string(first)}, "RLOCK");
        const std::string got = r.text(0, 0);
        if (got == "2") s_->run("SELECT pg_advisory_unlock_shared($1::int, 0)", {oid}, "RLOCK");
        if (got != "1") return false;
        held_.insert(first);
        // What we read before holding the lock may be older than the row.
        dropCache();
        return true;
    }

    void unlock(int64_t first, int64_t len) override {
        const std::string oid = std::to_string(oid_);
        if (len > 1) {
            // As with byte-range locks: the whole range goes, record locks included.
            std::string sql = "SELECT 1";
            if (fileLock_) sql += ", pg_advisory_unlock($1::int, 0)";
            for (int64_t r : held_)
                sql += ", pg_advisory_unlock($1::int, " + std::to_string(r) + "), pg_advisory_unlock_shared($1::int, 0)";
            if (fileLock_ || !held_.empty()) s_->run(sql, {oid}, "DBUNLOCK");
            fileLock_ = false;
            held_.clear();
            return;
        }
        if (!held_.erase(first)) return;
        s_->run("SELECT pg_advisory_unlock($1::int, $2::int), pg_advisory_unlock_shared($1::int, 0)",
                {oid, std::to_string(first)}, "DBRUNLOCK");
    }

    bool hasMemo() const override { return memo_; }
    std::string memoRead(uint32_t h) override {
        auto it = memos_.find(h);
        return it == memos_.end() ? std::string() : it->second;
    }
    uint32_t memoWrite(uint32_t, const std::string& text) override {
        if (text.empty()) return 0;
        if (memos_.size() > 4 * kMaxCached) memos_.clear();
        uint32_t h = ++memoSerial_;
        if (h == 0) h = ++memoSerial_;
        memos_[h] = text;
        return h;
    }
    void memoReset() override {}

    std::unique_ptr<RemoteOrder> openOrder(const std::string& path) override;
    void buildOrder(const std::string& path, const NtxHeader& h, const std::string& keys,
                    const std::vector<uint32_t>& recnos) override;

    void close() override {
        if (closed_) return;
        closed_ = true;
        if (!s_->connected()) return;
        if (appendedRecno_) insertRow(appendedRecno_, appendedImage_.data());
        if (fileLock_ || !held_.empty()) unlock(1, os::kMaxRecords);
        sync();
        const std::string oid = std::to_string(oid_);
        s_->run(shared_ ? "SELECT pg_advisory_unlock_shared($1::int, -1)" : "SELECT pg_advisory_unlock($1::int, -1)",
                {oid}, "DBCLOSEAREA");
        s_->tableOpened(-1);
    }

    // Before a block is read: the rows read ahead stay within bounds.
    void makeRoom() {
        // Counted by images, not by rows: a row read again gets a new image.
        if (images_.size() / size_t(recLen_) + kBlock > kMaxCached) clearRows();
    }

    void clearRows() {
        rows_.clear();
        pending_.clear();
        images_.clear();
        ++imagesGen_;
    }

    uint64_t imagesGen() const { return imagesGen_; }
    // The record the next read is likely for, and where its image is.
    void expect(int64_t recno, size_t at) {
        hintRecno_ = recno;
        hintAt_ = at;
        hintGen_ = imagesGen_;
    }

    void dropCache() {
        clearRows();
        rowsVersion_ = ~uint64_t(0);
    }

    // The columns a block reads, kept in an order's index too, so that a scan
    // reads the index alone once the table's pages are all visible. Not with
    // memo texts, wide records or many fields: an index entry has a size
    // limit, an index one of columns.
    std::string covering() const {
        if (memo_ || recLen_ > 1024 || fields_.size() + 3 > kIndexColumns) return "";
        std::string c = " INCLUDE (deleted";
        for (const auto& f : fields_) c += ", " + quoted(f.name);
        return c + ")";
    }

    std::string bagOf(const std::string& path) {
        std::string b = os::upper(os::baseName(path));
        if (!identifier(b)) s_->fail(kErrServer, "not a valid index name: " + b, xb::EG_ARG, 0, path, "ORDLISTADD");
        return b;
    }

private:
    std::shared_ptr<Server> s_;
    std::string name_, path_;
    int oid_;
    bool shared_, readOnly_;
    std::vector<DbfField> fields_;
    int recLen_ = 1;
    std::string cols_;
    bool memo_ = false;
    int64_t count_ = 0;
    uint64_t countVersion_ = ~uint64_t(0);
    const uint64_t* counter_ = nullptr;
    // Rows read ahead: record images side by side, found by record number.
    RowIndex rows_;
    std::vector<std::pair<int64_t, size_t>> pending_;  // images not in rows_ yet
    uint64_t imagesGen_ = 1;  // moves when the images are dropped
    int64_t hintRecno_ = 0;
    size_t hintAt_ = 0;
    uint64_t hintGen_ = 0;
    std::vector<char> images_;
    uint64_t rowsVersion_ = ~uint64_t(0);
    int64_t lastRead_ = 0;
    std::set<int64_t> held_;
    bool fileLock_ = false;
    bool dirty_ = false;
    int64_t stamped_ = 0;  // day of the last header date written
    bool closed_ = false;
    // The record appended and not written yet (0: none), and its image.
    int64_t appendedRecno_ = 0;
    std::vector<char> appendedImage_;
    std::unordered_map<uint32_t, std::string> memos_;
    uint32_t memoSerial_ = 0;
};

// ---- Orders ------------------------------------------------------------------------

bool PgOrder::fresh() const { return blockVersion_ == t_.version(); }

void PgOrder::beginRead() {
    if (!fresh()) block_.clear();
}

std::string PgOrder::stepWhere(bool forward) const {
    // The entries after (key $1, record $2) in the direction of the step.
    const std::string k = quoted(col_);
    if (forward)
        return h_.descending ? k + " <= $1 AND (" + k + " < $1 OR (" + k + " = $1 AND recno > $2))"
                             : "(" + k + ", recno) > ($1, $2)";
    return h_.descending ? k + " >= $1 AND (" + k + " > $1 OR (" + k + " = $1 AND recno < $2))"
                         : "(" + k + ", recno) < ($1, $2)";
}

std::string PgOrder::sqlFor(const std::string& where, bool forward, int n, const char* extra) const {
    return "SELECT " + quoted(col_) + ", " + t_.cols() + extra + " FROM " + t_.tbl() + " WHERE " + quoted(col_) +
           " IS NOT NULL" + (where.empty() ? "" : " AND " + where) + orderBy(forward) + " LIMIT " + std::to_string(n);
}

std::string PgOrder::orderBy(bool forward) const {
    const std::string k = quoted(col_);
    // Index order: key ascending (descending for a descending order), then record.
    bool keyAsc = forward != h_.descending;
    return " ORDER BY " + k + (keyAsc ? "" : " DESC") + ", recno" + (forward ? "" : " DESC");
}

bool PgOrder::place(NtxIndex::Cursor& c, int i) {
    const Entry& e = block_[size_t(i)];
    c.key = e.key;
    c.recno = e.recno;
    if (e.at != RowIndex::kNone && blockGen_ == t_.imagesGen()) t_.expect(e.recno, e.at);
    c.valid = true;
    c.version = 0;
    c.path.assign(1, NtxIndex::Level{serial_, i});
    return true;
}

void PgOrder::takeBlock(NtxIndex::Cursor& c, const Server::Result& r, int rows, bool forward, bool fromStart,
                        bool atEnd, uint64_t v) {
    t_.makeRoom();
    block_.clear();
    fromSeek_ = false;
    ++serial_;
    blockVersion_ = v;
    block_.reserve(size_t(rows));
    for (int i = 0; i < rows; ++i) {
        std::string k(r.value(i, 0), size_t(r.length(i, 0)));
        k.resize(size_t(h_.keySize), ' ');
        const uint32_t recno = uint32_t(be(r.value(i, 1), 8));
        block_.push_back(Entry{std::move(k), recno, t_.cacheRow(r, i, 1, v, false)});
    }
    blockGen_ = t_.imagesGen();
    if (forward) {
        blockAtStart_ = fromStart;
        blockAtEnd_ = atEnd;
    } else {
        std::reverse(block_.begin(), block_.end());
        blockAtEnd_ = fromStart;
        blockAtStart_ = atEnd;
    }
    if (block_.empty()) {
        c.valid = false;
        return;
    }
    place(c, forward ? 0 : int(block_.size()) - 1);
}

bool PgOrder::fetch(NtxIndex::Cursor& c, const std::string& where, const std::vector<std::string>& params,
                    bool forward, int n, bool fromStart) {
    const uint64_t v = t_.version();
    Server::Result r = t_.server().run(sqlFor(where, forward, n), params, "DBSKIP", 1);
    scan_ = 0;
    const int rows = r.rows();
    takeBlock(c, r, rows, forward, fromStart, rows < n, v);
    return c.valid;
}

bool PgOrder::nextOf(const Server::Result& r) const {
    return r.rows() > 0 && size_t(r.length(0, 0)) == nextKey_.size() &&
           std::memcmp(r.value(0, 0), nextKey_.data(), nextKey_.size()) == 0 && be(r.value(0, 1), 8) == nextRecno_;
}

bool PgOrder::scanBlock(NtxIndex::Cursor& c, bool forward, bool follows) {
    const uint64_t v = t_.version();
    Server& srv = t_.server();
    // Each block of a scan reads one entry more than it keeps: the entry the
    // next block must begin with. A block read ahead may come from a later
    // state of the table than the one before it (another connection, another
    // moment); it serves only when nothing changed since it was sent and it
    // begins with that entry, so no row is left out or shown twice.
    const std::string sql = sqlFor(stepWhere(forward), forward, kBlock + 1) + " OFFSET $3";
    Server::Result r;
    const bool taken = follows && scan_ && scanForward_ == forward && srv.takeAhead(scan_, scanBlock_ + 1, v, r) &&
                       (!hasNext_ || nextOf(r));
    if (taken) {
        ++scanBlock_;
    } else {
        r = srv.run(sql, {hexBytes(c.key), std::to_string(c.recno), "0"}, "DBSKIP", 1);
        scan_ = srv.newScan();
        scanBlock_ = 0;
        scanForward_ = forward;
    }
    const int rows = std::min(r.rows(), kBlock);
    hasNext_ = r.rows() > kBlock;
    if (hasNext_) {
        // The next blocks are asked for now, each on a connection of its
        // own, and read while this one is used: the first from this block's
        // last entry, the second from there past the first.
        const std::string last(r.value(rows - 1, 0), size_t(r.length(rows - 1, 0)));
        const std::string key = hexBytes(last), recno = std::to_string(be(r.value(rows - 1, 1), 8));
        for (int d = 1; d <= kAheadReads; ++d)
            if (!srv.aheadPending(scan_, scanBlock_ + uint64_t(d)))
                srv.sendAhead(scan_, scanBlock_ + uint64_t(d), sql, {key, recno, std::to_string((d - 1) * kBlock)}, v);
        nextKey_.assign(r.value(rows, 0), size_t(r.length(rows, 0)));
        nextRecno_ = be(r.value(rows, 1), 8);
    }
    takeBlock(c, r, rows, forward, false, !hasNext_, v);
    return c.valid;
}

bool PgOrder::first(NtxIndex::Cursor& c) { return fetch(c, "", {}, true, kFirstBlock, true); }
bool PgOrder::last(NtxIndex::Cursor& c) { return fetch(c, "", {}, false, kFirstBlock, true); }

bool PgOrder::next(NtxIndex::Cursor& c) {
    bool follows = false;
    if (fresh() && c.valid && c.path.size() == 1 && c.path[0].page == serial_) {
        int i = c.path[0].idx;
        if (i >= 0 && size_t(i) < block_.size() && block_[size_t(i)].recno == c.recno) {
            if (size_t(i) + 1 < block_.size()) return place(c, i + 1);
            if (blockAtEnd_) {
                c.valid = false;
                return false;
            }
            follows = true;
        }
    }
    return scanBlock(c, true, follows);
}

bool PgOrder::prev(NtxIndex::Cursor& c) {
    bool follows = false;
    if (fresh() && c.valid && c.path.size() == 1 && c.path[0].page == serial_) {
        int i = c.path[0].idx;
        if (i >= 0 && size_t(i) < block_.size() && block_[size_t(i)].recno == c.recno) {
            if (i > 0) return place(c, i - 1);
            if (blockAtStart_) {
                c.valid = false;
                return false;
            }
            follows = true;
        }
    }
    return scanBlock(c, false, follows);
}

bool PgOrder::seek(NtxIndex::Cursor& c, const char* key, int len, bool after) {
    std::string p(key, size_t(len));
    const std::string k = quoted(col_);
    std::string pad = p + std::string(size_t(std::max(0, h_.keySize - len)), '\xff');
    std::string where;
    if (!h_.descending)
        where = after ? k + " > $1" : k + " >= $1";
    else
        where = after ? k + " < $1" : k + " <= $1";
    const std::string& bound = (after != h_.descending) ? pad : p;
    // The keys read ahead answer a seek that lands inside them (a report
    // seeks day after day close to where it was): the condition holds from
    // one entry of the index order on.
    auto holds = [&](const Entry& e) {
        const int cmp = e.key.compare(bound);
        if (!h_.descending) return after ? cmp > 0 : cmp >= 0;
        return after ? cmp < 0 : cmp <= 0;
    };
    if (fresh()) {
        // Every key this seek wants, the seek that read the block wanted too:
        // the keys before the block meet neither condition.
        bool within = false;
        if (fromSeek_) {
            const int cmp = bound.compare(fromBound_);
            within = (h_.descending ? cmp < 0 : cmp > 0) || (cmp == 0 && (after || !fromAfter_));
        }
        const auto it = std::partition_point(block_.begin(), block_.end(), [&](const Entry& e) { return !holds(e); });
        const size_t i = size_t(it - block_.begin());
        if (i < block_.size() && (i > 0 || blockAtStart_ || within)) return place(c, int(i));
        if (i == block_.size() && blockAtEnd_ && (i > 0 || blockAtStart_ || within)) {
            c.valid = false;
            return false;
        }
    }
    // The entries just before the bound come along: a seek after this one
    // whose bound lies a little before (days one after another in an order
    // of descending dates) is answered from them.
    std::string before;
    if (!h_.descending)
        before = after ? k + " <= $1" : k + " < $1";
    else
        before = after ? k + " >= $1" : k + " > $1";
    const uint64_t v = t_.version();
    const std::string sql = "(" + sqlFor(before, false, kBackBlock, ", false") + ") UNION ALL (" +
                            sqlFor(where, true, kFirstBlock, ", true") + ")";
    const int part = 3 + int(t_.fields().size());  // the column telling the two reads apart
    auto r = t_.server().run(sql, {hexBytes(bound)}, "DBSEEK", 1);
    t_.makeRoom();
    ++serial_;
    blockVersion_ = v;
    std::vector<Entry> back, ahead;
    for (int i = 0; i < r.rows(); ++i) {
        std::string key(r.value(i, 0), size_t(r.length(i, 0)));
        key.resize(size_t(h_.keySize), ' ');
        Entry e{std::move(key), uint32_t(be(r.value(i, 1), 8)), t_.cacheRow(r, i, 1, v)};
        (r.length(i, part) == 1 && r.value(i, part)[0] ? ahead : back).push_back(std::move(e));
    }
    blockGen_ = t_.imagesGen();
    block_.assign(std::make_move_iterator(back.rbegin()), std::make_move_iterator(back.rend()));
    const size_t at = block_.size();
    block_.insert(block_.end(), std::make_move_iterator(ahead.begin()), std::make_move_iterator(ahead.end()));
    blockAtStart_ = back.size() < size_t(kBackBlock);
    blockAtEnd_ = ahead.size() < size_t(kFirstBlock);
    const bool found = at < block_.size();
    if (found) place(c, int(at));
    else c.valid = false;
    fromSeek_ = true;
    fromAfter_ = after;
    fromBound_ = bound;
    scan_ = 0;
    return found;
}

void PgOrder::insert(const char* key, uint32_t recno) {
    std::string k(key, size_t(h_.keySize));
    if (h_.unique) {
        auto r = t_.server().run("SELECT 1 FROM " + t_.tbl() + " WHERE " + quoted(col_) + " = $1 AND recno <> $2 LIMIT 1",
                                 {hexBytes(k), std::to_string(recno)}, "DBAPPEND");
        if (r.rows() > 0) return;
    }
    t_.server().run("UPDATE " + t_.tbl() + " SET " + quoted(col_) + " = $1 WHERE recno = $2",
                    {hexBytes(k), std::to_string(recno)}, "DBCOMMIT");
    t_.touched();
}

bool PgOrder::remove(const char* key, uint32_t recno) {
    std::string k(key, size_t(h_.keySize));
    auto r = t_.server().run("UPDATE " + t_.tbl() + " SET " + quoted(col_) + " = NULL WHERE recno = $2 AND " +
                                 quoted(col_) + " = $1 RETURNING recno",
                             {hexBytes(k), std::to_string(recno)}, "DBCOMMIT");
    t_.touched();
    return r.rows() > 0;
}

std::string PgOrder::walk(const std::function<void(const char*, uint32_t)>& fn) {
    auto r = t_.server().run("SELECT " + quoted(col_) + ", recno FROM " + t_.tbl() + " WHERE " + quoted(col_) +
                                 " IS NOT NULL" + orderBy(true),
                             std::vector<std::string>{}, "ORDCHECK");
    for (int i = 0; i < r.rows(); ++i) {
        std::string k = r.bytes(i, 0);
        k.resize(size_t(h_.keySize), ' ');
        fn(k.data(), uint32_t(std::atoll(r.text(i, 1).c_str())));
    }
    return {};
}

std::unique_ptr<RemoteOrder> PgTable::openOrder(const std::string& path) {
    s_->clearError();
    const std::string bag = bagOf(path);
    auto r = s_->run("SELECT tag, keyexpr, forexpr, keysize, keydec, descending, uniq FROM pyx_orders "
                     "WHERE bag = $1 AND tbl = $2",
                     {bag, name_}, "ORDLISTADD");
    if (r.rows() == 0) s_->fail(kErrNoIndex, "index not found: " + bag, xb::EG_OPEN, OS_NOTFOUND, path, "ORDLISTADD");
    NtxHeader h;
    h.tag = r.text(0, 0);
    h.keyExpr = r.text(0, 1);
    h.forExpr = r.text(0, 2);
    h.keySize = std::atoi(r.text(0, 3).c_str());
    h.keyDec = std::atoi(r.text(0, 4).c_str());
    h.descending = r.text(0, 5) == "t";
    h.unique = r.text(0, 6) == "t";
    return std::make_unique<PgOrder>(*this, h, bag, "k_" + lower(bag));
}

void PgTable::buildOrder(const std::string& path, const NtxHeader& h, const std::string& keys,
                         const std::vector<uint32_t>& recnos) {
    s_->clearError();
    const std::string bag = bagOf(path);
    const std::string col = quoted("k_" + lower(bag));
    const std::string idx = quoted(name_ + "_k_" + lower(bag));
    const size_t ks = size_t(h.keySize);
    s_->transaction([&] {
        // Another table's order of the same name gives way, as an index file rebuilt for another table does.
        auto other = s_->run("SELECT tbl FROM pyx_orders WHERE bag = $1 AND tbl <> $2", {bag, name_}, "ORDCREATE");
        for (int i = 0; i < other.rows(); ++i)
            s_->exec("ALTER TABLE IF EXISTS " + quoted(other.text(i, 0)) + " DROP COLUMN IF EXISTS " + col);
        s_->exec("ALTER TABLE " + tbl() + " DROP COLUMN IF EXISTS " + col);
        s_->exec("ALTER TABLE " + tbl() + " ADD COLUMN " + col + " bytea");
        s_->exec("CREATE TEMP TABLE pyx_keys (recno bigint, k bytea) ON COMMIT DROP");
        std::string data;
        std::set<std::string> seen;
        for (size_t i = 0; i < recnos.size(); ++i) {
            std::string k = keys.substr(i * ks, ks);
            if (h.unique && !seen.insert(k).second) continue;
            data += std::to_string(recnos[i]) + "\t" + copyBytes(k) + "\n";
        }
        if (!data.empty()) {
            // COPY moves the keys in one stream.
            s_->copyIn("COPY pyx_keys FROM STDIN", data);
            s_->exec("UPDATE " + tbl() + " t SET " + col + " = k.k FROM pyx_keys k WHERE t.recno = k.recno");
        }
        s_->exec("CREATE INDEX " + idx + " ON " + tbl() + " (" + col + (h.descending ? " DESC" : "") + ", recno)" +
                 covering());
        s_->run("INSERT INTO pyx_orders (bag, tbl, tag, keyexpr, forexpr, keysize, keydec, descending, uniq) "
                "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9) ON CONFLICT (bag) DO UPDATE SET tbl = EXCLUDED.tbl, "
                "tag = EXCLUDED.tag, keyexpr = EXCLUDED.keyexpr, forexpr = EXCLUDED.forexpr, keysize = EXCLUDED.keysize, "
                "keydec = EXCLUDED.keydec, descending = EXCLUDED.descending, uniq = EXCLUDED.uniq",
                {bag, name_, h.tag, h.keyExpr, h.forExpr, std::to_string(h.keySize), std::to_string(h.keyDec),
                 h.descending ? "t" : "f", h.unique ? "t" : "f"},
                "ORDCREATE");
        return true;
    });
    s_->tidy(name_);
    touched();
}

}  // namespace

std::unique_ptr<RemoteTable> Server::open(const std::string& path, bool shared, bool readOnly, bool& conflict) {
    clearError();
    conflict = false;
    ensureCatalogue();
    const std::string t = tableName(path, "DBUSEAREA");
    auto r = run("SELECT p.structure, c.oid::int FROM pyx_tables p JOIN pg_class c ON c.relname = p.name "
                 "JOIN pg_namespace n ON n.oid = c.relnamespace AND n.nspname = current_schema() WHERE p.name = $1",
                 {t}, "DBUSEAREA");
    if (r.rows() == 0) fail(kErrNoTable, "table not found: " + t, xb::EG_OPEN, OS_NOTFOUND, path, "DBUSEAREA");
    Structure st = decodeStructure(r.text(0, 0));
    const int oid = std::atoi(r.text(0, 1).c_str());
    auto l = run(shared ? "SELECT pg_try_advisory_lock_shared($1::int, -1)" : "SELECT pg_try_advisory_lock($1::int, -1)",
                 {std::to_string(oid)}, "DBUSEAREA");
    if (l.text(0, 0) != "t") {
        conflict = true;
        lastError_ = 7008;
        lastText_ = "table in use by another user";
        return nullptr;
    }
    return std::make_unique<PgTable>(shared_from_this(), t, path, st, oid, shared, readOnly);
}

void Server::load(const std::string& path, const std::vector<Row>& rows) {
    clearError();
    ensureCatalogue();
    const std::string t = tableName(path, "LOAD");
    auto r = run("SELECT structure FROM pyx_tables WHERE name = $1", {t}, "LOAD");
    if (r.rows() == 0) fail(kErrNoTable, "table not found: " + t, xb::EG_OPEN, OS_NOTFOUND, path, "LOAD");
    const Structure st = decodeStructure(r.text(0, 0));
    auto cnt = run("SELECT coalesce(max(recno), 0) FROM " + quoted(t), std::vector<std::string>{}, "LOAD");
    int64_t recno = std::atoll(cnt.text(0, 0).c_str());
    std::string cols = "recno, deleted";
    for (const auto& f : st) cols += ", " + quoted(f.name);
    std::string data;
    auto flush = [&] {
        if (data.empty()) return;
        copyIn("COPY " + quoted(t) + " (" + cols + ") FROM STDIN", data);
        data.clear();
    };
    for (const Row& row : rows) {
        data += std::to_string(++recno);
        data += row.deleted ? "\tt" : "\tf";
        for (size_t i = 0; i < st.size(); ++i) {
            data += '\t';
            const xb::Value v = i < row.values.size() ? row.values[i] : xb::Value();
            const FieldSpec& f = st[i];
            if (v.isNil()) {
                data += "\\N";
            } else if (f.type == 'N' || f.type == 'F') {
                char buf[64];
                std::snprintf(buf, sizeof buf, "%.*f", f.dec, v.num());
                data += buf;
            } else if (f.type == 'D') {
                const std::string d = dateToDtos(v.date());
                data += d == "        " ? std::string("\\N") : d;
            } else if (f.type == 'L') {
                data += v.logical() ? "t" : "f";
            } else {
                std::string b = v.str();
                if (f.type != 'M') b.resize(size_t(f.width), ' ');
                data += copyBytes(b);
            }
        }
        data += '\n';
        if (data.size() > (8u << 20)) flush();
    }
    flush();
    run("SELECT setval($1::regclass, $2, $3)",
        {quoted(t + "_recno"), std::to_string(std::max<int64_t>(recno, 1)), recno > 0 ? "t" : "f"}, "LOAD");
    // The planner's figures for the rows just loaded, so that key walks use the index at once.
    tidy(t);
    changed(t);
}

void Server::copyIn(const std::string& sql, const std::string& data) {
    PGresult* r = PQexec(conn_, sql.c_str());
    bool ok = PQresultStatus(r) == PGRES_COPY_IN;
    PQclear(r);
    if (!ok) fail(kErrServer, PQerrorMessage(conn_), xb::EG_WRITE, 0, location_, "COPY");
    if (PQputCopyData(conn_, data.data(), int(data.size())) != 1 || PQputCopyEnd(conn_, nullptr) != 1)
        fail(kErrServer, PQerrorMessage(conn_), xb::EG_WRITE, 0, location_, "COPY");
    r = PQgetResult(conn_);
    ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    std::string msg = ok ? "" : PQresultErrorMessage(r);
    PQclear(r);
    while ((r = PQgetResult(conn_))) PQclear(r);
    if (!ok) fail(kErrServer, msg, xb::EG_WRITE, 0, location_, "COPY");
}

}  // namespace pyx::dbe::pg
