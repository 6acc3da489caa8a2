// SPDX-License-Identifier: GPL-3.0-or-later

#include "ProcessScheduling.h"

// No custom time slices to ask for here.
void ProcessScheduling::askForShortSlices() { }
