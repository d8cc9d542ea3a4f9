// datafolder: the choice between the current folder and the installed asset set.
#include "app/datafolder.h"

#include <filesystem>

// Picks the folder to read from: a given name is taken without a look at the disk, while the
// current and then the installed folder must hold both probe files.
bool holdsassetset(const std::string& dir) {
  std::error_code err;
  const std::filesystem::path at = dir.empty() ? std::filesystem::path(".") : std::filesystem::path(dir);
  // Passing err makes a failed lookup count as false instead of throwing.
  return std::filesystem::is_regular_file(at / "absf.xm", err) && std::filesystem::is_regular_file(at / "vmode.cfg", err);
}

datachoice choosedatafolder(const std::string& given, const std::string& current, const std::string& installed) {
  if (!given.empty()) return {given, true, {}};
  if (holdsassetset(current)) return {};
  if (!installed.empty() && holdsassetset(installed)) return {installed, true, {}};
  std::error_code err;
  std::filesystem::path here = std::filesystem::absolute(current.empty() ? "." : current, err).lexically_normal();
  // The normalized form of /home/show/. is /home/show/, which has no filename; its parent,
  // /home/show, drops the trailing separator for the message.
  if (here.has_parent_path() && !here.has_filename()) here = here.parent_path();
  std::string looked = here.string();
  if (!installed.empty()) looked += " and in " + installed;
  return {{}, false, looked};
}

std::string installeddata() {
#ifdef NORDLYS_INSTALLED_DATA
  return NORDLYS_INSTALLED_DATA;
#else
  return {};
#endif
}
