// The connections this process holds to an X server, read from its own descriptors: the
// sockets whose other end is the server's local socket (abstract or file) for a display,
// told apart by whether the server still keeps them. Lets a test see which connections a
// program has opened and closed without asking the server.
#pragma once

#include <string>

struct XConnectionsHeld {
    int live = 0;   // the server keeps them
    int ended = 0;  // the server has left them (it stopped), still open here
    bool operator==(const XConnectionsHeld&) const = default;
};

// Those of this process to ":N" (`display`).
XConnectionsHeld XConnectionsTo(const std::string& display);
