/*
 * Defines the one FIELD_HOOKS instance; every entry starts empty.
 */
#include "fieldhook.h"

FIELD_HOOKS FieldHooks;
