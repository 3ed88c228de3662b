// SinkModule: the recorder's encoder module, opened the first time a ride is recorded (never at
// start-up: the board that does not record loads no video library).
#pragma once

#include "record/VideoSink.h"

#include <QString>
#include <memory>

namespace record {

// A new sink from the module; nullptr with why in `why` when the module cannot be opened.
std::unique_ptr<VideoSink> NewSink(QString* why = nullptr);

}  // namespace record
