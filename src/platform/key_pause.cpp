#include "platform/key_pause.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace tallimo {

void PauseForKey(std::string_view prompt) {
    const int terminal = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0) {
        return;
    }
    termios saved{};
    if (::tcgetattr(terminal, &saved) != 0) {
        ::close(terminal);
        return;
    }
    for (std::size_t written = 0; written < prompt.size();) {
        const ssize_t n = ::write(terminal, prompt.data() + written, prompt.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    termios oneKey = saved;
    oneKey.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    oneKey.c_cc[VMIN] = 1;
    oneKey.c_cc[VTIME] = 0;
    // Keys typed while the child ran were meant for it, not for this question.
    ::tcsetattr(terminal, TCSAFLUSH, &oneKey);
    char key = 0;
    while (::read(terminal, &key, 1) < 0 && errno == EINTR) {
    }
    // The rest of an arrow key's or a function key's sequence arrives a moment later.
    ::usleep(50 * 1000);
    ::tcsetattr(terminal, TCSAFLUSH, &saved);
    static constexpr char kNewLine[] = "\r\n";
    [[maybe_unused]] const ssize_t ignored = ::write(terminal, kNewLine, 2);
    ::close(terminal);
}

}  // namespace tallimo
