/*
 * Declares one global function; callers must link its separate definition.
 */
#pragma once
int Low();
