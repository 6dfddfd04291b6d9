#pragma once
#include "platform/Pc.h"
