#pragma once
#include "Pc.h"
#include "textui/DirectText.h"
