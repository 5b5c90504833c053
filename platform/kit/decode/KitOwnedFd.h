// A file descriptor closed when its owner goes (the files layer's, under the kit's name).
#pragma once

#include "platform/files/OwnedFd.h"

using KitOwnedFd = OwnedFd;
