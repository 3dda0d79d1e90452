#include "app/net/tls_library.h"

namespace quorlin::net {

void keepTlsLibraryUntilProcessEnd() {}

} // namespace quorlin::net
