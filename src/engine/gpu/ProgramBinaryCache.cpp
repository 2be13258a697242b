#include "engine/gpu/ProgramBinaryCache.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace Engine {

namespace {

constexpr std::string_view kMagic = "KILNPROG1\n";
/// Far above any program's binary (a few KB); a larger file is not one of ours.
constexpr std::uintmax_t kMaxFileSize = 64u << 20;
/// Files a folder may hold (about 15 KB each) before the oldest written are let go: the texts of
/// older builds' shaders are never asked for again.
constexpr std::size_t kMaxFiles = 2048;
constexpr std::size_t kFilesKeptByTrim = 1536;

const char* Environment(const char* name) { return std::getenv(name); }

bool IsTrue(const char* value) {
  return value &&
         (std::strcmp(value, "1") == 0 || std::strcmp(value, "true") == 0 || std::strcmp(value, "yes") == 0);
}

std::string GlString(GLenum name) {
  const auto* text = reinterpret_cast<const char*>(glGetString(name));
  return text ? text : "";
}

/// Whether the current context reads and writes program binaries at all: GL 4.1 or the extension,
/// and one binary format or more (a driver may offer none).
bool Supported() {
  if (epoxy_gl_version() < 41 && !epoxy_has_gl_extension("GL_ARB_get_program_binary")) return false;
  GLint formats = 0;
  glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
  return formats > 0;
}

/// Everything a binary depends on: the driver, then the stage texts.
std::string Key(const std::string& vertex, const std::string& fragment) {
  std::string key = GlString(GL_RENDERER);
  key += '\0';
  key += GlString(GL_VERSION);
  key += '\0';
  key += vertex;
  key += '\0';
  key += fragment;
  return key;
}

std::uint64_t Fnv1a(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : text) hash = (hash ^ c) * 0x100000001b3ull;
  return hash;
}

template <class T>
void Append(std::string& out, T value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

/// Reads a `T` at `at` of `data`, moving past it; false when `data` ends first.
template <class T>
bool Take(std::string_view data, std::size_t& at, T& value) {
  if (data.size() - at < sizeof value) return false;
  std::memcpy(&value, data.data() + at, sizeof value);
  at += sizeof value;
  return true;
}

}  // namespace

ProgramBinaryCache* ProgramBinaryCache::Default() {
  static ProgramBinaryCache* cache = []() -> ProgramBinaryCache* {
    if (const char* folder = Environment("KILN_PROGRAM_CACHE_DIR"))
      return *folder ? new ProgramBinaryCache(folder) : nullptr;
    if (IsTrue(Environment("MESA_SHADER_CACHE_DISABLE"))) return nullptr;
    if (const char* mesa = Environment("MESA_SHADER_CACHE_DIR"); mesa && *mesa)
      return new ProgramBinaryCache(std::filesystem::path(mesa) / "kiln-programs");
    if (const char* xdg = Environment("XDG_CACHE_HOME"); xdg && *xdg)
      return new ProgramBinaryCache(std::filesystem::path(xdg) / "kiln" / "programs");
    if (const char* home = Environment("HOME"); home && *home)
      return new ProgramBinaryCache(std::filesystem::path(home) / ".cache" / "kiln" / "programs");
    return nullptr;
  }();
  return cache;
}

std::filesystem::path ProgramBinaryCache::File(const std::string& key) const {
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.bin", static_cast<unsigned long long>(Fnv1a(key)));
  return folder_ / name;
}

GLuint ProgramBinaryCache::Load(const std::string& vertex, const std::string& fragment) const {
  if (!Supported()) return 0;
  const std::string key = Key(vertex, fragment);
  const std::filesystem::path file = File(key);
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error || size > kMaxFileSize) return 0;
  std::ifstream in(file, std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t at = kMagic.size();
  GLenum format = 0;
  std::uint64_t keySize = 0, binarySize = 0;
  // Another key under the same name (a hash collision) is a miss like any other.
  if (!std::string_view(data).starts_with(kMagic) || !Take(data, at, format) || !Take(data, at, keySize) ||
      keySize != key.size() || data.compare(at, key.size(), key) != 0)
    return 0;
  at += key.size();
  if (!Take(data, at, binarySize) || binarySize != data.size() - at || binarySize == 0) return 0;
  while (glGetError() != GL_NO_ERROR) {
  }
  const GLuint program = glCreateProgram();
  glProgramBinary(program, format, data.data() + at, static_cast<GLsizei>(binarySize));
  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (glGetError() == GL_NO_ERROR && linked == GL_TRUE) return program;
  glDeleteProgram(program);
  return 0;
}

void ProgramBinaryCache::Store(GLuint program, const std::string& vertex, const std::string& fragment) const {
  if (!Supported()) return;
  GLint length = 0;
  glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
  if (length <= 0) return;
  std::vector<char> binary(static_cast<std::size_t>(length));
  GLsizei written = 0;
  GLenum format = 0;
  glGetProgramBinary(program, length, &written, &format, binary.data());
  if (written <= 0) return;
  const std::string key = Key(vertex, fragment);
  std::string data(kMagic);
  Append(data, format);
  Append(data, static_cast<std::uint64_t>(key.size()));
  data += key;
  Append(data, static_cast<std::uint64_t>(written));
  data.append(binary.data(), static_cast<std::size_t>(written));

  // Whole files only, under their final name at once, whatever other processes store alongside.
  std::error_code error;
  std::filesystem::create_directories(folder_, error);
  const std::filesystem::path file = File(key);
  std::filesystem::path temporary = file;
  temporary += ".tmp" + std::to_string(getpid());
  // A new file of our own, never one found under that name (a link planted in a shared folder).
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return;
  bool whole = true;
  for (std::size_t at = 0; whole && at < data.size();) {
    const ssize_t n = write(fd, data.data() + at, data.size() - at);
    if (n < 0 && errno == EINTR) continue;
    whole = n > 0;
    at += whole ? static_cast<std::size_t>(n) : 0;
  }
  if (close(fd) != 0 || !whole) {
    std::filesystem::remove(temporary, error);
    return;
  }
  std::filesystem::rename(temporary, file, error);
  if (error) std::filesystem::remove(temporary, error);
  Trim();
}

void ProgramBinaryCache::Trim() const {
  std::error_code error;
  std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> files;
  for (std::filesystem::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error))
    if (it->path().extension() == ".bin") files.emplace_back(it->last_write_time(error), it->path());
  if (files.size() <= kMaxFiles) return;
  std::sort(files.begin(), files.end());
  // Another process may trim at once; a file already gone is no matter.
  for (std::size_t i = 0; i < files.size() - kFilesKeptByTrim; ++i)
    std::filesystem::remove(files[i].second, error);
}

}  // namespace Engine
