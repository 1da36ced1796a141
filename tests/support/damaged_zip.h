// Zips damaged on purpose, as a disk or a copy damages them.
#pragma once

#include <cstdint>
#include <string>

namespace phreatix::test {

// Sets the size the central directory of the zip at `path` declares for
// `member`: four bytes of the file, as a damaged copy would have them. A
// test failure when the member is not in the directory.
void declareMemberSize(const std::string& path, const std::string& member, std::uint32_t size);

}  // namespace phreatix::test
