// The environment reader with any BOOTDIR: input = PC, then the value; an
// input without a 0x00 ending the PC has no BOOTDIR at all.
#include <string.h>

#include <string>

#include "bootclass.h"
#include "parser_pc.h"
#include "readers.h"
#include "reference.h"
#include "settings_check.h"

namespace {

void read_env(void* boot) { zelka::checkenv(*static_cast<zelka::BootClass*>(boot)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t at = parserpc::take_pc(data, size);
    mempc::Pc& pc = mempc::machine();
    size_t used;
    if (at > 0 && data[at - 1] == 0) pc.env["BOOTDIR"] = parserpc::take_text(data + at, size - at, &used);

    zelka::BootClass* boot = new zelka::BootClass;
    int status = -1;
    bool returned = parserpc::run(read_env, boot, &status);

    FUZZ_CHECK(returned);
    check_record(*boot);
    FUZZ_CHECK(mempc::record().out.empty() && mempc::record().err.empty());
    FUZZ_CHECK(ref::read_env(pc.paths(), pc.env_value("BOOTDIR")) == boot->BootDir);
    FUZZ_CHECK(boot->BootType == zelka::WARM && boot->BootName[0] == 0 && boot->Prompt == zelka::FALSE &&
               boot->DelayTime == 5000);
    delete boot;
    return 0;
}
