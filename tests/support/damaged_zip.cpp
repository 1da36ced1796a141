#include "support/damaged_zip.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "platform/files.h"

namespace phreatix::test {

void declareMemberSize(const std::string& path, const std::string& member, std::uint32_t size) {
  std::string bytes = readFileText(path);
  const std::string signature("PK\x01\x02", 4);
  for (std::size_t at = bytes.find(signature); at != std::string::npos;
       at = bytes.find(signature, at + 4)) {
    const auto u16 = [&](std::size_t k) {
      return static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + k])) |
             static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + k + 1])) << 8;
    };
    if (bytes.compare(at + 46, u16(28), member) != 0) continue;
    for (int k = 0; k < 4; ++k) bytes[at + 24 + k] = static_cast<char>(size >> (8 * k) & 0xff);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    ASSERT_EQ(std::fclose(f), 0);
    return;
  }
  FAIL() << member << " not in " << path;
}

}  // namespace phreatix::test
