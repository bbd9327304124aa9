// The frame sequence of a capture: PNG files and music.wav in a folder, a video file, or
// both, drawn on this thread and written by worker threads.
#pragma once
#include "tools/demo-capture/capture_options.h"
#include "tools/demo-capture/capture_session.h"

// Names the signal that asked the capture to stop, or returns null.
using StopCheck = const char* (*)();

// Captures from --from (or the show's start) to --to (or its end). Returns the exit status;
// a stop request ends the capture early with every whole frame so far in its files.
int captureSequence(CaptureSession& session, const CaptureOptions& options, StopCheck stopped);
