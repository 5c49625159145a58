/* The least a Linux process can do for a ZELKA /NOBOOT run's two copies,
 * with no C library at all: static, its own entry point, the system calls
 * made directly. The same open, read, write and close calls as floor.c,
 * without the C library's start-up and exit.
 *
 *   zelka_rawfloor SOURCE1 DEST1 SOURCE2 DEST2
 *
 * x86-64 Linux only; built with -nostdlib -static.
 */
enum { SYS_READ = 0, SYS_WRITE = 1, SYS_OPEN = 2, SYS_CLOSE = 3, SYS_EXIT_GROUP = 231 };
enum { O_RDONLY_ = 0, O_WRONLY_CREAT_TRUNC = 01 | 0100 | 01000 };

static long syscall3(long n, long a, long b, long c) {
    long r;
    __asm__ volatile("syscall" : "=a"(r) : "a"(n), "D"(a), "S"(b), "d"(c) : "rcx", "r11", "memory");
    return r;
}

static char buffer[64 * 1024];

static int copy(const char* source, const char* dest) {
    long in = syscall3(SYS_OPEN, (long)source, O_RDONLY_, 0);
    if (in < 0) return 1;
    long out = syscall3(SYS_OPEN, (long)dest, O_WRONLY_CREAT_TRUNC, 0666);
    if (out < 0) return 1;
    long n;
    while ((n = syscall3(SYS_READ, in, (long)buffer, sizeof buffer)) > 0) {
        if (syscall3(SYS_WRITE, out, (long)buffer, n) != n) return 1;
    }
    syscall3(SYS_CLOSE, in, 0, 0);
    return syscall3(SYS_CLOSE, out, 0, 0) != 0 || n < 0;
}

/* Called from _start with the initial stack: argc, then argv. */
__attribute__((used, noreturn)) static void start(long* stack) {
    long argc = stack[0];
    char** argv = (char**)(stack + 1);
    int status = argc != 5 ? 2 : copy(argv[1], argv[2]) | copy(argv[3], argv[4]);
    for (;;) syscall3(SYS_EXIT_GROUP, status, 0, 0);
}

__asm__(".text\n.globl _start\n_start:\n"
        "\txor %ebp, %ebp\n"
        "\tmov %rsp, %rdi\n"
        "\tand $-16, %rsp\n"
        "\tcall start\n"
        "\thlt\n");
