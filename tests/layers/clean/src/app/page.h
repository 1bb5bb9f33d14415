#pragma once
// Downwards only: allowed.
#include "platform/engine/scene.h"
