// datafolder: where the program reads its asset set when no --data is given.
//
//   datachoice d = choosedatafolder(options.data, ".", installeddata());
//   options.data = d.folder;   // and, when !d.found, say d.looked after the run's own message
//
// The current folder is read when it holds an asset set (the designed rule); otherwise the
// installed set, when the program was built with one (NORDLYS_INSTALLED_DATA) and it is there.
// A --data given is taken as it is.
#pragma once
#include <string>

struct datachoice {
  std::string folder;  // for demooptions.data: empty = the current folder
  bool found = true;   // false: no asset set where it looked
  std::string looked;  // the folders looked in, for the hint
};

// True when dir holds an asset set: the files the show reads first are there.
bool holdsassetset(const std::string& dir);
datachoice choosedatafolder(const std::string& given, const std::string& current, const std::string& installed);
// The installed asset set's folder, or "" when the program has none.
std::string installeddata();
