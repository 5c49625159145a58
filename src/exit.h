// Program end with a status.
#ifndef ZELKA_EXIT_H
#define ZELKA_EXIT_H

namespace zelka {

// Writes out everything held for the console streams, then ends the program
// with the status's low 8 bits as exit code.
[[noreturn]] void exit(int status);

}  // namespace zelka

#endif
