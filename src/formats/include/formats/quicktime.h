#pragma once
// The QuickTime movie and video-capture entry points. Movies are kept only as frame-stack files,
// so none of these moves any image data: a QuickTime file opens nothing (and says nothing), a
// movie is never exported to QuickTime and a video grab only waits for its click. They keep the
// shape a real reader, writer or capture would have.
#include <cstdint>
#include <string>

class canvas;

// The document read from a QuickTime movie: always none.
canvas* open_quicktime_movie(const std::string& path);
// Height, width and frame count of a QuickTime movie: the outputs keep their values.
void read_QT_size(const std::string& path, int16_t& height, int16_t& width, int32_t& frames);
// Writes the active movie as a QuickTime movie: nothing written, 0.
int16_t frame_stack_to_qt_movie(int16_t option);
// Video capture (modes 1 and 2): nothing is captured and the grab is never cancelled.
void start_qtvideo(int16_t mode);
void grab_qtvideo();
void close_qtvideo();
