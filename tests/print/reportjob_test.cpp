// The texts and path buffers every report job hands the generator, and the
// whole-file helpers of the print jobs, through a real directory.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "print/files.h"
#include "print/reportjob.h"
#include "support/data_dir.h"

namespace pyx::test {
namespace {

TEST(ReportJobText, PathBuffersAreFilledWithNulsAndReadBackToTheFirstNul) {
    const std::string longPath = "/usr/" + std::string(300, 'x') + ".LST";
    struct Case {
        std::string path, heldBack;
    } cases[] = {
        {"", ""},
        {"/home/u/WOB.LST", "/home/u/WOB.LST"},
        {longPath, longPath.substr(0, 255)},  // cut to fit, never longer
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.size());
        const std::string buffer = padded(c.path);
        ASSERT_EQ(buffer.size(), size_t(kPathBuffer));
        EXPECT_EQ(buffer.find_first_not_of('\0', c.heldBack.size()), std::string::npos);
        EXPECT_EQ(unpadded(buffer), c.heldBack);
    }
    // What a file dialog wrote over a longer name ends at its own NUL.
    EXPECT_EQ(unpadded(std::string("/u/A.LST\0/u/LONGER.LST", 22)), "/u/A.LST");
    EXPECT_EQ(unpadded("/u/NONUL.LST"), "/u/NONUL.LST");
}

TEST(ReportJobText, TextsReachTheGeneratorInCodePage1252) {
    EXPECT_EQ(to1252("Datei w\x84hlen"), "Datei w\xe4hlen");
    EXPECT_EQ(to1252("IC_DRUCK"), "IC_DRUCK");
}

std::string onDisk(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(PrintFiles, WholeFilesByTheNameTheTableLayerResolves) {
    const std::string dir = useFreshDataDir("pyxprintfiles");
    ASSERT_FALSE(dir.empty());
    const std::string content("label\0with a NUL\r\n", 18);

    // A new file gets its name in capitals; any case finds it again.
    ASSERT_TRUE(print::writeWhole(dir + "New.lbl", content));
    EXPECT_EQ(onDisk(dir + "NEW.LBL"), content);
    EXPECT_TRUE(print::fileExists(dir + "new.LBL"));
    std::string read;
    ASSERT_TRUE(print::readWhole(dir + "nEw.lbl", read));
    EXPECT_EQ(read, content);

    // An existing file is written over under its own name, not beside it.
    std::ofstream(dir + "Mixed.Lst") << "old and longer";
    ASSERT_TRUE(print::writeWhole(dir + "MIXED.LST", "new"));
    EXPECT_EQ(onDisk(dir + "Mixed.Lst"), "new");
    EXPECT_FALSE(std::filesystem::exists(dir + "MIXED.LST"));

    // Nothing there: no content, and no file made by the asking.
    read = "kept";
    EXPECT_FALSE(print::readWhole(dir + "GONE.LBL", read));
    EXPECT_EQ(read, "kept");
    EXPECT_FALSE(print::fileExists(dir + "GONE.LBL"));
    EXPECT_FALSE(print::writeWhole(dir + "NODIR/X.LBL", content));
    EXPECT_FALSE(std::filesystem::exists(dir + "NODIR"));

    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pyx::test
