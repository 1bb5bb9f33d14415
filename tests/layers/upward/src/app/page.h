#pragma once
// An app header that includes OpenCV, which only the AR layer may.
#include <opencv2/core.hpp>
#include "platform/engine/scene.h"
