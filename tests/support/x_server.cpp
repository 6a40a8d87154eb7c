// The private X server for real-window tests.
#include "tests/support/x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <X11/X.h>
#include <X11/XWDFile.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>


std::string EmptyRuntimeFolder(const std::filesystem::path& parent) {
    const std::filesystem::path runtime = parent / "runtime";
    std::filesystem::create_directory(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    return runtime.string();
}

namespace {

// No X server uses the display: its lock file and socket are both missing.
bool DisplayNumberFree(int number) {
    const std::string n = std::to_string(number);
    return !std::filesystem::exists("/tmp/.X" + n + "-lock") && !std::filesystem::exists("/tmp/.X11-unix/X" + n);
}

}  // namespace

std::string UnansweredDisplay() {
    for (int number = 4000; number < 5000; ++number) {
        if (DisplayNumberFree(number)) return ":" + std::to_string(number);
    }
    return "";
}

int FreeDisplayNumber() {
    constexpr int kFirstNumber = 6000;
    constexpr int kNumbers = 2000;
    const int start = static_cast<int>(getpid() % kNumbers);
    for (int i = 0; i < kNumbers; ++i) {
        const int number = kFirstNumber + (start + i) % kNumbers;
        if (DisplayNumberFree(number)) return number;
    }
    return -1;
}

bool ProgramExists(const char* name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    const std::string paths = path;
    std::size_t from = 0;
    while (from <= paths.size()) {
        const std::size_t to = paths.find(':', from);
        const std::string dir = paths.substr(from, to == std::string::npos ? std::string::npos : to - from);
        if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return true;
        if (to == std::string::npos) break;
        from = to + 1;
    }
    return false;
}

std::string ReadLine(int fd, int timeout_ms) {
    std::string line;
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, timeout_ms) != 1) return "";
        char c = 0;
        if (read(fd, &c, 1) != 1) return "";
        if (c == '\n') return line;
        line += c;
    }
}

XServer::XServer(const char* screen) : XServer(XServerOptions{screen, false, ""}) {}

XServer::XServer(const XServerOptions& options) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        close(fds[0]);
        const int null_fd = open("/dev/null", O_WRONLY);
        dup2(null_fd, 2);
        const std::string fd_text = std::to_string(fds[1]);
        // -noreset (unless asked otherwise): the server keeps running as it is when its last
        // client leaves. Without it, it starts over each time, refusing connections for a
        // moment and dropping what it held; a test that connects now and then would find no
        // display at times.
        const std::string number_text = ":" + std::to_string(options.number);
        std::vector<const char*> arguments{"Xvfb"};
        if (options.number >= 0) arguments.push_back(number_text.c_str());
        for (const char* argument : {"-displayfd", fd_text.c_str(), "-screen", "0", options.screen, "-nolisten", "tcp"}) {
            arguments.push_back(argument);
        }
        if (!options.resets_when_empty) arguments.push_back("-noreset");
        if (!options.screen_file_folder.empty()) {
            arguments.push_back("-fbdir");
            arguments.push_back(options.screen_file_folder.c_str());
            arguments.push_back("-br");
        }
        arguments.push_back(nullptr);
        execvp("Xvfb", const_cast<char* const*>(arguments.data()));
        std::_Exit(127);
    }
    close(fds[1]);
    // Xvfb writes its display number once it accepts clients; one that cannot have the
    // number asked for ends without writing.
    display_ = ReadLine(fds[0]);
    close(fds[0]);
}

XServer::~XServer() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
}

WindowPixels ReadScreenFile(const std::string& screen_file_folder) {
    // The file is the screen in the X window dump format: a header of big-endian 32-bit
    // fields, a colour table, then the rows of pixels.
    // Read in one piece: tests read it again and again while they wait for something to show.
    std::ifstream file(screen_file_folder + "/Xvfb_screen0", std::ios::binary | std::ios::ate);
    std::vector<unsigned char> bytes(file ? static_cast<std::size_t>(std::max<std::streamoff>(file.tellg(), 0)) : 0);
    file.seekg(0);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0)));
    const auto field = [&](std::size_t index) {
        const std::size_t at = index * 4;
        return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
               bytes[at + 3];
    };
    WindowPixels screen;
    if (bytes.size() < sz_XWDheader) return screen;
    const std::size_t header_size = field(0);
    const std::size_t bits_per_pixel = field(11);
    const std::size_t bytes_per_line = field(12);
    const std::size_t colours = field(19);
    const std::size_t width = field(4);
    const std::size_t height = field(5);
    const std::size_t pixels_at = header_size + colours * sz_XWDColor;
    if (bits_per_pixel != 32 || bytes_per_line < width * 4 || pixels_at + bytes_per_line * height > bytes.size()) {
        return screen;
    }
    const bool low_byte_first = field(7) == LSBFirst;
    screen.width = static_cast<int>(width);
    screen.height = static_cast<int>(height);
    screen.pixels.reserve(width * height);
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            const unsigned char* p = &bytes[pixels_at + y * bytes_per_line + x * 4];
            screen.pixels.push_back(low_byte_first
                                        ? std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0]
                                        : std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3]);
        }
    }
    return screen;
}
