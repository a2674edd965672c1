/*
 * Keeps one provider pointer per thread and stores it without taking ownership.
 */
#include "platform/xbase/fields.h"

namespace pyx::xb {

namespace {
thread_local FieldProvider* tProvider = nullptr;
}

FieldProvider* fieldProvider() { return tProvider; }
void setFieldProvider(FieldProvider* p) { tProvider = p; }

}  // namespace pyx::xb
