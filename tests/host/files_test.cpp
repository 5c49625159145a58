// The host backend's answers, called directly: about open files (the size
// of an open file, whatever has been read of it, and whether a name names
// it, on the PC folder (C:) and on a floppy image (D:, and E: the same
// image)), and the DOS the PC folder's DOS.TXT names.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "disk_image.h"
#include "test_files.h"
#include "platform.h"

namespace {

std::string pc_folder;

std::string bytes(size_t n) {
    std::string s(n, 0);
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 23);
    return s;
}

void put_host(const std::string& c_path, const std::string& text) {
    std::ofstream(pc_folder + "/C/" + c_path, std::ios::binary) << text;
}

// Reads up to n bytes in the program's 1 KiB reads.
std::string read_some(int h, size_t n) {
    std::string got;
    char buf[1024];
    while (got.size() < n) {
        const uint16_t want = static_cast<uint16_t>(std::min(sizeof buf, n - got.size()));
        const int32_t r = zelka::file_read(h, buf, want);
        if (r <= 0) break;
        got.append(buf, static_cast<size_t>(r));
    }
    return got;
}

// A part read, then sized: the whole file, and the next read begins at its
// start again; so for a file past the host's 256 KiB read buffer too.
TEST(HostFiles, AnOpenFileIsSizedWholeAndReadAgainFromItsStart) {
    struct {
        const char* path;
        size_t size;
        size_t read_first;
    } const cases[] = {
        {"C:\\SIZED.TXT", 300000, 0},      {"C:\\SIZED.TXT", 300000, 1024},
        {"C:\\SIZED.TXT", 300000, 270000}, {"C:\\SIZED.TXT", 300000, 300000},
        {"D:\\SIZED.TXT", 5000, 0},        {"D:\\SIZED.TXT", 5000, 2048},
        {"D:\\SIZED.TXT", 5000, 5000},
    };
    for (const auto& c : cases) {
        const std::string label = std::string(c.path) + " after " + std::to_string(c.read_first);
        const int h = zelka::file_open_read(c.path);
        ASSERT_GE(h, 0) << label;
        EXPECT_EQ(c.read_first, read_some(h, c.read_first).size()) << label;
        EXPECT_EQ(static_cast<int32_t>(c.size), zelka::file_size(h)) << label;
        EXPECT_EQ(bytes(c.size), read_some(h, c.size + 1)) << label;
        EXPECT_TRUE(zelka::file_close(h)) << label;
    }
}

// The size is the file's now, as the reads find it.
TEST(HostFiles, AnOpenFileThatGrewIsSizedAsItIsNow) {
    put_host("GROWN.TXT", "abc");
    const int h = zelka::file_open_read("C:\\GROWN.TXT");
    ASSERT_GE(h, 0);
    put_host("GROWN.TXT", "abcdefgh");
    EXPECT_EQ(8, zelka::file_size(h));
    EXPECT_EQ("abcdefgh", read_some(h, 100));
    EXPECT_TRUE(zelka::file_close(h));
}

TEST(HostFiles, AHandleOpenForWritingOrClosedHasNoSize) {
    const int w = zelka::file_open_write("C:\\WRITTEN.TXT");
    ASSERT_GE(w, 0);
    EXPECT_EQ(-1, zelka::file_size(w));
    EXPECT_TRUE(zelka::file_close(w));
    EXPECT_EQ(-1, zelka::file_size(w));
    EXPECT_EQ(-1, zelka::file_size(-1));
}

// Every name of a file names one file with it; names of others do not.
TEST(HostFiles, AFileIsKnownByEveryNameOfIt) {
    struct {
        const char* open;
        const char* name;
        bool same;
    } const cases[] = {
        {"C:\\A.TXT", "C:\\A.TXT", true},
        {"C:\\A.TXT", "c:\\a.txt", true},
        {"C:\\A.TXT", "C:/SUB/../A.TXT", true},
        {"C:\\A.TXT", "C:\\LINK.TXT", true},  // a hard link
        {"C:\\A.TXT", "C:\\B.TXT", false},
        {"C:\\A.TXT", "C:\\MISSING.TXT", false},
        {"C:\\A.TXT", "C:\\SUB", false},
        {"C:\\A.TXT", "D:\\A.TXT", false},    // another disk
        {"C:\\A.TXT", "Q:\\A.TXT", false},    // no such drive
        {"D:\\A.TXT", "D:\\A.TXT", true},
        {"D:\\A.TXT", "d:\\sub\\..\\a.txt", true},
        {"D:\\A.TXT", "E:\\A.TXT", true},     // E: is the same image
        {"D:\\A.TXT", "D:\\B.TXT", false},
        {"D:\\A.TXT", "D:\\MISSING.TXT", false},
        {"D:\\A.TXT", "C:\\A.TXT", false},
        {"D:\\A.TXT", "D:\\*.TXT", false},
    };
    for (const auto& c : cases) {
        const std::string label = std::string(c.open) + " and " + c.name;
        EXPECT_EQ(c.same, zelka::names_one_file(c.open, c.name)) << label;
        EXPECT_EQ(c.same, zelka::names_one_file(c.name, c.open)) << label << ", the other way round";
    }
}

// The directory entry of a file just written, on both kinds of drive.
TEST(HostFiles, AClosedFileIsSizedByItsEntry) {
    for (const char* path : {"C:\\NEW.TXT", "D:\\NEW.TXT"}) {
        const int w = zelka::file_open_write(path);
        ASSERT_GE(w, 0) << path;
        EXPECT_EQ(5, zelka::file_write(w, "12345", 5)) << path;
        EXPECT_TRUE(zelka::file_close(w)) << path;
        EXPECT_EQ(5, zelka::entry_size(path)) << path;
    }
    for (const char* path : {"C:\\SUB", "C:\\MISSING.TXT", "D:\\SUB", "D:\\MISSING.TXT", "D:\\*.TXT", "Q:\\A.TXT"}) {
        EXPECT_EQ(-1, zelka::entry_size(path)) << path;
    }
}

// DOS.TXT as people write it: a byte order mark, blanks, tabs or empty lines
// before the word, CR LF, any case, punctuation or a version after it.
TEST(HostDosTxt, NamesTheDosByItsFirstWord) {
    const char* const FD = "FDCONFIG.SYS";
    const char* const D = "DCONFIG.SYS";
    struct {
        const char* label;
        std::string text;
        const char* own_config;  // nullptr: no startup file of its own (MS-DOS, DOSBox's)
        bool reads_startup_files;  // false: DOSBox's own DOS
    } const cases[] = {
        {"the word alone", "FreeDOS", FD, true},
        {"a comma and a version", "FreeDOS,1.3", FD, true},
        {"blanks before, lower case, a version, CR LF", "  freedos 1.3\r\n", FD, true},
        {"a tab before", "\tFREEDOS\r\n", FD, true},
        {"empty lines before", "\r\n\r\nFreeDOS\r\n", FD, true},
        {"a version straight after", "FreeDOS1.3", FD, true},
        {"a byte order mark and a version", "\xEF\xBB\xBF" "DR-DOS 7.03", D, true},
        {"a byte order mark, a tab, lower case", "\xEF\xBB\xBF\tdr-dos\r\n", D, true},
        {"a full stop after", "DR-DOS.", D, true},
        {"DOSBox with a byte order mark and a version", "\xEF\xBB\xBF  dosbox 0.74\r\n", nullptr, false},
        {"MS-DOS", "MS-DOS 6.22\r\n", nullptr, true},
        {"a longer word that begins with FreeDOS", "FreeDOSish", nullptr, true},
        {"a word before it", "my FreeDOS", nullptr, true},
        {"a byte order mark alone", "\xEF\xBB\xBF", nullptr, true},
        {"an empty file", "", nullptr, true},
        {"blanks alone", "  \t\r\n", nullptr, true},
    };
    const std::string path = pc_folder + "/DOS.TXT";
    for (const auto& c : cases) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
        const char* got = zelka::own_config_name();
        EXPECT_EQ(std::string(c.own_config ? c.own_config : "(none)"), std::string(got ? got : "(none)")) << c.label;
        EXPECT_EQ(c.reads_startup_files, zelka::dos_reads_startup_files()) << c.label;
    }
    ::unlink(path.c_str());
    EXPECT_EQ(nullptr, zelka::own_config_name()) << "no DOS.TXT";
    EXPECT_TRUE(zelka::dos_reads_startup_files()) << "no DOS.TXT";
}

// The PC is set up before the backend's first call, which reads the
// environment once: C: a folder, D: and E: one floppy image.
class HostPc : public ::testing::Environment {
public:
    void SetUp() override {
        char folder[] = "/tmp/zelka-host-files-XXXXXX";
        ASSERT_NE(nullptr, ::mkdtemp(folder));
        pc_folder = folder;
        ASSERT_EQ(0, ::mkdir((pc_folder + "/C").c_str(), 0755));
        ASSERT_EQ(0, ::mkdir((pc_folder + "/C/SUB").c_str(), 0755));
        put_host("SIZED.TXT", bytes(300000));
        put_host("A.TXT", "the file");
        put_host("B.TXT", "another");
        ASSERT_EQ(0, ::link((pc_folder + "/C/A.TXT").c_str(), (pc_folder + "/C/LINK.TXT").c_str()));
        const DiskImage image = DiskImage::floppy(pc_folder + "/d.img");
        image.put("SIZED.TXT", bytes(5000));
        image.put("A.TXT", "the file");
        image.put("B.TXT", "another");
        image.put("SUB/KEEP.TXT", "x");
        ::setenv("ZELKA_PC", folder, 1);
        ::setenv("ZELKA_D", image.path().c_str(), 1);
        ::setenv("ZELKA_E", image.path().c_str(), 1);
    }
    void TearDown() override { testfiles::remove_tree(pc_folder); }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new HostPc);
    return RUN_ALL_TESTS();
}
