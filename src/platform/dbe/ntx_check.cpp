// The NTX index: the walk that checks the tree.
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

// ---- Checking ---------------------------------------------------------------

std::string NtxIndex::walk(const std::function<void(const char* key, uint32_t recno)>& fn) {
    std::string problem;
    // A page belongs to exactly one parent. Remembering the offsets finds both a page linked twice
    // and a loop, which would otherwise be followed until the depth limit.
    std::unordered_set<uint32_t> seen;
    std::string prevKey;
    uint32_t prevRec = 0;
    bool havePrev = false;
    int leafDepth = -1;
    // Visits the subtree in key order: child i, then entry i, and at the end the right child. The
    // first problem found stops every level of the recursion, and by then fn has already been
    // given the entries before it.
    std::function<void(uint32_t, int)> rec = [&](uint32_t pg, int depth) {
        if (!problem.empty()) return;
        if (depth > kMaxDepth) {
            problem = "tree too deep";
            return;
        }
        if (!seen.insert(pg).second) {
            problem = "page reached twice";
            return;
        }
        const unsigned char* p = page(pg);
        int n = count(p);
        bool leaf = child(p, 0) == 0;
        // The loop runs to n inclusive, since the slot after the last entry holds the right child,
        // which must be zero in a leaf and nonzero in a branch like the others.
        for (int i = 0; i <= n && problem.empty(); ++i) {
            uint32_t ch = child(p, i);
            if ((ch == 0) != leaf) {
                problem = "page mixes leaf and branch items";
                return;
            }
            if (ch) {
                rec(ch, depth + 1);
                p = page(pg);  // the cache may have been trimmed
            }
            if (i < n && problem.empty()) {
                const unsigned char* it = item(p, i);
                // Key and record number together must rise strictly. The same key with records 3
                // and 5 passes, but 3 twice does not.
                if (havePrev && cmpEntry(it, prevKey.data(), prevRec) <= 0) {
                    problem = "keys out of order";
                    return;
                }
                // The key is copied because the page it came from may be gone from the cache when
                // the next entry is compared.
                prevKey.assign(reinterpret_cast<const char*>(it + 8), size_t(h_.keySize));
                prevRec = rd32(it + 4);
                havePrev = true;
                fn(prevKey.data(), prevRec);
            }
        }
        if (leaf) {
            if (leafDepth < 0) leafDepth = depth;
            else if (leafDepth != depth && problem.empty()) problem = "leaves at different depths";
        }
    };
    try {
        // An XbError thrown while reading a page, or by fn, ends the walk and is returned as its
        // text.
        rec(root_, 0);
    } catch (const xb::XbError& e) {
        if (problem.empty()) problem = e.description;
    }
    return problem;
}

}  // namespace pyx::dbe
