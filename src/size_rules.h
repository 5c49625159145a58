// How this code keeps ZELKA.COM within its 8,192 bytes (a test holds it
// there), stated here once; the places that follow a rule name this file.
//
// ZELKA.COM is 32-bit code run in real-address mode (g++ -m16 -Oz): every
// instruction on 32-bit data or through a 32-bit address carries a prefix
// byte, and a stack frame past 127 bytes is reached only through four-byte
// displacements, while static data is reached by two-byte absolute
// addresses. Hence:
//
// 1. Work texts, buffers and records, and a local whose address is handed
//    on (main's cpycnt), are static storage, not locals: each access is then
//    shorter, and the frames stay small. Each is written before it is read,
//    since test programs run main many times in one process. Which locals
//    gain was measured (main's key code does not).
// 2. Storage that starts as zeros is kept out of initialised records (the
//    stream buffers are arrays of their own), so that it stays in the BSS
//    instead of the program file.
// 3. A text that ends another is a pointer to a literal (messages.h), so that
//    the linker keeps one copy of it.
// 4. One loop serves where two would do the same work (text_copy is an
//    append to the empty text; the help texts are packed, messages.cpp).
//
// The Linux build compiles the same source, so it follows them too.
#ifndef ZELKA_SIZE_RULES_H
#define ZELKA_SIZE_RULES_H
#endif
