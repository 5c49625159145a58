// What the end of the process needs of the break handling.
#ifndef ZELKA_DOS_BREAKS_H
#define ZELKA_DOS_BREAKS_H

namespace zelka {

// Puts back the int 1Bh vector catch_breaks() replaced, if it did.
void release_breaks();

}  // namespace zelka

#endif
