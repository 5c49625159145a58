// The environment reader with any BOOTDIR: input = PC, then the value; an
// input without a 0x00 ending the PC has no BOOTDIR at all.
#include <string.h>

#include <string>

#include "bootclass.h"
#include "fuzz_platform.h"
#include "readers.h"
#include "reference.h"
#include "settings_check.h"

namespace {

void read_env(void* boot) { zelka::checkenv(*static_cast<zelka::BootClass*>(boot)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t at = fuzzpc::take_pc(data, size);
    fuzzpc::Pc& pc = fuzzpc::pc();
    size_t used;
    pc.has_bootdir = at > 0 && data[at - 1] == 0;
    pc.bootdir = fuzzpc::take_text(data + at, size - at, &used);

    zelka::BootClass* boot = new zelka::BootClass;
    int status = -1;
    bool returned = fuzzpc::run(read_env, boot, &status);

    FUZZ_CHECK(returned);
    check_record(*boot);
    FUZZ_CHECK(pc.console[1].empty() && pc.console[2].empty());
    FUZZ_CHECK(ref::read_env(pc.has_bootdir, pc.bootdir) == boot->BootDir);
    FUZZ_CHECK(boot->BootType == zelka::WARM && boot->BootName[0] == 0 && boot->Prompt == zelka::FALSE &&
               boot->DelayTime == 5000);
    delete boot;
    return 0;
}
