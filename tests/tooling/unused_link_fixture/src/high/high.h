/*
 * Declares one global function and includes no other header itself.
 */
#pragma once
int High();
