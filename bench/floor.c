/* The least a Linux process can do for a ZELKA /NOBOOT run's two copies:
 * each source opened, read and written through one buffer, both closed; no
 * messages and no checks beyond the calls' own results.
 *
 *   zelka_floor SOURCE1 DEST1 SOURCE2 DEST2
 */
#include <fcntl.h>
#include <unistd.h>

static char buffer[64 * 1024];

static int copy(const char* source, const char* dest) {
    int in = open(source, O_RDONLY);
    if (in < 0) return 1;
    int out = open(dest, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (out < 0) return 1;
    ssize_t n;
    while ((n = read(in, buffer, sizeof buffer)) > 0) {
        if (write(out, buffer, (size_t)n) != n) return 1;
    }
    close(in);
    return close(out) != 0 || n < 0;
}

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    return copy(argv[1], argv[2]) | copy(argv[3], argv[4]);
}
