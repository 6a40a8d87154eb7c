// Pipes between a test and the child it runs: both ends closed however the test leaves
// its scope, and whether a line (any byte) waits to be read on a read end. Lines are read
// with ReadLine (tests/support/x_server.h).
#pragma once

// A pipe whose ends are closed when it goes; both -1 when it could not be made.
struct Pipe {
    int ends[2] = {-1, -1};
    Pipe();
    ~Pipe();
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    bool made() const { return ends[0] >= 0; }
    int read_end() const { return ends[0]; }
    int write_end() const { return ends[1]; }
    // Closes one end early: a process that only writes to the pipe (or only reads) closes
    // the other end, so that the reader sees the end when the last writer has gone.
    void CloseReadEnd();
    void CloseWriteEnd();
};

// True when something can be read from `fd` at once.
bool LineWaiting(int fd);
