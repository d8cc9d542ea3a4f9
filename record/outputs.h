// outputs: the files a recording writes, checked together before the show.
//
//   if (!outputsready(options)) return 2;          // one line said why
//   removerecordleftovers("/abs/show.mp4");        // what killed runs left next to it
//
// Before anything runs every output is checked: the video (a plain file or nothing yet, in a
// folder the user may write: ffmpeg seeks in it and its temporary files sit next to it), the
// --hashes file (written whole: a plain file, a device or a pipe, not a folder) and the frames
// folder (a folder or nothing yet, free of an earlier recording unless --overwrite). Two outputs
// that name one file are refused: the video, the hashes, the frames folder and the files the
// frames go into (frameNNNNNN.png, audio.wav, the incomplete marker), through links and hard links.
#pragma once
#include <string>

#include "record/recordoptions.h"

// The marker that stands in a frames folder while its recording is not whole.
inline constexpr const char* framesincomplete = "INCOMPLETE.txt";

// True when every output can be written; else one line on standard error and false.
bool outputsready(const recordoptions& options);

// "frameNNNNNN.png", the name of a recorded frame.
bool framename(const std::string& name);

// The leftovers of recordings in parallel to this output whose process is gone: OUTPUT.PID.part*,
// .sound.wav, .sound.m4a, .parts.txt, and the temporary files of its processes (.OUTPUT.PID.*).
void removerecordleftovers(const std::string& output);
// The temporary files of a writer of `name` that is gone (".NAME.PID.*", PID not running).
void removegonewriters(const std::string& name);
