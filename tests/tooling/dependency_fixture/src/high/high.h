/*
 * Declares the function that low.cpp calls for its starting value.
 */
#pragma once
int High();
