// hostsdl: what the SDL host's two files share: host.cpp's window and picture for the watching
// mode's bar, and hostwatch.cpp's handling of the window's events while watching.
#pragma once
#include <SDL2/SDL.h>

#include <cstdint>

SDL_Window* hostsdlwindow();
SDL_Renderer* hostsdlrenderer();
// Clears the window and draws the picture (nullptr: the last one again) as large as fits, without
// presenting.
void hostdrawpicture(const uint32_t* rgb, int32_t width, int32_t height);

// The watching mode's keys and mouse: true when the event was taken as a command.
bool hostwatchonevent(const SDL_Event& e);
// The window was exposed or resized: the last picture and the bar again.
void hostwatchredraw();
