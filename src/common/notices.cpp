#include "common/notices.h"

#include <mutex>

namespace pyx {

namespace {
std::mutex gMu;
NoticeSink gSink;
}  // namespace

void setNoticeSink(NoticeSink sink) {
    std::lock_guard lock(gMu);
    gSink = std::move(sink);
}

void notify(const Notice& notice) {
    NoticeSink s;
    {
        std::lock_guard lock(gMu);
        s = gSink;
    }
    if (s) s(notice);
}

}  // namespace pyx
