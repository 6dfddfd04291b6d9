#pragma once
#include "host/cli/RoomCommand.h"
