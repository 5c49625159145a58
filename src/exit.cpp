#include "exit.h"

#include "platform.h"
#include "stream.h"

namespace zelka {

void exit(int status) {
    flush_all();
    end_process(status & 0xFF);
}

}  // namespace zelka
