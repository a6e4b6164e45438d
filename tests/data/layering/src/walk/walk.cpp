/* A walk that calls an action itself: the include check refuses it. */
#include "walk/walk.h"

#include "actions/listing.h"
