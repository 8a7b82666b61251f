#pragma once

// Ports on 127.0.0.1 for peers that a test starts, and whether such a peer accepts yet.
//
//     const quint16 port = vexo::testing::freeLoopbackPort(SOCK_STREAM);   // or SOCK_DGRAM
//     ... start the peer on `port` ...
//     while (!vexo::testing::loopbackAccepts(port)) ...
//
// A port the kernel hands out is free at that moment only: a peer that binds it a moment later may
// find it taken and exit, so a starter picks new ports and tries again (see ChildProcess::waitUntil).

#include <QtGlobal>

namespace vexo::testing {

// A loopback port free at this moment for `type` (SOCK_STREAM or SOCK_DGRAM); std::runtime_error
// when no socket can be bound.
quint16 freeLoopbackPort(int type);
// Whether a TCP connection to 127.0.0.1:port is accepted now.
bool loopbackAccepts(quint16 port);

}  // namespace vexo::testing
