#include "workflow/tube_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

#include "error.h"
#include "platform/files.h"
#include "text/number_text.h"

namespace phreatix {

namespace {

// A tube's file as libzip reads it, its CRC-32 taken on the way (zlib's
// crc32, the checksum zip keeps). libzip may open a source more than once;
// each open starts the count and the checksum again, so that they hold for
// the last reading, the one that went into the archive.
struct FileSource {
  std::string path;
  std::uint64_t size = 0;  // bytes when the packing began
  time_t mtime = 0;
  int fd = -1;
  std::uint64_t read = 0;
  uLong crc = 0;
  zip_error_t error;
  FileSource() { zip_error_init(&error); }
  ~FileSource() {
    if (fd >= 0) ::close(fd);
    zip_error_fini(&error);
  }
};

zip_int64_t readFileSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto* source = static_cast<FileSource*>(state);
  switch (command) {
    case ZIP_SOURCE_OPEN:
      source->fd = ::open(source->path.c_str(), O_RDONLY | O_CLOEXEC);
      if (source->fd < 0) {
        zip_error_set(&source->error, ZIP_ER_OPEN, errno);
        return -1;
      }
      source->read = 0;
      source->crc = crc32_z(0L, Z_NULL, 0);
      return 0;
    case ZIP_SOURCE_READ: {
      const std::size_t want = length > SSIZE_MAX ? SSIZE_MAX : static_cast<std::size_t>(length);
      ssize_t got = 0;
      do {
        got = ::read(source->fd, data, want);
      } while (got < 0 && errno == EINTR);
      if (got < 0) {
        zip_error_set(&source->error, ZIP_ER_READ, errno);
        return -1;
      }
      source->crc =
          crc32_z(source->crc, static_cast<const Bytef*>(data), static_cast<z_size_t>(got));
      source->read += static_cast<std::uint64_t>(got);
      return got;
    }
    case ZIP_SOURCE_CLOSE:
      if (source->fd >= 0) ::close(source->fd);
      source->fd = -1;
      return 0;
    case ZIP_SOURCE_STAT: {
      if (length < sizeof(zip_stat_t)) {
        zip_error_set(&source->error, ZIP_ER_INVAL, 0);
        return -1;
      }
      auto* stat = static_cast<zip_stat_t*>(data);
      zip_stat_init(stat);
      stat->size = source->size;
      stat->mtime = source->mtime;
      stat->comp_method = ZIP_CM_STORE;  // the bytes as they are, for libzip to deflate
      stat->encryption_method = ZIP_EM_NONE;
      stat->valid =
          ZIP_STAT_SIZE | ZIP_STAT_MTIME | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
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
    expected[i].crc = static_cast<std::uint32_t>(source->crc);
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
