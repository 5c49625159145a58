// Lets a blocking call of the host backend wait without missing a break
// that arrives just before it starts.
#ifndef ZELKA_HOST_BREAKS_H
#define ZELKA_HOST_BREAKS_H

#include <signal.h>

namespace zelka {
namespace host {

// Blocks the break signals; `previous` receives the mask to wait with
// (ppoll, sigtimedwait-free waits) and to restore afterwards.
void block_breaks(sigset_t& previous);

}  // namespace host
}  // namespace zelka

#endif
