// icons: the program's icon at the desktop's sizes, drawn from the show's own art: the gold
// eight-petal star on its sunburst (the picture quis), composed for a square at each size.
//
//   writeicons("build/icons");   // build/icons/16x16/apps/nordlys.png ... 512x512/apps/nordlys.png
//
// The folders follow the hicolor icon theme's layout, so the tree installs as it is under
// share/icons/hicolor. False, after a line on stderr, when a file cannot be written.
#pragma once
#include <array>
#include <string>

constexpr std::array<int, 9> iconsizes{16, 22, 24, 32, 48, 64, 128, 256, 512};

bool writeicons(const std::string& outdir);
