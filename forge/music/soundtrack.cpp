// soundtrack: compiles the three scores into XM modules, and renders them for listening.
#include "forge/music/soundtrack.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "forge/music/absf2score.h"
#include "forge/music/absfscore.h"
#include "forge/music/fightscore.h"
#include "forge/music/listen.h"
#include "forge/music/synth.h"

// Builds each listed score into an XM module in memory and writes it to a directory, or takes
// modules already on disk and renders them to sound files, pictures and a line of figures. The two
// paths meet only through the file names in this table: listening opens what is in the data
// directory and does not compile the scores. Building stops at the first failure, while listening
// carries on with the next module and reports failure at the end.
const std::vector<soundtrackscore> soundtrackscores = {
    {"absf.xm", absfscore}, {"absf2.xm", absf2score}, {"fight.xm", fightscore}};

// Parsing comes first because gain and tempo, which the synthesizer needs, may stand anywhere in
// the score. Instruments are made in declaration order, since the pattern cells already refer to
// them by position plus one. xmproblem looks at the module last, once patterns and instruments are
// both in place.
bool buildmodule(const soundtrackscore& score, scoremodule& out, std::string& error) {
  if (!parsescore(score.text, score.file, out, error)) return false;
  out.song.instruments.clear();
  for (const scoreinstrument& in : out.instruments) {
    xminstrument& synthesized = out.song.instruments.emplace_back();
    std::string why;
    if (!synthinstrument(in, out.gain, out.song.tempo, synthesized, why)) {
      error = std::string(score.file) + " " + why;
      return false;
    }
  }
  if (const char* problem = xmproblem(out.song)) {
    error = std::string(score.file) + ": " + problem;
    return false;
  }
  return true;
}

// Modules written before a failure stay on disk, so a false result can leave a partly updated
// directory.
bool writesoundtrack(const std::string& dir) {
  for (const soundtrackscore& score : soundtrackscores) {
    scoremodule module;
    std::string error;
    if (!buildmodule(score, module, error)) {
      std::fprintf(stderr, "soundtrack: %s\n", error.c_str());
      return false;
    }
    if (!writexm((dir + "/" + score.file).c_str(), module.song)) return false;
  }
  return true;
}

namespace {
// Single-quoted for the shell, with any quote inside closed and escaped.
std::string shellquoted(const std::string& s) {
  // The word it's becomes 'it'\''s': close the quote, add an escaped one, open again.
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}
}  // namespace

bool listentosoundtrack(const std::string& datadir, const std::string& outdir) {
  std::error_code made;
  std::filesystem::create_directories(outdir, made);
  if (made) {
    std::fprintf(stderr, "listen: cannot make %s: %s\n", outdir.c_str(), made.message().c_str());
    return false;
  }
  bool ok = true;
  int found = 0;
  for (const soundtrackscore& score : soundtrackscores) {
    const std::string path = datadir + "/" + score.file;
    // A module that is absent is skipped without an error; only finding none at all counts as a
    // failure.
    if (std::FILE* probe = std::fopen(path.c_str(), "rb")) {
      std::fclose(probe);
    } else {
      continue;
    }
    ++found;
    modulerender r;
    std::string error;
    if (!renderxm(path, 900.0, r, error)) {
      std::fprintf(stderr, "listen: %s\n", error.c_str());
      ok = false;
      continue;
    }
    std::string name = score.file;
    // Drops the three characters of ".xm", so a name in the table must end that way.
    name = name.substr(0, name.size() - 3);
    const std::string wav = outdir + "/" + name + ".wav", png = outdir + "/" + name + ".png";
    if (!writewav(wav, r)) {
      std::fprintf(stderr, "listen: cannot write %s\n", wav.c_str());
      ok = false;
      continue;
    }
    double quietat = 0.0;
    const double quiet = longestquiet(r, 64, quietat);
    // The samples are interleaved left and right, so half their number divided by the rate gives
    // seconds.
    std::printf("%s: %.1f s, peak %d, %llu clipped, RMS %.1f dB, longest quiet %.2f s at %.1f s\n",
                score.file, r.stereo.size() / 2.0 / r.rate, r.peak, static_cast<unsigned long long>(r.clipped),
                r.rmsdb, quiet, quietat);
    // The remix step mixes both channels into one, so the picture has a single panel.
    const std::string command = "sox " + shellquoted(wav) + " -n remix - spectrogram -x 1800 -y 513 -z 90 -t " +
                                shellquoted(score.file) + " -o " + shellquoted(png);
    if (std::system(command.c_str()) != 0) {  // sox prints its own complaint too
      std::fprintf(stderr, "listen: sox could not draw %s (is sox installed?)\n", png.c_str());
      ok = false;
    }
  }
  if (found == 0) {
    std::fprintf(stderr, "listen: no module in %s\n", datadir.c_str());
    return false;
  }
  return ok;
}
