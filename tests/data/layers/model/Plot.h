#pragma once
#include <cmath>
#include "numbers/Rounding.h"
#include "model/Sweep.h"
#include "graph/Canvas.h"
