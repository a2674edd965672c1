// The slot of the window shown now, without a window: a stand-in counts the
// calls that would bring a real one to the front, and its destructor says
// when the owning slot deletes it.
#include "ui/shown.h"

#include <gtest/gtest.h>

namespace pyx {
namespace {

struct FakeWindow {
    int fronted = 0;
    int* deleted = nullptr;
    void toFront() { ++fronted; }
    ~FakeWindow() {
        if (deleted) ++*deleted;
    }
};

TEST(Shown, HoldsTheWindowSetUntilCleared) {
    Shown<FakeWindow> slot;
    EXPECT_EQ(slot.get(), nullptr);
    EXPECT_FALSE(slot);
    FakeWindow w;
    slot.set(&w);
    EXPECT_EQ(slot.get(), &w);
    EXPECT_TRUE(slot);
    slot.clear();
    EXPECT_EQ(slot.get(), nullptr);
}

TEST(Shown, ClearIfForgetsOnlyTheWindowHeld) {
    Shown<FakeWindow> slot;
    FakeWindow older, newer;
    slot.set(&newer);
    slot.clearIf(&older);  // an older window closing late leaves the newer one
    EXPECT_EQ(slot.get(), &newer);
    slot.clearIf(&newer);
    EXPECT_EQ(slot.get(), nullptr);
    slot.clearIf(&newer);  // twice is harmless
    EXPECT_EQ(slot.get(), nullptr);
}

TEST(Shown, ToFrontBringsTheShownWindowForwardAndSaysWhetherThereWasOne) {
    Shown<FakeWindow> slot;
    EXPECT_FALSE(slot.toFront());
    FakeWindow w;
    slot.set(&w);
    EXPECT_TRUE(slot.toFront());
    EXPECT_TRUE(slot.toFront());
    EXPECT_EQ(w.fronted, 2);
    slot.clear();
    EXPECT_FALSE(slot.toFront());
    EXPECT_EQ(w.fronted, 2);
}

TEST(OwnedShown, DeleteLastDeletesTheWindowHeldAndEmptiesTheSlot) {
    int deleted = 0;
    OwnedShown<FakeWindow> slot;
    slot.deleteLast();  // nothing held yet
    EXPECT_EQ(deleted, 0);
    auto* first = new FakeWindow{0, &deleted};
    EXPECT_EQ(slot.set(first), first);
    EXPECT_EQ(slot.get(), first);
    EXPECT_EQ(slot->fronted, 0);
    slot.deleteLast();
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(slot.get(), nullptr);
    EXPECT_FALSE(slot);
    slot.set(new FakeWindow{0, &deleted});
    slot.deleteLast();
    EXPECT_EQ(deleted, 2);
}

}  // namespace
}  // namespace pyx
