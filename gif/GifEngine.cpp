#include "GifEngine.h"
