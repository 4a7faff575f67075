#include "tools/nvd/TTerminalPassPhrase.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace nv::nvd {

namespace {

// The terminal's settings while echo is off, for the signal handler to put back.
volatile sig_atomic_t gEchoOff = 0;
int gTty = -1;
struct termios gSaved;

void RestoreAndReraise(int signal) {
  if (gEchoOff) tcsetattr(gTty, TCSAFLUSH, &gSaved);
  std::signal(signal, SIG_DFL);
  raise(signal);
}

void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

std::optional<std::string> TTerminalPassPhrase::Ask(const std::string& prompt) {
  const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return std::nullopt;

  struct termios saved;
  const bool isTerminal = tcgetattr(tty, &saved) == 0;
  if (!isTerminal) {
    close(tty);
    return std::nullopt;
  }
  const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};
  struct sigaction handler = {};
  handler.sa_handler = RestoreAndReraise;
  sigemptyset(&handler.sa_mask);
  struct sigaction previous[5];
  gTty = tty;
  gSaved = saved;
  for (int i = 0; i < 5; ++i) sigaction(signals[i], &handler, &previous[i]);

  struct termios quiet = saved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
  quiet.c_lflag |= ICANON;
  // Echo goes off before the prompt shows, so nothing typed after the prompt is echoed.
  gEchoOff = 1;
  tcsetattr(tty, TCSAFLUSH, &quiet);
  WriteAll(tty, prompt);

  std::string line;
  line.reserve(256);   // few reallocations, so few stray copies of the secret
  bool ended = false;  // a line end was read
  for (;;) {
    char c;
    const ssize_t n = read(tty, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (c == '\n') {
      ended = true;
      break;
    }
    line += c;
  }
  tcsetattr(tty, TCSAFLUSH, &saved);
  gEchoOff = 0;
  for (int i = 0; i < 5; ++i) sigaction(signals[i], &previous[i], nullptr);
  WriteAll(tty, "\n");
  close(tty);
  gTty = -1;

  if (!ended && line.empty()) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace nv::nvd
