// The Wayland side of the display probe (DisplayAnswersForTesting), before any video is
// up: the compositor that WAYLAND_DISPLAY names (under XDG_RUNTIME_DIR, or an absolute path)
// answers when its socket takes a connection, and the probe leaves no socket of its own open,
// whatever the answer. The tests listen on a socket of their own in a private runtime folder,
// with no X display named and no driver asked for.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/testing/display_testing.h"
#include "tests/support/environment_kept.h"
#include "tests/support/temp_dir.h"
#include "tests/support/x_server.h"

namespace {

// A socket bound at `path` and listening (not blocking: a connection that never came is an
// error at once); -1 when it cannot be made.
int Listen(const std::string& path) {
    sockaddr_un address{};
    if (path.size() >= sizeof(address.sun_path)) return -1;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 4) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int OpenDescriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

// What the probe answers with WAYLAND_DISPLAY and XDG_RUNTIME_DIR as given (null: unset), no
// X display and no video driver asked for; the descriptors open after it are those before.
bool ProbeLeavingNoDescriptor(const char* wayland_display, const char* runtime) {
    const EnvironmentKept display("DISPLAY", nullptr);
    const EnvironmentKept driver("SDL_VIDEODRIVER", nullptr);
    const EnvironmentKept wayland("WAYLAND_DISPLAY", wayland_display);
    const EnvironmentKept folder("XDG_RUNTIME_DIR", runtime);
    const int before = OpenDescriptors();
    const bool answered = DisplayAnswersForTesting();
    EXPECT_EQ(OpenDescriptors(), before) << wayland_display;
    return answered;
}

}  // namespace

// The probe reaches the listening socket by its name in the runtime folder and by its absolute
// path: it answers, the connection waits on the listening side, and its other end is closed
// by the time the probe returns (reading it gives the end at once).
TEST(DisplayProbeWayland, ASocketThatTakesTheConnectionAnswersAndTheProbeClosesItsEnd) {
    ScopedTempDir dir;
    const std::string runtime = EmptyRuntimeFolder(dir.path());
    const std::string socket_path = runtime + "/wayland-vomur";
    const int listener = Listen(socket_path);
    ASSERT_GE(listener, 0) << std::strerror(errno);
    struct Case {
        const char* wayland_display;
        const char* runtime;
    };
    const Case cases[] = {
        {"wayland-vomur", runtime.c_str()},
        {socket_path.c_str(), nullptr},  // an absolute path needs no runtime folder
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(ProbeLeavingNoDescriptor(c.wayland_display, c.runtime)) << c.wayland_display;
        const int connection = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        ASSERT_GE(connection, 0) << c.wayland_display << ": no connection came: " << std::strerror(errno);
        char byte = 0;
        const ssize_t n = recv(connection, &byte, 1, 0);
        const int error = errno;
        EXPECT_EQ(n, 0) << c.wayland_display << ": the probe's end is still open: " << std::strerror(error);
        close(connection);
    }
    close(listener);
}

// Where nothing takes the connection the probe does not answer, and leaves nothing open: a
// socket file whose listener has gone, a name that is not in the runtime folder, and a name
// without a runtime folder (a listener under another folder is not looked for).
TEST(DisplayProbeWayland, NoListenerNoAnswerAndNoDescriptorLeftOpen) {
    ScopedTempDir dir;
    const std::string runtime = EmptyRuntimeFolder(dir.path());
    const int gone = Listen(runtime + "/wayland-gone");
    ASSERT_GE(gone, 0) << std::strerror(errno);
    close(gone);  // the socket file stays, refusing connections
    ASSERT_TRUE(std::filesystem::exists(runtime + "/wayland-gone"));
    const int listener = Listen(runtime + "/wayland-vomur");
    ASSERT_GE(listener, 0) << std::strerror(errno);
    struct Case {
        const char* wayland_display;
        const char* runtime;
    };
    const Case cases[] = {
        {"wayland-gone", runtime.c_str()},
        {"wayland-missing", runtime.c_str()},
        {"wayland-vomur", nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(ProbeLeavingNoDescriptor(c.wayland_display, c.runtime)) << c.wayland_display;
    }
    // None of them reached the listener.
    EXPECT_LT(accept4(listener, nullptr, nullptr, SOCK_CLOEXEC), 0);
    close(listener);
}
