// Pipes between a test and its child: see pipe_lines.h. Relies on POSIX pipes and poll.
#include "tests/support/pipe_lines.h"

#include <poll.h>
#include <unistd.h>

Pipe::Pipe() {
    if (pipe(ends) != 0) ends[0] = ends[1] = -1;
}

Pipe::~Pipe() {
    for (const int end : ends) {
        if (end >= 0) close(end);
    }
}

void Pipe::CloseReadEnd() {
    if (ends[0] >= 0) close(ends[0]);
    ends[0] = -1;
}

void Pipe::CloseWriteEnd() {
    if (ends[1] >= 0) close(ends[1]);
    ends[1] = -1;
}

bool LineWaiting(int fd) {
    pollfd ready{fd, POLLIN, 0};
    return poll(&ready, 1, 0) == 1;
}
