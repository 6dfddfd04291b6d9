#pragma once
#include <curses.h>
#include <SDL2/SDL.h>
#include "shell/MainMenu.h"
#include "image/PngWriter.h"
