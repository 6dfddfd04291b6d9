#pragma once
#include <cairo.h>
#include <pango/pangocairo.h>
#include "room/Geometry.h"
#include "numbers/Rounding.h"
