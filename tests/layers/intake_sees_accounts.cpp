// Must not compile: the intake layer cannot see the accounts layer.
#include "accounts/FormCariListesi.h"
