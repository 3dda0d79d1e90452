#include "app/net/tls_library.h"

#include <openssl/crypto.h>

namespace quorlin::net {

// Only the first initialisation decides whether the exit handler is registered; Qt's TLS
// backend initialises OpenSSL later, when the first connection is made.
void keepTlsLibraryUntilProcessEnd()
{
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
}

} // namespace quorlin::net
