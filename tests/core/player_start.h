// What the tests of a start on a real X server share: the child's set-up as a player starts
// the program (standard error in a file, no video driver asked for, no runtime folder, SDL's
// own box), the start's report line, and the test's answer (Escape) to the question box.
// The openings are counted by the test program's own `connect` (refused_x_connection.h).
#pragma once

#include <string>

#include "platform/testing/window_testing.h"
#include "tests/support/temp_dir.h"

// The folders of a test's starts, made while it lives: its temporary folder, an empty one
// for PATH and one for the running copies' locks.
struct StartFolders {
    StartFolders();
    ScopedTempDir dir;
    std::string empty;
    InstanceLockFolder locks;
};

// In the child: standard error to `err_path`, the environment as a player's, and PATH the
// (empty) `empty_folder`, so that SDL shows its own box, whose connection is the program's,
// and not the helper program's. False when standard error could not be moved.
bool SetUpAsAPlayer(const std::string& err_path, const std::string& empty_folder);

// In the child: the line it reports for a start that gave `started`: "u N" (0) or "x N"
// (-1), N the openings made, with its line end.
std::string StartReport(int started);

// The X library's connection, declared as the library declares it: the header brings none of
// the library's macros (None, Bool, ...) into the files that include it.
typedef struct _XDisplay Display;

// In the test: answers the box captioned `caption` on `display` with Escape whenever one is
// up, until a line waits on `report_fd`; true when a box was answered.
bool AnswerQuestionUntilReported(Display* display, const std::string& caption, int report_fd);
