// The command-line reader over any list of arguments of any bytes and
// lengths: input = PC, then the arguments separated by 0x00.
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "bootclass.h"
#include "parser_pc.h"
#include "readers.h"
#include "reference.h"
#include "settings_check.h"

namespace {

struct Call {
    int argc;
    char** argv;
    zelka::BootClass* boot;
};

void read_args(void* p) {
    Call* c = static_cast<Call*>(p);
    zelka::checkargs(c->argc, c->argv, *c->boot);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t at = parserpc::take_pc(data, size);
    std::vector<std::string> args;
    while (at < size) {
        size_t used;
        args.push_back(parserpc::take_text(data + at, size - at, &used));
        at += used;
    }
    std::vector<char*> argv;
    argv.push_back(parserpc::exact_copy("ZELKA"));
    for (const std::string& a : args) argv.push_back(parserpc::exact_copy(a));
    argv.push_back(nullptr);

    zelka::BootClass* boot = new zelka::BootClass;
    Call call = {static_cast<int>(argv.size() - 1), argv.data(), boot};
    int status = -1;
    bool returned = parserpc::run(read_args, &call, &status);

    ref::Settings want;
    std::string err;
    bool accepted = ref::read_args(mempc::machine().paths(), args, want, err);
    const mempc::Record& r = mempc::record();
    check_record(*boot);
    FUZZ_CHECK(returned == accepted);
    FUZZ_CHECK(r.out.empty());
    if (accepted) {
        check_accepted(*boot);
        FUZZ_CHECK(r.err.empty());
        FUZZ_CHECK(boot->BootType == want.type);
        FUZZ_CHECK(want.name == boot->BootName);
        FUZZ_CHECK(want.dir == boot->BootDir);
        FUZZ_CHECK((boot->Prompt == zelka::TRUE) == want.prompt);
        FUZZ_CHECK(boot->DelayTime == want.delay);
    } else {
        FUZZ_CHECK(status == 99);
        FUZZ_CHECK(r.err == err);
    }

    delete boot;
    for (char* a : argv) free(a);
    return 0;
}
