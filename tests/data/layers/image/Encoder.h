#pragma once
#include <png.h>
#include "platform/PixelScreen.h"
