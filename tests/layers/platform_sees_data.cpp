// Must not compile: the platform layer cannot see the data layer.
#include "data/Dataset.h"
