#pragma once

// The body of the manifest's download, read in chunks under three bounds: at most 1048576 bytes in
// all (exactly that many pass), 8192 bytes a read, and one deadline of 60000 ms on the tick clock,
// taken once before the first read, so a server that trickles its body fails even when every single
// read is quick. The reader and the clock are given, so the rules hold the same over WinHTTP and in
// a test's script.
//
//     auto body = readManifestBody([&](std::span<char> buffer) { return connection.read(buffer); },
//                                  [] { return GetTickCount64(); });
//
// Failures: a read that fails "Update download was interrupted."; an empty body "Update manifest is
// empty."; too many bytes "Update manifest exceeds size limit."; the deadline "Update manifest
// download timed out.". A body that was partly read is dropped with the failure.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace vexo::updater {

inline constexpr std::size_t manifestSizeLimit = 1048576;
inline constexpr std::size_t manifestReadChunkBytes = 8192;
inline constexpr std::uint64_t manifestDownloadDeadlineMs = 60000;

// Fills the front of the buffer and returns how many bytes it wrote (0 at the end of the body), or
// nothing when the read failed.
using ManifestChunkReader = std::function<std::optional<std::size_t>(std::span<char> buffer)>;
// Milliseconds on a clock that only moves forward.
using ManifestTickClock = std::function<std::uint64_t()>;

std::string readManifestBody(const ManifestChunkReader &read, const ManifestTickClock &ticks);

}  // namespace vexo::updater
