// The program's openings of an X server, counted, and one of them refused, for the tests
// of a start whose display stops answering for a moment. The test program itself defines
// the socket `connect` (and `writev`) that the X libraries call: a connection to an X
// server's socket (the abstract one, then the file, which the client library tries when the
// first fails) is one opening, also in a process the program forks; the one refused (or
// each) fails as a server that does not answer would. For a while the openings may also be
// sent to another socket (a fake server's, tests/core/fake_x_server.h) in place of the
// display's.
#pragma once

#include <string>

// RefuseXOpening's number for every opening refused, as where no server answers.
inline constexpr int kEveryXOpening = -1;
// Refuses the `number`-th opening from now on (counting from 1); 0 refuses none,
// kEveryXOpening all. The count starts again.
void RefuseXOpening(int number);
// The openings made since the last RefuseXOpening, the refused one included. Before the
// first RefuseXOpening nothing is counted.
int XOpeningsMade();
// Which of the display's two sockets (the abstract one, the file) the other socket stands in
// for while openings are sent there; a connection to the other of the two is refused
// meanwhile, as where nothing listens on it.
enum class XSocketsTaken { kBoth, kAbstractOnly, kFileOnly };
// When the client library's writes (writev) on a connection sent to the other socket are
// made: as they come, or once the other end has closed the connection (for a server that
// closes each connection soon after it takes it: every write then meets the closed end, as
// one does now and then where the server closes the connection just before the write).
enum class XWritesMade { kAsTheyCome, kAfterTheServerClosed };
// Every connection to an X server's socket (as `taken` says) goes to the stream socket at
// `path` (a file path) instead, for `ms` milliseconds of the real clock from the first one
// made after this call (so that a busy machine's slow start does not shorten the time);
// `ms` < 0: from now on. Counted as above; RefuseXOpening does not end it.
void SendXOpeningsTo(const std::string& path, int ms, XSocketsTaken taken = XSocketsTaken::kBoth,
                     XWritesMade writes = XWritesMade::kAsTheyCome);
// The openings sent to the other socket since SendXOpeningsTo.
int XOpeningsSent();
