#pragma once
#include "platform/Pc.h"
#include "textui/TextColours.h"
#include "shell/RoomSettings.h"
