// A program that does one thing with its standard output, named by its first argument, and
// tells on standard error what the C library and std::cout answered. Built twice, linked to
// `vomur` as a game is and without the engine, so that the console tests can hold the two
// side by side (tests/platform/console_text_test.cpp). The freopen cases take the file's path.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

namespace {

const char* ErrnoName(int error) {
    if (error == 0) return "0";
    const char* name = strerrorname_np(error);
    return name != nullptr ? name : "?";
}

// What a flush, the error flag and std::cout answer after the writes.
void ReportFlush() {
    errno = 0;
    const int flushed = std::fflush(stdout);
    const int flush_errno = errno;
    const int error = std::ferror(stdout);
    std::fprintf(stderr, "fflush %d %s; ferror %d; cout %d\n", flushed, ErrnoName(flush_errno), error,
                 std::cout.good() ? 1 : 0);
}

// A short line, a line longer than a block of the C library's buffer, a line through std::cout,
// a flush; then, the error flag cleared, std::cout flushed.
void WriteAndFlush() {
    const int printed = std::printf("printf line\n");
    const std::string long_line(5000, 'x');
    errno = 0;
    const int printed_long = std::printf("%s\n", long_line.c_str());
    const int long_errno = errno;
    std::cout << "cout line\n";
    errno = 0;
    const int flushed = std::fflush(stdout);
    const int flush_errno = errno;
    const int error = std::ferror(stdout);
    std::clearerr(stdout);
    std::cout << "cout flushed" << std::flush;
    std::fprintf(stderr, "printf %d, %d %s; fflush %d %s; ferror %d; cout %d\n", printed, printed_long,
                 ErrnoName(long_errno), flushed, ErrnoName(flush_errno), error, std::cout.good() ? 1 : 0);
}

// Told on standard error when SIGUSR1 interrupts a write (the write is not restarted).
void TellInterrupted(int) { (void)!write(STDERR_FILENO, "!", 1); }

// One write of 10,000 bytes, unbuffered, that the tests interrupt once it has filled the pipe.
void WriteInterrupted() {
    struct sigaction action {};
    action.sa_handler = TellInterrupted;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGUSR1, &action, nullptr);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::string block;
    for (int i = 0; i < 10000; ++i) block += static_cast<char>('a' + i % 26);
    const std::size_t written = std::fwrite(block.data(), 1, block.size(), stdout);
    std::fprintf(stderr, "fwrite %zu; ", written);
    ReportFlush();
}

// A block that ends in the lead byte of a two-byte character ("典"'s) is written while
// descriptor 1 is a full device; then the output is put back, the error flag cleared and a
// line written.
void FailABlockEndingInALeadByte() {
    const int output = dup(STDOUT_FILENO);
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (output < 0 || full < 0 || dup2(full, STDOUT_FILENO) < 0) return;
    std::fputs("Head \x93", stdout);
    errno = 0;
    const int failed = std::fflush(stdout);
    const int failed_errno = errno;
    dup2(output, STDOUT_FILENO);
    close(output);
    close(full);
    std::clearerr(stdout);
    std::fputs("Tail\n", stdout);
    std::fprintf(stderr, "fflush %d %s; ", failed, ErrnoName(failed_errno));
    ReportFlush();
}

const char* SameStream(const std::FILE* reopened) {
    return reopened == nullptr ? "null" : reopened == stdout ? "stdout" : "another";
}

// A freopen that fails (no such folder), then one that opens the file; then fclose.
void ReopenAfterAFailedReopen(const char* path) {
    std::printf("before\n");
    errno = 0;
    const std::FILE* failed = std::freopen((std::string(path) + "-folder/file").c_str(), "w", stdout);
    const int failed_errno = errno;
    const char* reopened = SameStream(std::freopen(path, "w", stdout));
    std::printf("after\n");
    const int fd = fileno(stdout);
    const int closed = std::fclose(stdout);
    std::fprintf(stderr, "freopen %s %s, %s; fileno %d; fclose %d\n", SameStream(failed), ErrnoName(failed_errno),
                 reopened, fd, closed);
}

// Standard output reopened on a file for reading: what each of the C functions and std::cout
// answers when it writes (its return, errno and the error flag, cleared after each), and a
// flush; then it is reopened to append, and a line written lands after the file's text.
void WriteAfterAReopenForReading(const char* path) {
    std::printf("before\n");
    const std::FILE* reopened = std::freopen(path, "r", stdout);
    const int fd = fileno(stdout);
    std::string report = std::string("freopen ") + SameStream(reopened) + "; fileno " + std::to_string(fd) + ";";
    const auto tell = [&report](const char* call, long answered) {
        report += std::string(" ") + call + " " + std::to_string(answered) + " " + ErrnoName(errno) + " " +
                  std::to_string(std::ferror(stdout)) + ";";
        std::clearerr(stdout);
        errno = 0;
    };
    errno = 0;
    tell("printf", std::printf("printf ゲーム %d\n", 1));
    tell("puts", std::puts("puts ファイル"));
    tell("fputs", std::fputs("fputs", stdout));
    tell("fwrite", static_cast<long>(std::fwrite("fwrite", 1, 6, stdout)));
    tell("putchar", std::putchar('c'));
    std::cout << "cout" << std::flush;
    report += " cout " + std::to_string(std::cout.good() ? 1 : 0) + " " + ErrnoName(errno) + ";";
    std::cout.clear();
    errno = 0;
    const int flushed = std::fflush(stdout);
    report += " fflush " + std::to_string(flushed) + " " + ErrnoName(errno) + "; ";
    report += std::string("freopen ") + SameStream(std::freopen(path, "a", stdout)) + "; ";
    std::printf("after ゲーム %d\n", 2);
    std::fputs(report.c_str(), stderr);
    ReportFlush();
}

// Standard output reopened on a full device: a line printed is held in the buffer (printf
// answers its length), the flush fails.
void PrintAfterAReopenOnAFullDevice() {
    std::printf("before\n");
    const std::FILE* reopened = std::freopen("/dev/full", "w", stdout);
    errno = 0;
    const int printed = std::printf("printf ゲーム %d\n", 1);
    std::fprintf(stderr, "freopen %s; printf %d %s %d; ", SameStream(reopened), printed, ErrnoName(errno),
                 std::ferror(stdout));
    ReportFlush();
}

// Standard output reopened to append to a file that holds text: a line, flushed; another
// descriptor appends a line of its own; a line more.
void AppendAfterAnotherWriter(const char* path) {
    std::printf("before\n");
    const std::FILE* reopened = std::freopen(path, "a", stdout);
    const int fd = fileno(stdout);
    std::printf("first ゲーム\n");
    std::fflush(stdout);
    const int other = open(path, O_WRONLY | O_APPEND | O_CLOEXEC);
    const bool other_wrote = other >= 0 && write(other, "other\n", 6) == 6;
    if (other >= 0) close(other);
    std::cout << "second ファイル " << 2 << std::endl;
    std::fprintf(stderr, "freopen %s; fileno %d; other %d; ", SameStream(reopened), fd, other_wrote ? 1 : 0);
    ReportFlush();
}

// A thread prints numbered lines; once it has printed a thousand, standard output is
// reopened on the file, and the thread goes on until it has printed a thousand more.
void ReopenWhileAThreadPrints(const char* path) {
    std::atomic<int> printed{0};
    std::atomic<bool> stop{false};
    std::thread printer([&] {
        for (int i = 0; !stop.load(); ++i) {
            std::printf("line %d ゲーム\n", i);
            printed.store(i + 1);
        }
    });
    while (printed.load() < 1000) std::this_thread::yield();
    const std::FILE* reopened = std::freopen(path, "w", stdout);
    const int fd = fileno(stdout);
    // The lines begun after this was read all go to the file.
    const int before = printed.load();
    while (printed.load() < before + 1001) std::this_thread::yield();
    stop.store(true);
    printer.join();
    std::fprintf(stderr, "freopen %s; fileno %d; ", SameStream(reopened), fd);
    ReportFlush();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    const char* path = argc > 2 ? argv[2] : "";
    if (what == "write") {
        WriteAndFlush();
    } else if (what == "unbuffered") {
        std::setvbuf(stdout, nullptr, _IONBF, 0);
        WriteAndFlush();
    } else if (what == "interrupted") {
        WriteInterrupted();
    } else if (what == "failed-write") {
        FailABlockEndingInALeadByte();
    } else if (what == "freopen" || what == "freopen-cout" || what == "freopen-lead") {
        // The third leaves a character's lead byte in the stream when it reopens.
        std::printf(what == "freopen-lead" ? "before \x83" : "before\n");
        const std::FILE* reopened = std::freopen(path, "w", stdout);
        const int fd = fileno(stdout);
        if (what == "freopen-cout") {
            std::cout << "cout after ファイル " << 2 << std::endl;
        } else {
            std::printf("printf after ゲーム %d\n", 1);
        }
        std::fprintf(stderr, "freopen %s; fileno %d; ", SameStream(reopened), fd);
        ReportFlush();
    } else if (what == "freopen-again") {
        ReopenAfterAFailedReopen(path);
    } else if (what == "freopen-read") {
        WriteAfterAReopenForReading(path);
    } else if (what == "freopen-full") {
        PrintAfterAReopenOnAFullDevice();
    } else if (what == "freopen-append") {
        AppendAfterAnotherWriter(path);
    } else if (what == "freopen-thread") {
        ReopenWhileAThreadPrints(path);
    } else if (what == "fclose") {
        std::printf("before close\n");
        const int closed = std::fclose(stdout);
        errno = 0;
        const int printed = std::printf("after close\n");
        const int print_errno = errno;
        std::cout << "cout after close" << std::flush;
        std::fprintf(stderr, "fclose %d; printf %d %s; ferror %d; cout %d\n", closed, printed,
                     ErrnoName(print_errno), std::ferror(stdout), std::cout.good() ? 1 : 0);
    } else {
        std::fprintf(stderr, "no such case: %s\n", what.c_str());
        return 2;
    }
    // What is left is flushed at the exit.
    return 0;
}
