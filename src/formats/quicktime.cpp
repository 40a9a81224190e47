// The QuickTime and video-capture entry points, without effect.
#include "formats/quicktime.h"

canvas* open_quicktime_movie(const std::string& /*path*/) { return nullptr; }

void read_QT_size(const std::string& /*path*/, int16_t& /*height*/, int16_t& /*width*/, int32_t& /*frames*/) {}

int16_t frame_stack_to_qt_movie(int16_t /*option*/) { return 0; }

void start_qtvideo(int16_t /*mode*/) {}

void grab_qtvideo() {}

void close_qtvideo() {}
