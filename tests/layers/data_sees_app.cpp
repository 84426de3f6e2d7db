// Must not compile: the data layer cannot see the main window.
#include "app/MdiForm.h"
