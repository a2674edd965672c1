// The program's bitmaps: every id the windows name is there at its size, is
// found by the default resolver, and keys out its clear ground.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <QPixmap>

#include "platform/gui/bitmap.h"
#include "support/guitest.h"
#include "support/temp_dir.h"

namespace pyx::gui::test {
namespace {

class BitmapResourceTest : public GuiTest {
protected:
    void TearDown() override {
        setBitmapResolver({});
        GuiTest::TearDown();
    }
};

struct Expect {
    int first, last;
    Size size;
};
// The ids and sizes the windows are laid out for.
const Expect kBitmaps[] = {
    {1, 1, {32, 32}},       {2, 2, {128, 64}},      {3, 3, {250, 100}},     {68, 68, {60, 61}},
    {201, 236, {48, 48}},   {301, 307, {72, 72}},   {308, 310, {18, 30}},   {311, 314, {72, 72}},
    {5, 7, {48, 48}},       {74, 74, {14, 14}},     {90, 95, {17, 20}},     {96, 98, {20, 20}},
    {121, 121, {42, 42}},   {122, 122, {48, 48}},   {67, 67, {60, 20}},     {350, 413, {24, 24}},
    {432, 437, {24, 24}},   {441, 446, {24, 24}},   {450, 452, {24, 24}},
};

TEST_F(BitmapResourceTest, EveryIdTheWindowsNameIsThereAtItsSize) {
    for (const Expect& e : kBitmaps)
        for (int id = e.first; id <= e.last; ++id) {
            XbpBitmap b;
            ASSERT_TRUE(b.load(id)) << "bitmap " << id;
            EXPECT_EQ(b.size(), e.size) << "bitmap " << id;
        }
    XbpBitmap none;
    EXPECT_FALSE(none.load(237));
    EXPECT_TRUE(none.isEmpty());
}

TEST_F(BitmapResourceTest, TheToolbarPicturesHaveAClearGroundAndADrawnGlyph) {
    // The toolbars key out colour 4; the corners are ground, the middle is not.
    for (int id : {201, 228, 234, 301, 312}) {
        XbpBitmap b;
        ASSERT_TRUE(b.load(id));
        b.transparentClr = 4;
        QImage img = b.drawable();
        EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0) << id;
        EXPECT_EQ(qAlpha(img.pixel(img.width() / 2, img.height() / 2)), 255) << id;
    }
    // Normal, highlighted and pressed pictures differ.
    XbpBitmap n, h, p;
    ASSERT_TRUE(n.load(205) && h.load(206) && p.load(207));
    EXPECT_NE(n.image(), h.image());
    EXPECT_NE(h.image(), p.image());
}

TEST_F(BitmapResourceTest, AResolverSetReplacesTheFiles) {
    QPixmap red(3, 2);
    red.fill(Qt::red);
    setBitmapResolver([&](int id) { return id == 7000 ? red : QPixmap(); });
    XbpBitmap b;
    EXPECT_TRUE(b.load(7000));
    EXPECT_EQ(b.size(), (Size{3, 2}));
    EXPECT_FALSE(b.load(201));  // the files are not looked at
    EXPECT_TRUE(b.isEmpty());
    setBitmapResolver({});
    EXPECT_TRUE(b.load(201));
}

TEST_F(BitmapResourceTest, TheResourceDirectoryOfTheEnvironmentComesFirst) {
    const std::string tmpl = pyx::test::makeTempDir("pyx-bitmaps-test-");
    ASSERT_FALSE(tmpl.empty());
    const std::string dir = tmpl;
    std::filesystem::create_directories(dir + "/bitmaps");
    QImage img(5, 4, QImage::Format_RGB32);
    img.fill(Qt::green);
    ASSERT_TRUE(img.save(QString::fromStdString(dir + "/bitmaps/201.png")));
    const char* before = std::getenv("PYX_RESOURCES");
    const std::string saved = before ? before : "";
    ::setenv("PYX_RESOURCES", dir.c_str(), 1);
    XbpBitmap b;
    EXPECT_TRUE(b.load(201));
    EXPECT_EQ(b.size(), (Size{5, 4}));
    EXPECT_TRUE(b.load(202));  // not there: the program's own
    EXPECT_EQ(b.size(), (Size{48, 48}));
    if (before)
        ::setenv("PYX_RESOURCES", saved.c_str(), 1);
    else
        ::unsetenv("PYX_RESOURCES");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pyx::gui::test
