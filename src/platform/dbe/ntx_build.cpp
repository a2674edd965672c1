// The NTX index: a whole file built from sorted entries and put in place.
#include "platform/dbe/ntx.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <numeric>
#include <unordered_set>

#include "platform/dbe/dbe.h"
#include "platform/dbe/ntx_format.h"

namespace pyx::dbe {

using namespace ntxfile;

// ---- Building a whole file ---------------------------------------------------

void NtxIndex::build(const std::string& path, const NtxHeader& h, const std::string& keys,
                     const std::vector<uint32_t>& recnos) {
    // The keys lie back to back in one string, ks bytes each and in the same order as recnos, so
    // entry i has its key at i * ks. Everything below moves indexes of entries and copies a key
    // only when its page is filled.
    const int ks = h.keySize;
    if (ks < 1 || ks > 256) os::failCode(EG_DATAWIDTH, 0, "invalid key size", path, "ORDCREATE");
    // An expression may have 255 bytes at most, since putText keeps one byte of the 256-byte
    // header field for the closing zero and would cut a longer text short.
    if (h.keyExpr.size() >= size_t(kExprMax) || h.forExpr.size() >= size_t(kExprMax))
        os::failCode(xb::EG_ARG, 0, "expression too long for an index", path, "ORDCREATE");
    const int max = maxItemsFor(ks);
    const int itemSize = ks + 8;
    const size_t n = recnos.size();
    // Sorted on the first eight key bytes as a number, then on the rest.
    struct SortItem {
        uint64_t pre;
        uint32_t idx;
    };
    const char* kb = keys.data();
    const bool desc = h.descending;
    std::vector<SortItem> items(n);
    // A key shorter than eight bytes is padded with zeros on the right, so the two-byte key 41 42
    // gives 0x4142000000000000. The first byte ends up highest, which makes number order equal to
    // unsigned byte order.
    const int preLen = std::min(ks, 8);
    for (size_t i = 0; i < n; ++i) {
        const unsigned char* k = reinterpret_cast<const unsigned char*>(kb + i * size_t(ks));
        uint64_t v = 0;
        for (int j = 0; j < 8; ++j) v = (v << 8) | (j < preLen ? k[j] : 0);
        // Inverting the number turns its order round, so a descending index needs no separate
        // comparison for the prefix.
        items[i] = SortItem{desc ? ~v : v, uint32_t(i)};
    }
    std::sort(items.begin(), items.end(), [&](const SortItem& a, const SortItem& b) {
        if (a.pre != b.pre) return a.pre < b.pre;
        if (ks > 8) {
            int c = std::memcmp(kb + size_t(a.idx) * ks + 8, kb + size_t(b.idx) * ks + 8, size_t(ks - 8));
            if (c != 0) return desc ? c > 0 : c < 0;
        }
        // Equal keys stand in ascending record order even in a descending index. This must agree
        // with cmpEntry, or later searches would miss entries.
        return recnos[a.idx] < recnos[b.idx];
    });
    std::vector<uint32_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = items[i].idx;
    items = {};
    // After the sort equal keys are neighbours with the lowest record number first, and that is
    // the one kept. Each key is compared with the last one kept, at w - 1.
    if (h.unique && n > 1) {
        size_t w = 1;
        for (size_t i = 1; i < n; ++i)
            if (std::memcmp(kb + size_t(order[i]) * ks, kb + size_t(order[w - 1]) * ks, size_t(ks)) != 0)
                order[w++] = order[i];
        order.resize(w);
    }

    struct BItem {
        uint32_t child;
        uint32_t idx;  // entry index into keys/recnos
    };
    // Keep the old file open to tell its other readers that it was replaced.
    os::Fd old(::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    const auto fill = [&](int fd, const std::string& tmp) {
        // Pages go out in the order they are made, a chunk at a time.
        constexpr size_t kChunk = 256;
        std::vector<unsigned char> buf(kChunk * kPage);
        size_t inBuf = 0;
        // Page 0 is left for the header, so tree pages start at kPage. nextOff is the offset the
        // next page will have in the file, while bufAt is where the buffered chunk will be
        // written.
        uint32_t nextOff = kPage;
        off_t bufAt = kPage;
        auto flushBuf = [&] {
            if (inBuf) os::pwriteAll(fd, buf.data(), inBuf * kPage, bufAt, tmp);
            bufAt += off_t(inBuf * kPage);
            inBuf = 0;
        };
        auto newPage = [&](const BItem* items, int cnt, uint32_t right) -> uint32_t {
            if (inBuf == kChunk) flushBuf();
            unsigned char* p = &buf[inBuf * kPage];
            ++inBuf;
            std::memset(p, 0, kPage);
            wr16(p, uint16_t(cnt));
            int base = 2 + 2 * (max + 1);
            // All max + 1 offsets are filled in, used or not, because insertAt takes the place for
            // a new item from the first spare slot. With max 4 the items start at 2 + 2 * 5 = 12.
            for (int j = 0; j <= max; ++j) wr16(p + 2 + 2 * j, uint16_t(base + j * itemSize));
            for (int i = 0; i < cnt; ++i) {
                unsigned char* it = p + base + i * itemSize;
                wr32(it, items[i].child);
                wr32(it + 4, recnos[items[i].idx]);
                std::memcpy(it + 8, kb + size_t(items[i].idx) * ks, size_t(ks));
            }
            // The slot after the last item carries only a child: the subtree with everything
            // beyond the last key, or 0 in a leaf.
            wr32(p + base + cnt * itemSize, right);
            uint32_t off = nextOff;
            nextOff += kPage;
            return off;
        };

        std::vector<BItem> level(order.size());
        for (size_t i = 0; i < order.size(); ++i) level[i] = BItem{0, order[i]};
        uint32_t trailing = 0;
        uint32_t root = 0;
        // Each round writes one level from left to right and collects the separators that form the
        // level above. It ends when a level fits in one page, which becomes the root; with no
        // entries at all that is a single empty leaf.
        for (;;) {
            const size_t m = level.size();
            if (m <= size_t(max)) {
                root = newPage(level.data(), int(m), trailing);
                break;
            }
            // One entry between each two pages moves up, so pages - 1 entries are not stored on
            // this level. With max 4 and 10 entries there are 15 / 5 = 3 pages; 8 entries remain,
            // spread as 3, 3 and 2, and 2 move up.
            const size_t pages = (m + 1 + size_t(max)) / size_t(max + 1);
            const size_t perPage = (m - (pages - 1)) / pages;
            const size_t extra = (m - (pages - 1)) % pages;
            std::vector<BItem> up;
            up.reserve(pages);
            size_t at = 0;
            uint32_t last = 0;
            for (size_t pg = 0; pg < pages; ++pg) {
                size_t cnt = perPage + (pg < extra ? 1 : 0);
                if (pg + 1 < pages) {
                    // The separator's old child holds keys below it, so it becomes the right child
                    // of this page. The separator itself goes up with this page as its new child.
                    uint32_t off = newPage(&level[at], int(cnt), level[at + cnt].child);
                    up.push_back(BItem{off, level[at + cnt].idx});
                    at += cnt + 1;
                } else {
                    last = newPage(&level[at], int(m - at), trailing);
                }
            }
            level.swap(up);
            // The last page has no separator after it, so it is handed on as the right child of
            // the last page one level up.
            trailing = last;
        }
        flushBuf();
        unsigned char hdr[kPage];
        // The header comes last because the root offset is known only now. The counter starts at
        // the even value 2, as nextInLeaf refuses an odd one.
        composeHeader(hdr, h, root, 0, 2, int64_t(order.size()), false);
        os::pwriteAll(fd, hdr, kPage, 0, tmp);
        return true;
    };
    auto r = xb::writeAtomically(path, fill);
    if (!r) os::failReplace(r, xb::EG_CREATE, "cannot create index", path, "ORDCREATE");
    if (old) {
        // The descriptor still refers to the replaced file, so this marks the header that readers
        // holding it open go on seeing, not the new one.
        os::lock(old.get(), F_WRLCK, os::kLockBase, 1, true);
        unsigned char hb[kPage];
        if (os::preadSome(old.get(), hb, kPage, 0, path) == size_t(kPage)) {
            // This gives the next even number above the old counter, whether that was even or odd:
            // both 6 and 7 become 8. The value changes in either case, so pages cached under the
            // old one no longer match.
            uint32_t c = (rd32(hb + kOffCounter) | 1) + 1;
            wr16(hb + 2, uint16_t(rd16(hb + 2) + 1));
            wr32(hb + kOffCounter, c);
            hb[kOffReplaced] = 1;
            os::pwriteAll(old.get(), hb, kPage, 0, path);
        }
        os::unlock(old.get(), os::kLockBase, 1);
    }
}

}  // namespace pyx::dbe
