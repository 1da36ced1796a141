#include "workflow/tube_archive.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "error.h"
#include "platform/files.h"
#include "text/number_text.h"

namespace phreatix {

namespace {

// A block of bytes that keeps its memory for the next file: the members run
// to tens of megabytes, and fresh memory for each would cost the kernel more
// than the deflating.
struct Buffer {
  std::unique_ptr<unsigned char[]> bytes;
  std::size_t capacity = 0;
  std::size_t length = 0;
  void reserve(std::size_t size) {
    if (size <= capacity) return;
    bytes.reset(new unsigned char[size]);
    capacity = size;
  }
};

// What one packing at work holds, and hands on to the next when it is done:
// the compressor of each level (libdeflate's state is large and costly to set
// up), the block the files are read into, and the blocks of deflated bytes
// not in use.
struct Workbench {
  std::map<int, libdeflate_compressor*> compressors;
  Buffer raw;
  std::vector<Buffer> spare;
  ~Workbench() {
    for (auto& [level, compressor] : compressors) libdeflate_free_compressor(compressor);
  }
  libdeflate_compressor* compressor(int level) {
    libdeflate_compressor*& kept = compressors[level];
    if (!kept) kept = libdeflate_alloc_compressor(level);
    return kept;
  }
  Buffer take() {
    if (spare.empty()) return Buffer();
    Buffer buffer = std::move(spare.back());
    spare.pop_back();
    return buffer;
  }
  void give(Buffer&& buffer) {
    if (buffer.capacity > 0 && spare.size() < 2) spare.push_back(std::move(buffer));
  }
};

// The workbenches not in use, as many as packings were at work at once.
std::mutex benchesGuard;
std::vector<std::unique_ptr<Workbench>> freeBenches;

struct BenchLease {
  std::unique_ptr<Workbench> bench;
  BenchLease() {
    const std::lock_guard<std::mutex> lock(benchesGuard);
    if (!freeBenches.empty()) {
      bench = std::move(freeBenches.back());
      freeBenches.pop_back();
    } else {
      bench = std::make_unique<Workbench>();
    }
  }
  ~BenchLease() {
    const std::lock_guard<std::mutex> lock(benchesGuard);
    freeBenches.push_back(std::move(bench));
  }
  BenchLease(const BenchLease&) = delete;
  BenchLease& operator=(const BenchLease&) = delete;
};

// A tube's file as libzip takes it: read whole, its CRC-32 taken and its
// bytes deflated here by libdeflate (at about twice zlib's pace for the same
// level, and no larger), so that libzip writes them into the archive as they
// are. libzip may open a source more than once; each open reads and deflates
// the file again, so that the count and the checksum hold for the last
// reading, the one that went into the archive.
struct FileSource {
  Workbench* bench = nullptr;
  std::string path;
  int level = kZipLevelMin;
  std::uint64_t size = 0;  // bytes when the packing began
  time_t mtime = 0;
  bool deflated = false;  // `packed` holds the file's deflated bytes
  bool measured = false;  // read, counted and deflated once at least
  Buffer packed;
  std::size_t offset = 0;  // of the next byte handed to libzip
  std::uint64_t read = 0;  // bytes of the file read
  std::uint32_t crc = 0;
  std::uint64_t packedSize = 0;
  zip_error_t error;
  FileSource() { zip_error_init(&error); }
  ~FileSource() { zip_error_fini(&error); }
};

// Reads and deflates the file; false with the source's error set when it
// cannot be read.
bool deflateFile(FileSource& source) {
  const int fd = ::open(source.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    zip_error_set(&source.error, ZIP_ER_OPEN, errno);
    return false;
  }
  Workbench& bench = *source.bench;
  Buffer& raw = bench.raw;
  raw.reserve(static_cast<std::size_t>(source.size) + 1);
  std::size_t have = 0;
  for (;;) {
    if (have == raw.capacity) {
      // The file grew since it was counted: read on, the count tells.
      Buffer larger;
      larger.reserve(raw.capacity * 2);
      std::memcpy(larger.bytes.get(), raw.bytes.get(), have);
      raw = std::move(larger);
    }
    const ssize_t got = ::read(fd, raw.bytes.get() + have, raw.capacity - have);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      zip_error_set(&source.error, ZIP_ER_READ, errno);
      ::close(fd);
      return false;
    }
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  ::close(fd);
  source.read = have;
  source.crc = static_cast<std::uint32_t>(libdeflate_crc32(0, raw.bytes.get(), have));
  libdeflate_compressor* compressor = bench.compressor(source.level);
  if (!compressor) {
    zip_error_set(&source.error, ZIP_ER_MEMORY, 0);
    return false;
  }
  if (source.packed.capacity == 0) source.packed = bench.take();
  source.packed.reserve(libdeflate_deflate_compress_bound(compressor, have));
  const std::size_t packed = libdeflate_deflate_compress(
      compressor, raw.bytes.get(), have, source.packed.bytes.get(), source.packed.capacity);
  if (packed == 0) {
    zip_error_set(&source.error, ZIP_ER_INTERNAL, 0);
    return false;
  }
  source.packed.length = packed;
  source.packedSize = packed;
  source.offset = 0;
  source.deflated = true;
  source.measured = true;
  return true;
}

zip_int64_t readFileSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto* source = static_cast<FileSource*>(state);
  switch (command) {
    case ZIP_SOURCE_OPEN:
      if (!source->deflated && !deflateFile(*source)) return -1;
      source->offset = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      const std::size_t left = source->packed.length - source->offset;
      const std::size_t give = length < left ? static_cast<std::size_t>(length) : left;
      std::memcpy(data, source->packed.bytes.get() + source->offset, give);
      source->offset += give;
      return static_cast<zip_int64_t>(give);
    }
    case ZIP_SOURCE_CLOSE:
      // The deflated bytes are in the archive now; a next open deflates again.
      source->bench->give(std::move(source->packed));
      source->packed = Buffer();
      source->deflated = false;
      return 0;
    case ZIP_SOURCE_STAT: {
      if (length < sizeof(zip_stat_t)) {
        zip_error_set(&source->error, ZIP_ER_INVAL, 0);
        return -1;
      }
      auto* stat = static_cast<zip_stat_t*>(data);
      zip_stat_init(stat);
      stat->mtime = source->mtime;
      stat->encryption_method = ZIP_EM_NONE;
      // Asked again after the bytes went in, it answers from what they were.
      if (!source->measured && !deflateFile(*source)) return -1;
      stat->size = source->read;
      stat->comp_size = source->packedSize;
      stat->crc = source->crc;
      stat->comp_method = ZIP_CM_DEFLATE;  // deflated already: libzip copies the bytes
      stat->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_MTIME |
                    ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&source->error, data, length);
    case ZIP_SOURCE_FREE:
      return 0;  // the packing owns the state
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

struct Discard {
  void operator()(zip_t* zip) const { zip_discard(zip); }
};
using Archive = std::unique_ptr<zip_t, Discard>;

std::string libzipError(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string what = zip_error_strerror(&error);
  zip_error_fini(&error);
  return what;
}

// Temporary names beside the archive: a dot first, so that no S.* nor *.zip
// takes them for a tube's file or archive; the process and a counter make
// them unique among the packings at work at once.
std::atomic<unsigned> temporaryCount{0};

std::string temporaryName(const std::string& zipName) {
  return "." + zipName + "." + formatInt(static_cast<long long>(::getpid())) + "." +
         formatInt(static_cast<long long>(temporaryCount.fetch_add(1)));
}

struct Expected {
  std::string name;
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
};

std::string hex8(std::uint32_t value) {
  static const char digits[] = "0123456789abcdef";
  std::string text(8, '0');
  for (int i = 7; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = digits[value & 15u];
  return text;
}

// What is wrong with the archive at `path` against the members it must
// hold, in their order; empty when nothing is.
std::string readBackFault(const std::string& path, const std::vector<Expected>& expected) {
  int code = 0;
  const Archive zip(zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
  if (!zip) return "niet te openen: " + libzipError(code);
  const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
  if (count != static_cast<zip_int64_t>(expected.size())) {
    return formatInt(static_cast<long long>(count)) + " bestanden in plaats van " +
           formatInt(static_cast<long long>(expected.size()));
  }
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Expected& want = expected[i];
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(zip.get(), i, 0, &stat) != 0) {
      return want.name + ": " + zip_strerror(zip.get());
    }
    const zip_uint64_t needed = ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_CRC;
    if ((stat.valid & needed) != needed) return want.name + ": niet te lezen";
    if (want.name != stat.name) return std::string(stat.name) + " in plaats van " + want.name;
    if (stat.size != want.size) {
      return want.name + ": " + formatInt(static_cast<long long>(stat.size)) +
             " bytes in plaats van " + formatInt(static_cast<long long>(want.size));
    }
    if (stat.crc != want.crc) {
      return want.name + ": CRC-32 " + hex8(stat.crc) + " in plaats van " + hex8(want.crc);
    }
  }
  return std::string();
}

}  // namespace

void releaseArchiveMemory() {
  const std::lock_guard<std::mutex> lock(benchesGuard);
  freeBenches.clear();
}

TubeArchive packTubeArchive(const TubeArchiveRequest& request) {
  const std::string& dir = request.dir;
  const std::string target = joinPath(dir, request.zipName);
  auto failure = [&](const std::string& why) {
    return Error(ErrorKind::kIo, request.zipName + ": " + why);
  };

  // The archive of an earlier packing, read only: its members go over as
  // they are packed.
  Archive before;
  if (fileExists(target)) {
    int code = 0;
    before.reset(zip_open(target.c_str(), ZIP_RDONLY, &code));
    if (!before) throw failure("het archief van eerder is niet te openen: " + libzipError(code));
  }

  // Declared before the new archive: libzip reads the sources until it is
  // closed or discarded.
  const BenchLease lease;
  std::vector<std::unique_ptr<FileSource>> sources;
  std::string temporary;
  Archive out;
  for (int attempt = 0; !out; ++attempt) {
    temporary = joinPath(dir, temporaryName(request.zipName));
    int code = 0;
    out.reset(zip_open(temporary.c_str(), ZIP_CREATE | ZIP_EXCL, &code));
    if (!out && (code != ZIP_ER_EXISTS || attempt >= 100)) {
      throw failure("geen nieuw archief te maken: " + libzipError(code));
    }
  }

  std::vector<Expected> expected;
  std::vector<FileSource*> sourceOf;  // per expected member; null for one kept
  auto addFile = [&](const std::string& name) {
    auto source = std::make_unique<FileSource>();
    source->path = joinPath(dir, name);
    source->level = request.level;
    source->bench = lease.bench.get();
    struct stat info;
    if (::stat(source->path.c_str(), &info) != 0) {
      throw failure(name + " niet te lezen: " + std::strerror(errno));
    }
    source->size = static_cast<std::uint64_t>(info.st_size);
    source->mtime = info.st_mtime;
    zip_source_t* data = zip_source_function(out.get(), readFileSource, source.get());
    if (!data) throw failure(std::string(zip_strerror(out.get())));
    const zip_int64_t index = zip_file_add(out.get(), name.c_str(), data, 0);
    if (index < 0) {
      zip_source_free(data);
      throw failure(name + ": " + zip_strerror(out.get()));
    }
    const auto at = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(out.get(), at, ZIP_CM_DEFLATE,
                                 static_cast<zip_uint32_t>(request.level)) != 0 ||
        zip_file_set_external_attributes(out.get(), at, 0, ZIP_OPSYS_UNIX,
                                         static_cast<zip_uint32_t>(info.st_mode & 0xFFFF) << 16) !=
            0) {
      throw failure(name + ": " + zip_strerror(out.get()));
    }
    expected.push_back({name, 0, 0});
    sourceOf.push_back(source.get());
    sources.push_back(std::move(source));
  };

  std::map<std::string, bool> placed;  // a file of the tube -> taken already
  for (const std::string& name : request.files) {
    if (name != request.zipName) placed.emplace(name, false);
  }
  if (before) {
    const zip_int64_t count = zip_get_num_entries(before.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
      const auto index = static_cast<zip_uint64_t>(i);
      zip_stat_t stat;
      zip_stat_init(&stat);
      const zip_uint64_t needed = ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_CRC;
      if (zip_stat_index(before.get(), index, 0, &stat) != 0 || (stat.valid & needed) != needed) {
        throw failure("het archief van eerder is niet te lezen: " +
                      std::string(zip_strerror(before.get())));
      }
      const auto file = placed.find(stat.name);
      if (file != placed.end()) {
        file->second = true;
        addFile(stat.name);
        continue;
      }
      // The whole member: libzip copies its packed bytes as they are.
      zip_source_t* kept = zip_source_zip(out.get(), before.get(), index, 0, 0, -1);
      if (!kept || zip_file_add(out.get(), stat.name, kept, 0) < 0) {
        if (kept) zip_source_free(kept);
        throw failure(std::string(stat.name) + ": " + zip_strerror(out.get()));
      }
      expected.push_back({stat.name, stat.size, stat.crc});
      sourceOf.push_back(nullptr);
    }
  }
  for (const std::string& name : request.files) {
    const auto file = placed.find(name);
    if (file == placed.end() || file->second) continue;
    file->second = true;
    addFile(name);
  }

  // libzip deflates and writes everything here, through a file of its own
  // that it renames to the temporary name.
  if (zip_close(out.get()) != 0) {
    const std::string why = zip_strerror(out.get());
    out.reset();
    removeFile(temporary);
    throw failure("niet geschreven: " + why);
  }
  out.release();  // closed and freed by zip_close
  before.reset();

  TubeArchive archive;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const FileSource* source = sourceOf[i];
    if (!source) continue;
    if (source->read != source->size) {
      removeFile(temporary);
      throw failure(expected[i].name + " veranderde tijdens het inpakken (" +
                    formatInt(static_cast<long long>(source->read)) + " bytes gelezen, " +
                    formatInt(static_cast<long long>(source->size)) + " verwacht)");
    }
    expected[i].size = source->read;
    expected[i].crc = source->crc;
    ++archive.filesAdded;
    archive.bytesAdded += source->read;
  }
  if (request.beforeReadBack) request.beforeReadBack(temporary);
  if (const std::string fault = readBackFault(temporary, expected); !fault.empty()) {
    removeFile(temporary);
    throw failure("het nieuwe archief leest niet goed terug: " + fault);
  }
  std::error_code ec;
  std::filesystem::rename(temporary, target, ec);
  if (ec) {
    removeFile(temporary);
    throw failure("niet op zijn plaats te zetten: " + ec.message());
  }
  for (const Expected& member : expected) {
    archive.members.push_back({request.zipName, member.name, member.size, member.crc});
  }
  for (const auto& [name, taken] : placed) removeFile(joinPath(dir, name));
  return archive;
}

}  // namespace phreatix
