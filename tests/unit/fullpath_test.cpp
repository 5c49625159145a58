#include <cstring>
#include <string>

#include "fullpath.h"
#include "unit_fixture.h"

namespace {

// C: is current with C:\WORK as its directory; D: sits at its root; Q: is no drive.
class FullPath : public InMemoryPc {
protected:
    void SetUp() override {
        InMemoryPc::SetUp();
        pc().cwd = "WORK";
        pc().drives |= 1u << 3;
    }
};

const std::string FAILS = "(fails)";

TEST_F(FullPath, ResolvesLikeDos) {
    struct {
        std::string in;
        std::string out;
    } const cases[] = {
        {"", "C:\\WORK"},
        {"PAIRS", "C:\\WORK\\PAIRS"},
        {".", "C:\\WORK"},
        {"..", "C:\\"},
        {"..\\..", FAILS},
        {"c:\\pairs", "c:\\pairs"},
        {"c:pairs", "C:\\WORK\\pairs"},
        {"C:", "C:\\WORK"},
        {"D:", "D:\\"},
        {"d:x", "D:\\x"},
        {"\\X", "C:\\X"},
        {"/X/Y", "C:/X/Y"},
        {"C:\\A\\.\\B", "C:\\A\\B"},
        {"C:\\A\\..\\B", "C:\\B"},
        {"C:\\A\\..", "C:\\"},
        {"C:\\..", FAILS},
        {"C:\\A\\..\\..\\B", FAILS},
        {"C:\\A\\\\B", "C:\\A\\\\B"},
        {"C:\\A\\", "C:\\A"},
        {"C:\\A/", "C:\\A"},
        {"C:\\A\\\\", "C:\\A\\"},
        {"C:\\A\\\\..", "C:\\A"},
        {"C:\\A\\\\B\\..", "C:\\A"},
        {"C:\\", "C:\\"},
        {"C:\\.\\", "C:\\"},
        {"C:\\...", "C:\\..."},
        {"C:\\A.B\\.C", "C:\\A.B\\.C"},
        {"Q:X", FAILS},
        {"Q:", FAILS},
        {"Q:\\X", "Q:\\X"},
        {"1:X", "C:\\WORK\\1:X"},
        {"C:\\" + std::string(77, 'x'), FAILS},
        {"C:\\" + std::string(76, 'x'), "C:\\" + std::string(76, 'x')},
        {"C:\\" + std::string(300, 'x') + "\\..\\END", "C:\\END"},
        {"C:\\" + [] { std::string s; for (int i = 0; i < 500; ++i) s += "X\\..\\"; return s; }() + "END",
         "C:\\END"},
    };
    for (const auto& c : cases) {
        char out[80];
        memset(out, '#', sizeof out);
        char* r = zelka::_fullpath(out, c.in.c_str(), 80);
        std::string label = c.in.size() > 40 ? c.in.substr(0, 40) + "..." : c.in;
        if (c.out == FAILS) {
            EXPECT_EQ(nullptr, r) << label;
            EXPECT_EQ(std::string(80, '#'), std::string(out, 80)) << label << ": written on failure";
        } else {
            EXPECT_EQ(out, r) << label;
            EXPECT_EQ(c.out, std::string(out)) << label;
        }
    }
}

TEST_F(FullPath, RootOfTheCurrentDriveGetsNoSecondBackslash) {
    pc().cwd = "";
    char out[80];
    EXPECT_STREQ("C:\\", zelka::_fullpath(out, "", 80));
    EXPECT_STREQ("C:\\PAIRS", zelka::_fullpath(out, "PAIRS", 80));
}

TEST_F(FullPath, InputAndOutputMayBeOneBuffer) {
    char buf[80] = "PAIRS\\..\\CFG";
    EXPECT_EQ(buf, zelka::_fullpath(buf, buf, 80));
    EXPECT_STREQ("C:\\WORK\\CFG", buf);
}

}  // namespace
