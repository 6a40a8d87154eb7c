// Xvfb on a display number of the test's choosing: see numbered_x_server.h. Relies on
// fork/exec, the server's -displayfd report and the display's lock file and socket names.
#include "tests/support/numbered_x_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/x_server.h"

namespace {

constexpr int kFirstNumber = 6000;
constexpr int kNumbers = 2000;

bool NumberInUse(int number) {
    const std::string n = std::to_string(number);
    return std::filesystem::exists("/tmp/.X" + n + "-lock") || std::filesystem::exists("/tmp/.X11-unix/X" + n);
}

}  // namespace

NumberedXServer::NumberedXServer(int number, const char* screen) : number_(number) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        close(fds[0]);
        const int null_fd = open("/dev/null", O_WRONLY);
        dup2(null_fd, 1);
        dup2(null_fd, 2);
        const std::string display_text = display();
        const std::string fd_text = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", display_text.c_str(), "-displayfd", fd_text.c_str(), "-screen", "0", screen, "-nolisten",
               "tcp", "-noreset", static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    close(fds[1]);
    // The server writes its number once it accepts clients; one that cannot have the
    // number ends without writing.
    running_ = pid_ > 0 && ReadLine(fds[0]) == std::to_string(number);
    close(fds[0]);
}

NumberedXServer::~NumberedXServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
}

int FreeDisplayNumber() {
    const int start = static_cast<int>(getpid() % kNumbers);
    for (int i = 0; i < kNumbers; ++i) {
        const int number = kFirstNumber + (start + i) % kNumbers;
        if (!NumberInUse(number)) return number;
    }
    return -1;
}
