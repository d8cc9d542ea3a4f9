// options: the command line of build/nordlys (CLI11): the played show's options and the recording's.
//
//   CLI::App app{"..."};  demooptions options;  recordoptions record;
//   adddemooptions(app, options);      // --data, --fullscreen, --scale, --no-aspect, --fps-limit,
//                                      // --threads, --stats, --render
//   addrecordoptions(app, record);     // --capture, --frames, --fps, --size, --from, --to,
//   CLI11_PARSE(app, argc, argv);      // --final-seconds, --bench, --json, --window-check, --jobs, --hashes
//   if (!readrenderoption(app, options, record)) return 1;
//   if (recordmode(record)) return runrecord(options, record);   // app/dispatch.h
//   return playdemo(options);                                     // demo/entry.h
#pragma once
#include <cstdint>
#include <string>

#include "demo/options.h"
#include "record/recordoptions.h"

namespace CLI {
class App;
}

void adddemooptions(CLI::App& app, demooptions& options);
void addrecordoptions(CLI::App& app, recordoptions& options);

// Reads --render into options.render, checked against the rest of the parsed command line
// (demo/rendermode.h), and whether the render mode's window keeps to --fps-limit. A refusal
// prints "nordlys: " and its line on standard error and returns false.
bool readrenderoption(const CLI::App& app, demooptions& options, const recordoptions& record);
// Parses the command line: -1 to go on, else the status to end with (0 after --help; 2 for an
// unknown option, with the nearest one suggested, a bad value or a refused combination).
int32_t parsecommandline(CLI::App& app, int argc, char** argv);
// The long option nearest to what was typed ("--fulscreen": "--fullscreen"), or "" when none is near.
std::string nearestoption(const CLI::App& app, const std::string& typed);

// True when the parsed options ask for a capture or a bench instead of the played run (also when
// an option that only means something for those was given alone, so that it is refused). Also
// reads the --part span of a recording in parallel's processes into the options.
bool recordmode(recordoptions& options);
