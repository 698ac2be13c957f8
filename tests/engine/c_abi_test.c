/* The public header must compile as plain C. */
#include "include/kav.h"

int kav_c_abi_settings_count(void) { return kav_settings_count(); }
