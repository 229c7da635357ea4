// The harness's own cost: a program that clears the screen, draws its marker and ends.

#include <unistd.h>

int main() {
    static const char kFrame[] = "\033[H\033[2JREADY\r\n";
    return write(STDOUT_FILENO, kFrame, sizeof kFrame - 1) < 0 ? 1 : 0;
}
