#pragma once
#include <string>
#include "platform/Pc.h"
