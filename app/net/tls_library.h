#pragma once

namespace quorlin::net {

// Called first thing in main. OpenSSL frees its per-thread state from an exit handler that
// assumes every thread has ended; Qt's network threads are detached, so one may still be
// ending while main returns, and the same block is then freed twice (an abort at exit).
// This keeps OpenSSL from cleaning up at exit: the process's end frees the memory anyway.
// Schannel on Windows needs nothing.
void keepTlsLibraryUntilProcessEnd();

} // namespace quorlin::net
