#include <climits>
#include <string>
#include <vector>

#include "bootclass.h"
#include "panel.h"
#include "unit_fixture.h"

namespace {

using zelka::cerr;
using zelka::cout;
using zelka::endl;
using zelka::flush;
using Writes = std::vector<std::string>;

class Streams : public InMemoryPc {
protected:
    void redirect_stdout() { pc().char_device[1] = false; }
    const Writes& out() { return rec().writes[1]; }
    const Writes& err() { return rec().writes[2]; }
};

TEST_F(Streams, ConsoleGetsEveryItemAtOnceWithCrLf) {
    cout << "a\nb" << static_cast<int32_t>(-12) << endl;
    EXPECT_EQ((Writes{"a\r\nb", "-12", "\r\n"}), out());
}

// The help screen's texts: the lead's bytes as they are (its CR LF not made
// CR CR LF), the text's newlines as CR LF, one console write for both; the
// answer is where the next packed text starts.
TEST_F(Streams, ItemOfLeadAndTextIsOneWrite) {
    const char packed[] = "a\nb\0next";
    const char* after = zelka::put_item(cerr, "\r\n   xyz", 4, packed);
    EXPECT_EQ((Writes{"\r\n  a\r\nb"}), err());
    EXPECT_EQ(packed + 4, after);
    EXPECT_EQ(packed + sizeof packed, zelka::put_item(cerr, "", 0, after));
    EXPECT_EQ((Writes{"\r\n  a\r\nb", "next"}), err());
}

TEST_F(Streams, RedirectedOutputWaitsForTheLineEnd) {
    redirect_stdout();
    cout << "one\n" << "two";
    EXPECT_TRUE(out().empty());
    cout << endl;
    EXPECT_EQ((Writes{"one\r\ntwo\r\n"}), out());
    cout << "three" << flush;
    EXPECT_EQ((Writes{"one\r\ntwo\r\n", "three"}), out());
}

TEST_F(Streams, RedirectedOutputIsWrittenIn512ByteBlocks) {
    redirect_stdout();
    cout << std::string(1100, 'x').c_str();
    EXPECT_EQ((Writes{std::string(512, 'x'), std::string(512, 'x')}), out());
    zelka::flush_all();
    EXPECT_EQ(std::string(1100, 'x'), rec().out);
}

// A block is cut at byte 512 whatever stands there: between the CR and the
// LF of a line end, or inside a number.
TEST_F(Streams, BlocksAreCutAtTheirSizeInsideLineEndsAndNumbers) {
    redirect_stdout();
    cout << (std::string(511, 'x') + "\nyz").c_str();
    EXPECT_EQ((Writes{std::string(511, 'x') + "\r"}), out());
    cout << std::string(507, 'y').c_str() << static_cast<int32_t>(-1234567);
    EXPECT_EQ((Writes{std::string(511, 'x') + "\r", "\nyz" + std::string(507, 'y') + "-1"}), out());
    cout << endl;
    EXPECT_EQ((Writes{std::string(511, 'x') + "\r", "\nyz" + std::string(507, 'y') + "-1", "234567\r\n"}), out());
}

TEST_F(Streams, ErrorItemsComeAfterWhatOutputHolds) {
    redirect_stdout();
    cout << "held";
    cerr << "e1" << "e2\n";
    EXPECT_EQ((Writes{"held"}), out());
    EXPECT_EQ((Writes{"e1", "e2\r\n"}), err());
    // Program order across both streams, as one file sees it.
    cout << "later";
    cerr << endl;
    EXPECT_EQ((Writes{"held", "later"}), out());
}

TEST_F(Streams, NumbersInPlainDecimal) {
    struct {
        int32_t value;
        const char* text;
    } const cases[] = {{0, "0"}, {7, "7"}, {-1, "-1"}, {65536, "65536"},
                       {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"}};
    for (const auto& c : cases) {
        SetUp();
        cout << c.value;
        EXPECT_EQ(c.text, rec().out);
    }
}

TEST_F(Streams, FailedWriteDropsEverythingAfter) {
    pc().faults.push_back(mempc::Fault{mempc::OUT_SHORT_AFTER, 3, ""});
    cout << "abcdef" << "ghi" << endl;
    EXPECT_EQ("abc", rec().out);
    EXPECT_EQ(Writes{"abc"}, out()) << "nothing offered after the short write";
    cerr << "still" << endl;
    EXPECT_EQ("still\r\n", rec().err);
}

TEST_F(Streams, PanelShowsTheRecord) {
    zelka::BootClass boot;
    zelka::text_copy(boot.BootName, "DOS");
    std::string head = "\r\n \xFE\xFE\xFE Zelka Info \xFE\xFE\xFE\r\nVersion 1.0a  Copyright (c) 2026 The ZELKA developers\r\n\r\n";
    struct {
        zelka::BootKind kind;
        const char* dir;
        std::string rows;
    } const cases[] = {
        {zelka::WARM, "C:\\ZELKA", "Boot Type = Warm\r\nBoot Name = DOS\r\nBoot Dir  = C:\\ZELKA\r\n"},
        {zelka::COLD, "C:\\", "Boot Type = Cold\r\nBoot Name = DOS\r\nBoot Dir  = C:\\\r\n"},
        {zelka::NOBOOT, "", "Boot Type = NoBoot\r\nBoot Name = DOS\r\nBoot Dir  = \r\n"},
    };
    for (const auto& c : cases) {
        SetUp();
        boot.SetBootType(zelka::COLD);
        boot.SetBootType(c.kind);
        zelka::text_copy(boot.BootDir, c.dir);
        EXPECT_EQ(&cout, &(cout << boot));
        EXPECT_EQ(head + c.rows, rec().out);
    }
}

}  // namespace
