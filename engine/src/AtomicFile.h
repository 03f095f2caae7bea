#pragma once
#include <functional>
#include <string>

namespace engine {
/// Replaces `path` with `content`: writes `path`.tmp, flushes it to disk, renames it over `path`.
/// `beforeRename` runs between the flush and the rename (tests crash the process there).
bool WriteFileAtomically(const std::string& path, const std::string& content,
                         const std::function<void()>& beforeRename = {});
}  // namespace engine
