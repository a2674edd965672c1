#pragma once
// Fixture of the booking tests: the tables of support/booking_tables.h, and
// message boxes answered and recorded on Qt's offscreen platform.
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/answered_boxes.h"
#include "support/booking_tables.h"
#include "support/data_dir.h"
#include "support/fixture_texts.h"
#include "support/guitest.h"
#include "support/lock_holder.h"
#include "support/test_clock.h"

#include "app/permissions.h"
#include "bookings/register.h"
#include "common/texts.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/lang/lang.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/runtime.h"
#include "records/names.h"
#include "records/pack.h"
#include "records/tebook.h"
#include "records/zebook.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "tables/prompt.h"

namespace pyx::test {

// The tables of tests/support/booking_tables.h, with the functions the
// windows call by name and message boxes on Qt's offscreen platform.
class BookingsTest : public BookingTables {
protected:
    static void SetUpTestSuite() { gui::ensureApplication(); }

    void SetUp() override {
        BookingTables::SetUp();
        app::registerRightsFunctions();
        bookings::registerFolder();
    }
    void released() override { gui::test::discard(); }
};

// Answers every message box that comes up while it lives, records it and
// presses the button choose picks (by text; empty: the default button).
using Boxes = AnsweredBoxes;

// The texts of the program's language for a key, as a message box shows them.
inline QString qtext(const std::string& cp850) { return QString::fromStdString(xb::cp850ToUtf8(cp850)); }

}  // namespace pyx::test
