/*
 * Stores the notice sink; notify calls a local copy, or does nothing without one.
 */
#include "common/notices.h"

#include "platform/xbase/hook.h"

namespace pyx {

namespace {
xb::SettableHook<NoticeSink> gSink;
}  // namespace

void setNoticeSink(NoticeSink sink) { gSink.set(std::move(sink)); }

void notify(const Notice& notice) {
    if (const NoticeSink s = gSink.get()) s(notice);
}

}  // namespace pyx
