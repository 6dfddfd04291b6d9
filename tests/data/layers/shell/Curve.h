#pragma once
#include "graph/Canvas.h"
#include "model/Plot.h"
#include "printer/PrintGraph.h"
