#pragma once

#include <filesystem>
#include <string_view>

namespace quorlin::host {

// Replaces `file` with `content` so that readers see either the old or the new file,
// never a part: a temporary file beside it is written, flushed to disk and renamed.
bool writeFileAtomically(const std::filesystem::path& file, std::string_view content);

} // namespace quorlin::host
