// One tube's files packed into its zip archive S.zip by the program itself,
// each file deflated by libdeflate and written into the archive by libzip:
// the archive written beside its place under a temporary name, closed, read
// back and held against what was read of each file, then renamed into place;
// the tube's files removed only after that.
//
// Entry point: packTubeArchive.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "files/zip_contents.h"

namespace phreatix {

// Deflate levels of the tubes' archives: 1 the fastest, 9 the smallest.
inline constexpr int kZipLevelMin = 1;
inline constexpr int kZipLevelMax = 9;

struct TubeArchiveRequest {
  std::string dir;                 // the working directory
  std::string zipName;             // S.zip
  std::vector<std::string> files;  // the tube's files to move in, by name, in this order
  int level = kZipLevelMin;        // deflate level, kZipLevelMin .. kZipLevelMax
  // Called with the path of the new archive once it is written and closed,
  // before it is read back; a test spoils the archive here. Empty for none.
  std::function<void(const std::string& path)> beforeReadBack;
};

struct TubeArchive {
  std::vector<ZipMember> members;  // of S.zip as it now stands, in its own order
  std::size_t filesAdded = 0;      // the tube's files moved in
  std::uint64_t bytesAdded = 0;    // their bytes, unpacked
};

// Packs the request's files into dir/zipName as `zip -m` would: the members
// of an archive already there keep their place and their packed bytes (one
// of the same name as a file is replaced in its place by the file), the
// files it does not hold follow in the order given, each deflated at the
// level under its own name. The CRC-32 of each file is taken over the bytes
// that were deflated; the archive read back must hold as many members as written, each
// under its name with its size and that CRC-32 (for the members kept, those
// of the archive before). Only then is it renamed into place and are the
// files removed. An I/O error naming the archive and the reason (the disk
// full when it was closed, a member read back wrong) leaves the files and
// any archive of before as they were, and no temporary file.
TubeArchive packTubeArchive(const TubeArchiveRequest& request);

// The packings keep their compressors and blocks of memory for the next
// tube, as much as the largest file of a tube and its deflated bytes for each
// packing that was at work at once; this gives them back once every tube is
// packed.
void releaseArchiveMemory();

}  // namespace phreatix
