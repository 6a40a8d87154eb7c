// CP932 text to the terminal's character set: the locale is looked up with newlocale and
// asked for its character set (the process's locale stays "C"), the conversion is iconv's with
// transliteration, and a character that does not convert is replaced, never the rest dropped.
// Standard output becomes a cookie stream that converts whole characters, keeping a lead
// byte that arrives alone until its trail byte comes; std::cout writes into that same stream.
// The C library's own standard output is kept behind it: its descriptor is the one written
// to, a reopen puts the new file on it, and fclose closes it.
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <streambuf>
#include <string>

#include "platform/console_text.h"
#include "platform/shift_jis.h"

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace {

constexpr const char* kAsciiCodeset = "ANSI_X3.4-1968";

// The character set of the locale the environment names. A statically linked program's
// nl_langinfo_l answers for the calling thread's current locale, whatever locale it is given
// (its C library reads a category's data through the thread's own pointers): the thread takes
// the environment's locale for that one call and its own back at once. uselocale changes only
// the calling thread's locale, never the process's or another thread's; nothing of the
// program runs on this thread meanwhile but a signal's handler.
std::string LocaleCodeset() {
    const locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr)) return kAsciiCodeset;
    const locale_t previous = uselocale(locale);
    const char* codeset = nl_langinfo_l(CODESET, locale);
    std::string out = codeset != nullptr && codeset[0] != '\0' ? codeset : kAsciiCodeset;
    if (previous != static_cast<locale_t>(nullptr)) uselocale(previous);
    freelocale(locale);
    return out;
}

std::string AsciiOnly(const char* text, std::size_t length) {
    std::string out;
    for (std::size_t i = 0; i < length; i += ShiftJisCharacterBytes(text, length, i)) {
        const auto c = static_cast<unsigned char>(text[i]);
        out += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return out;
}

// Plain data, so that it outlives the static destructors: the C library flushes standard
// output after them.
struct ConsoleStream {
    int fd;
    bool has_pending;
    char pending;  // a lead byte whose trail byte has not come yet
};

ConsoleStream g_standard_output{STDOUT_FILENO, false, 0};
// The converting stream while it is open, and the C library's standard output it replaced.
std::FILE* g_console_file = nullptr;
std::FILE* g_c_standard_output = nullptr;
// Whether the C library's stream still holds the descriptor written to: a failed reopen
// closes it (as the C library's failed freopen closes its stream), and the file a later
// reopen opens is then this stream's own to close.
bool g_c_standard_output_open = true;
// The converting stream's buffer; a block of it is as long as the C library's for the file.
char g_console_buffer[BUFSIZ];

// The C library calls the stream's functions under the stream's lock, and the reopen runs
// under it too, so the stream's record is only touched by one thread at a time. The lock is
// the C library's own, which ThreadSanitizer does not see (the C library is not
// instrumented): in a build under it, the record's users tell it of the lock.
#if defined(__SANITIZE_THREAD__)
void TellThreadCheckerLockTaken() { __tsan_acquire(&g_standard_output); }
void TellThreadCheckerLockGiven() { __tsan_release(&g_standard_output); }
#else
void TellThreadCheckerLockTaken() {}
void TellThreadCheckerLockGiven() {}
#endif

// Buffers the stream as the C library buffers a stream on the descriptor: by lines on a
// terminal, else in blocks of the file's preferred size, at most BUFSIZ (so that a write
// error shows at the same call as it does there).
void BufferAsTheCLibraryDoes(std::FILE* stream, int fd) {
    std::size_t size = BUFSIZ;
    struct stat status {};
    if (fstat(fd, &status) == 0 && status.st_blksize > 0 && status.st_blksize < BUFSIZ) {
        size = static_cast<std::size_t>(status.st_blksize);
    }
    std::setvbuf(stream, g_console_buffer, isatty(fd) ? _IOLBF : _IOFBF, size);
}

// The stream answers fileno() with the descriptor it writes to, as the stream it replaces
// did: isatty(fileno(stdout)) still tells of the terminal, and a writer that takes the
// descriptor (std::cout after sync_with_stdio(false)) still reaches the output, unconverted.
// The C library has no call that gives a stream of functions a descriptor, so the stream's
// field is set.
void AnswerFileno(std::FILE* stream, int fd) { stream->_fileno = fd; }
// What a stream of functions holds there when it has no descriptor: fileno() answers -1,
// and fclose still closes the stream (it skips one whose field is -1).
constexpr int kNoDescriptor = -2;

// Two of the flags of the C library's streams that its public header does not name. A stream
// of a file opened for reading only refuses writes: every write call fails at once with EBADF
// and sets the error flag. A stream that is being written into keeps filling its buffer
// without setting it up anew; freopen clears the flag, so that the first write after it sets
// the buffer's full length as the end of what may be written (with the flag left set, the
// write that meets the emptied buffer's end writes out at once).
constexpr int kRefusesWrites = 0x0008;     // _IO_NO_WRITES
constexpr int kCurrentlyPutting = 0x0800;  // _IO_CURRENTLY_PUTTING
// Puts the stream, its buffer empty (flushed and set anew), in the state of one the C
// library's freopen has opened in the mode whose open flags are given: writes refused if
// the file is opened for reading only, taken otherwise, and the buffer to be set up at the
// first write.
void StartAsReopened(std::FILE* stream, int open_flags) {
    if ((open_flags & O_ACCMODE) == O_RDONLY) {
        stream->_flags |= kRefusesWrites;
    } else {
        stream->_flags &= ~kRefusesWrites;
    }
    stream->_flags &= ~kCurrentlyPutting;
}

// A lone lead byte left when the output ends or moves is shown as a character that did not
// convert.
bool ShowPendingLeadByte(ConsoleStream* stream) {
    if (!stream->has_pending) return true;
    stream->has_pending = false;
    return WriteConsoleText(stream->fd, &stream->pending, 1);
}

// Converts and writes a block the C library hands the stream, answering as below.
ssize_t WriteConsoleBlock(ConsoleStream* stream, const char* buffer, size_t size) {
    const int saved_errno = errno;
    std::string text;
    if (stream->has_pending) text += stream->pending;
    text.append(buffer, size);
    stream->has_pending = false;
    // Walk the characters: a lead byte that ends the text waits for the next write.
    std::size_t whole = 0;
    while (whole < text.size()) {
        if (IsShiftJisLeadByte(static_cast<unsigned char>(text[whole])) && whole + 1 == text.size()) {
            stream->has_pending = true;
            stream->pending = text[whole];
            break;
        }
        whole += ShiftJisCharacterBytes(text.data(), text.size(), whole);
    }
    if (!WriteConsoleText(stream->fd, text.data(), whole)) {
        stream->has_pending = false;
        return 0;
    }
    errno = saved_errno;
    return static_cast<ssize_t>(size);
}

// Answers as the C library's stream on a file answers: the whole size once all of it is
// written (errno as it was), 0 when a write fails (errno tells why; the C library then marks
// the stream's error, the flush fails, and what the stream was given is thrown away, a lead
// byte held back from it included).
ssize_t WriteConsoleStream(void* cookie, const char* buffer, size_t size) {
    TellThreadCheckerLockTaken();
    const ssize_t written = WriteConsoleBlock(static_cast<ConsoleStream*>(cookie), buffer, size);
    TellThreadCheckerLockGiven();
    return written;
}

// fclose(stdout), as in a program whose standard output is the C library's: descriptor 1 is
// closed, and `stdout` stays a stream that can be asked but refuses writes: it is the C
// library's own again, closed (this stream's record is freed after this returns, and
// std::cout and the exit's flushes go on using `stdout`). At the process's exit the C library
// flushes standard output but does not close it.
int CloseConsoleStream(void* cookie) {
    TellThreadCheckerLockTaken();
    auto* stream = static_cast<ConsoleStream*>(cookie);
    const bool shown = ShowPendingLeadByte(stream);
    const int fd = stream->fd;
    stream->fd = -1;
    int closed = 0;
    if (g_c_standard_output != nullptr) {
        // After a failed reopen the C library's stream is closed already (closing it again
        // fails, as fclose after a failed freopen does), and a file opened since is this
        // stream's own.
        closed = !g_c_standard_output_open && fd >= 0 ? close(fd) : std::fclose(g_c_standard_output);
        if (stdout == g_console_file) stdout = g_c_standard_output;
    }
    g_console_file = nullptr;
    TellThreadCheckerLockGiven();
    return shown && closed == 0 ? 0 : EOF;
}

// The flags the C library's fopen and freopen open a file with for `mode`: its first
// character, then '+', 'x' and 'e' among the next six (the others tell the stream, not the
// descriptor). False for a mode they refuse.
bool OpenFlagsOfMode(const char* mode, int* flags) {
    int access = O_WRONLY;
    int more = 0;
    switch (mode[0]) {
    case 'r':
        access = O_RDONLY;
        break;
    case 'w':
        more = O_CREAT | O_TRUNC;
        break;
    case 'a':
        more = O_CREAT | O_APPEND;
        break;
    default:
        return false;
    }
    for (int i = 1; i < 7 && mode[i] != '\0'; ++i) {
        if (mode[i] == '+') access = O_RDWR;
        if (mode[i] == 'x') more |= O_EXCL;
        if (mode[i] == 'e') more |= O_CLOEXEC;
    }
    *flags = access | more;
    return true;
}

// Opens the file of a reopen and puts it on the descriptor `fd` (if there is one) as the C
// library's freopen does: opened first, so that the descriptor is never closed meanwhile,
// then moved onto it (close-on-exec as the mode says). A null path reopens the descriptor's
// own file. The descriptor the file is on, or -1 (errno telling why).
int OpenOnDescriptor(const char* path, const char* mode, int fd) {
    int flags = 0;
    if (!OpenFlagsOfMode(mode, &flags)) {
        errno = EINVAL;
        return -1;
    }
    const std::string name = path != nullptr ? std::string(path) : "/proc/self/fd/" + std::to_string(fd);
    const int opened = open(name.c_str(), flags, 0666);
    if (opened < 0 || fd < 0 || opened == fd) return opened;
    const bool moved = dup3(opened, fd, flags & O_CLOEXEC) == fd;
    const int saved_errno = errno;
    close(opened);
    errno = saved_errno;
    return moved ? fd : -1;
}

// The reopen, under the stream's lock.
std::FILE* ReopenLocked(std::FILE* stream, const char* path, const char* mode) {
    const int saved_errno = errno;
    // What was written so far goes to the old output, as freopen flushes a stream first.
    std::fflush(stream);
    ShowPendingLeadByte(&g_standard_output);
    const int fd = OpenOnDescriptor(path, mode, g_standard_output.fd);
    if (fd < 0) {
        const int open_errno = errno;
        // The descriptor is closed, and with it the C library's stream, as its failed
        // freopen leaves them; every write then fails at once.
        if (g_c_standard_output_open) {
            std::fclose(g_c_standard_output);
            g_c_standard_output_open = false;
        } else if (g_standard_output.fd >= 0) {
            close(g_standard_output.fd);
        }
        g_standard_output.fd = -1;
        AnswerFileno(stream, kNoDescriptor);
        std::setvbuf(stream, nullptr, _IONBF, 0);
        errno = open_errno;
        return nullptr;
    }
    g_standard_output.fd = fd;
    AnswerFileno(stream, fd);
    std::clearerr(stream);
    BufferAsTheCLibraryDoes(stream, fd);
    int flags = 0;
    OpenFlagsOfMode(mode, &flags);
    StartAsReopened(stream, flags);
    errno = saved_errno;
    return stream;
}

// std::cout's buffer once standard output converts: it keeps nothing and hands every
// character at once to `stdout`, so that what std::cout and the C functions write shares one
// buffer and one conversion, and comes out in the order it was written (as the C++ library's
// own buffer does for the C library's standard output).
class StandardOutputBuffer final : public std::streambuf {
protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) {
            return std::fflush(stdout) == 0 ? traits_type::not_eof(c) : traits_type::eof();
        }
        return std::fputc(traits_type::to_char_type(c), stdout) == EOF ? traits_type::eof() : c;
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        return static_cast<std::streamsize>(std::fwrite(text, 1, static_cast<std::size_t>(count), stdout));
    }
    int sync() override { return std::fflush(stdout) == 0 ? 0 : -1; }
};

// Made in place and never destroyed: the C++ library flushes std::cout at the process's exit,
// which may come after this file's static objects are gone.
alignas(StandardOutputBuffer) unsigned char g_cout_buffer_storage[sizeof(StandardOutputBuffer)];

}  // namespace

std::string Cp932ToConsoleText(const char* text, std::size_t length) {
    const std::string codeset = LocaleCodeset();
    iconv_t cd = iconv_open((codeset + "//TRANSLIT").c_str(), "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return AsciiOnly(text, length);
    std::string out;
    char* in = const_cast<char*>(text);
    std::size_t in_left = length;
    char buffer[512];
    while (in_left > 0) {
        char* dst = buffer;
        std::size_t dst_left = sizeof buffer;
        const std::size_t r = iconv(cd, &in, &in_left, &dst, &dst_left);
        out.append(buffer, sizeof buffer - dst_left);
        if (r != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
        // Not CP932, cut short, or not in the locale's set: one '?' for the character, then on.
        const std::size_t done = length - in_left;
        const std::size_t skip = ShiftJisCharacterBytes(text, length, done);
        out += '?';
        in += skip;
        in_left -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // The closing shift sequence of a stateful set.
    char* dst = buffer;
    std::size_t dst_left = sizeof buffer;
    iconv(cd, nullptr, nullptr, &dst, &dst_left);
    out.append(buffer, sizeof buffer - dst_left);
    iconv_close(cd);
    return out;
}

bool WriteConsoleText(int fd, const char* text, std::size_t length) {
    if (length == 0) return true;
    const std::string shown = Cp932ToConsoleText(text, length);
    std::size_t done = 0;
    while (done < shown.size()) {
        const ssize_t n = write(fd, shown.data() + done, shown.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            // Nothing taken and no reason given: told as an input/output error, never retried forever.
            errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void WriteStandardErrorLine(const char* text) {
    const std::string line = std::string(text) + '\n';
    WriteConsoleText(STDERR_FILENO, line.data(), line.size());
}

bool InstallConsoleStandardOutput() {
    std::fflush(stdout);
    cookie_io_functions_t functions{};
    functions.write = WriteConsoleStream;
    functions.close = CloseConsoleStream;
    std::FILE* stream = fopencookie(&g_standard_output, "w", functions);
    if (stream == nullptr) return false;
    g_standard_output = ConsoleStream{STDOUT_FILENO, false, 0};
    BufferAsTheCLibraryDoes(stream, STDOUT_FILENO);
    AnswerFileno(stream, STDOUT_FILENO);
    // Run before main, this may come before the C++ library has made its standard streams:
    // the Init object makes them now (and only once), so that std::cout is there to take
    // the buffer.
    const std::ios_base::Init standard_streams;
    g_c_standard_output = stdout;
    g_console_file = stream;
    stdout = stream;
    static StandardOutputBuffer* const cout_buffer = new (g_cout_buffer_storage) StandardOutputBuffer;
    std::cout.rdbuf(cout_buffer);
    return true;
}

bool IsConsoleStandardOutput(const std::FILE* stream) { return stream != nullptr && stream == g_console_file; }

std::FILE* ReopenConsoleStandardOutput(const char* path, const char* mode) {
    // The whole reopen holds the stream's lock, as the C library's freopen does: what
    // another thread writes comes wholly before it or wholly after it.
    std::FILE* stream = g_console_file;
    flockfile(stream);
    TellThreadCheckerLockTaken();
    std::FILE* reopened = ReopenLocked(stream, path, mode);
    TellThreadCheckerLockGiven();
    funlockfile(stream);
    return reopened;
}
