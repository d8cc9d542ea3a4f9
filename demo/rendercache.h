// rendercache: the render sets of the played show, kept in the user's cache folder, at most the
// two sizes used last.
//
//   std::string folder = usercachefolder();           // $XDG_CACHE_HOME/nordlys or ~/.cache/nordlys
//   std::string dir = openrenderset(folder, 1920, 1080, stdout);   // made, checked, held (or "")
//   ...read the set's files...
//   closerenderset();                                  // at the end of the run
//   listrendercache(folder, stdout);  cleanrendercache(folder, stdout);   // --render-cache
//
// A set lives in folder/render/WxH-v<version>z (forge/gen/renderset.h). Opening it makes it when
// missing, then decodes every file once (size and checksum), so that a damaged set is found at
// the start: it is then removed and made again, with one line; where it cannot be (it is in use
// by another run, or it is damaged again) the open fails after one line. An open set is held by
// a shared lock (flock) on its folder until closerenderset or the process ends; its folder's
// time is its last use. When a new set has been made, every other set but the one used last is
// removed, save those another process holds or is still making (.<name>.making-PID).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

// The cache folder for these values of XDG_CACHE_HOME and HOME (either may be null): XDG_CACHE_HOME
// when it is an absolute path, else HOME/.cache; "nordlys" inside it. Empty when neither serves.
std::string cachefolderfor(const char* xdgcachehome, const char* home);
// The same for this process's environment (HOME from the user database when unset).
std::string usercachefolder();

// The set's folder, open and held, or empty after one line on stderr.
std::string openrenderset(const std::string& folder, int32_t w, int32_t h, std::FILE* progress);
// A set this process has just made a scene at a time and moved into place (demo/renderset.h):
// held as openrenderset holds one, and the other sets pruned as after a making; its files were
// written by this process and are read, with their checks, as their scenes come, so it is not
// decoded again here. Empty after one
// line on stderr.
std::string holdnewrenderset(const std::string& folder, int32_t w, int32_t h);
void closerenderset();

// What the cache holds, one line a set (size, folder, last used), then the total. Returns 0.
int32_t listrendercache(const std::string& folder, std::FILE* out);
// Removes every set no other process holds or makes; says what it freed. Returns 0, or 1 when
// something could not be removed.
int32_t cleanrendercache(const std::string& folder, std::FILE* out);
